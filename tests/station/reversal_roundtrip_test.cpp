/*
 * Weighs at a station, reverses the weighing and compares snapshots of the stock and production
 * tables taken before and after. The round trip runs once with a box read in reader mode and once
 * with a scale weighing, and checks in between that something was written. A second test has two
 * threads call the database's reversal function for one weighing, released together by a barrier,
 * and expects one success and one refusal. The tests share one database, so the two readings take
 * different boxes, 00000001 and 00000004.
 */
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "table_snapshot.h"
#include "test_registry.h"

#include <QThread>
#include <QtTest>
#include <barrier>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

const QStringList kStockSchemas{QStringLiteral("korva_pec"), QStringLiteral("korva_pcp"), QStringLiteral("korva_ven")};

// Every stock and production table but the orders' (the order stays started after its first
// weighing) and the boxes' history (it keeps the consumption and the reversal as they happened).
QStringList tabelasComparadas()
{
    // The list is read from the database, so a new table in these schemas is compared without a
    // change here.
    QStringList tabelas = test::tablesOfSchemas(test::adminConnection(), kStockSchemas);
    tabelas.removeAll(QStringLiteral("korva_pcp.ordem_producao"));
    tabelas.removeAll(QStringLiteral("korva_pcp.historico_lote_entrada"));
    return tabelas;
}

// A station of the demo plant that can weigh a box or a load and reverse it.
struct RoundTripStation : test::OperationsStation {
    // Sets by hand the view and the state that the confirm step works from, then calls it. No
    // scale takes part: `liquido` goes straight into Peso_Gravar.
    void pesaNaBalanca(const QString& produto, double liquido)
    {
        view.setVisible(ctl::Panel_Etiqueta, false);
        view.setText(ctl::Edit3, produto);
        core.state().Peso_Gravar = liquido;
        core.state().Nova_Pesagem = true;
        view.setEnabled(ctl::B_Confirma, true);
        core.later().B_ConfirmaClick();
    }
};

int pesagens(double idOrdem)
{
    // Counted on the admin connection, which sees only what the station has committed. The order
    // id is bound from a double, and the cast makes the comparison numeric.
    db::Query q(test::adminConnection(), QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa "
                                                        "WHERE id_ordem_producao = CAST(:O AS numeric)"));
    return q.bind(QStringLiteral("O"), idOrdem).scalar().toInt();
}

// Two stations, each on its own connection and thread, reversing the same weighing at one moment.
class EstacaoEstornando {
public:
    EstacaoEstornando(const test::TestDatabase& banco, QString nome) : m_banco(banco), m_nome(std::move(nome)) {}

    // Stays -1 unless the database function returned a value, so a refused call cannot be taken
    // for a count.
    int apagadas = -1;
    // Empty when the reversal was committed; after a DbError, the SQLSTATE, a space and the
    // message.
    QString recusa;

    // Runs on the station's own thread, which owns the connection.
    void estorna(double idPesagem, double idLote, std::barrier<>& largada)
    {
        // Connected before the barrier, so that the time a connection takes does not pull the two
        // calls apart.
        QSqlDatabase conexao = m_banco.connectOperator(m_nome);
        largada.arrive_and_wait();
        estornaEm(conexao, idPesagem, idLote);
        // The handle is emptied first, because Qt expects no QSqlDatabase copy to be alive when
        // its connection is removed.
        conexao = QSqlDatabase();
        db::closeConnection(m_nome);
    }

private:
    void estornaEm(const QSqlDatabase& conexao, double idPesagem, double idLote)
    {
        try {
            db::Transaction transacao(conexao);
            // Only the weighing and the box id are bound. The barcode, box number, product and
            // line are written in for box 00000004, so another box needs another text.
            db::Query q(conexao, QStringLiteral(
                                     "SELECT korva_pec.pkg_pesagem_desossa__estornar_etiqueta("
                                     "p_id_pesagem_desossa => :PESAGEM, p_id_lote_entrada => :LOTE, "
                                     "p_codigo_barras => '00000004', p_produto_composto => 0::smallint, "
                                     "p_especie_movimento => NULL, p_peso => 0, p_sequencial_produto => 3, "
                                     "p_tipo_movimento => NULL, p_numero_caixa => '00000004', p_id_parametro_lote => NULL, "
                                     "p_quantidade => 0, p_id_linha_producao => 1, p_codigo_almoxarifado => 10)"));
            apagadas = q.bind(QStringLiteral("PESAGEM"), idPesagem).bind(QStringLiteral("LOTE"), idLote).scalar().toInt();
            transacao.commit();
        } catch (const db::DbError& erro) {
            recusa = erro.sqlState() + QStringLiteral(" ") + erro.message();
        }
    }

    const test::TestDatabase& m_banco;
    QString m_nome;
};

} // namespace

// What a confirm writes, a reversal takes away: the stock and production tables afterwards are
// the tables before the weighing, and a weighing is reversed once however many stations try.
class ReversalRoundTripTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("reversal-roundtrip"));
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void the_last_weighing_reversed_leaves_the_tables_as_before_data()
    {
        // `leitura` also picks the way of weighing: an empty text goes to the scale, any other is
        // read as a box's barcode.
        QTest::addColumn<int>("modo");
        QTest::addColumn<double>("ordem");
        QTest::addColumn<QString>("leitura");
        QTest::newRow("a box read in reader mode") << int(ModoLeitor) << 1.0 << "00000001";
        QTest::newRow("a scale weighing without a box") << int(ModoBalanca) << 3.0 << "";
    }
    void the_last_weighing_reversed_leaves_the_tables_as_before()
    {
        QFETCH(int, modo);
        QFETCH(double, ordem);
        QFETCH(QString, leitura);
        const QStringList tabelas = tabelasComparadas();
        // Taken before the station opens, so a row that opening left in a compared table would
        // count as a difference too.
        const test::TableSnapshot antes = test::snapshotTables(test::adminConnection(), tabelas);
        const int pesagensAntes = pesagens(ordem);
        test::ScriptedOperator op;
        RoundTripStation station;
        QVERIFY(station.open(ordem, modo));

        if (leitura.isEmpty())
            station.pesaNaBalanca(QStringLiteral("2002"), 10.0);
        else
            station.core.later().LerCodigoBarraAcumulado(leitura);
        QVERIFY2(pesagens(ordem) == pesagensAntes + 1, qPrintable(op.texts().join(u'|')));
        // Without this check, a weighing that wrote nothing to the compared tables would pass the
        // final comparison.
        QVERIFY(!test::tableDifferences(antes, test::snapshotTables(test::adminConnection(), tabelas)).isEmpty());

        op.answerNext(platform::Answer::Yes);
        station.core.later().estornaUltimaPesagem();

        const QStringList diferencas =
            test::tableDifferences(antes, test::snapshotTables(test::adminConnection(), tabelas));
        QVERIFY2(diferencas.isEmpty(), qPrintable(diferencas.join(u'\n') + u'\n' + op.texts().join(u'|')));
    }

    void two_stations_reversing_one_weighing_reverse_it_once()
    {
        test::ScriptedOperator op;
        RoundTripStation station;
        QVERIFY(station.open(1, ModoLeitor));
        station.core.later().LerCodigoBarraAcumulado(QStringLiteral("00000004"));
        db::Query pesagem(test::adminConnection(),
                          QStringLiteral("SELECT id_pesagem_desossa FROM korva_pec.pesagem_desossa WHERE id_lote_entrada = 4"));
        const double idPesagem = pesagem.scalar().toDouble();
        // An id of 0 stops the test before the threads start, and the operator's messages then
        // show what the reading answered.
        QVERIFY2(idPesagem > 0, qPrintable(op.texts().join(u'|')));

        EstacaoEstornando a(m_database->database(), QStringLiteral("reversal-a"));
        EstacaoEstornando b(m_database->database(), QStringLiteral("reversal-b"));
        std::barrier largada(2);
        std::unique_ptr<QThread> ta(QThread::create([&] { a.estorna(idPesagem, 4, largada); }));
        std::unique_ptr<QThread> tb(QThread::create([&] { b.estorna(idPesagem, 4, largada); }));
        ta->start();
        tb->start();
        // Once both waits succeed the threads have ended, so their results can be read without a
        // lock. The stations and the barrier are captured by reference and have to outlive the
        // threads.
        QVERIFY(ta->wait(30000));
        QVERIFY(tb->wait(30000));

        const bool aEstornou = a.recusa.isEmpty();
        // Exactly one may succeed: two successes give true != true, two refusals give false !=
        // false, and either fails here.
        QVERIFY2(aEstornou != b.recusa.isEmpty(), qPrintable(a.recusa + u'|' + b.recusa));
        QCOMPARE(aEstornou ? a.apagadas : b.apagadas, 1);
        const QString recusa = aEstornou ? b.recusa : a.recusa;
        QVERIFY2(recusa.startsWith(QStringLiteral("KV002")) && recusa.contains(QStringLiteral("Esta pesagem já foi estornada!")),
                 qPrintable(recusa));
        QCOMPARE(test::adminQuery(QStringLiteral("SELECT cancelado FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 4"))
                     .scalar()
                     .toInt(),
                 0);
    }
};

KORVA_TEST(ReversalRoundTripTest)
#include "reversal_roundtrip_test.moc"
