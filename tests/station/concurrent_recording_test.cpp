/*
 * Lets two stations record weighings at the same moment and checks that the database keeps them
 * apart. Each station runs in its own thread on its own connection, and a barrier lines the two up
 * before each round. In a round both try to consume the same box, which one of them must lose, and
 * then both record a weighing without a box. After the threads have ended, the counters and the
 * tables are compared with totals that follow from the number of rounds.
 */
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <barrier>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

using namespace korva;

namespace {

// Has to match the 100 boxes inserted in the test; more rounds than boxes would ask for boxes that
// do not exist.
constexpr int kRodadas = 100;
constexpr double kOrdem = 3;

// Two stations, each with its own connection and thread, record at the same moment, round after
// round: a weighing of the same box (only one may consume it) and a weighing without a box on the
// same order (both are recorded, with different numbers).
class Estacao {
public:
    // Stores only the name and opens nothing: the station is built in the main thread, while a Qt
    // database connection may be used only in the thread that created it.
    Estacao(const test::TestDatabase& banco, QString nome) : m_banco(banco), m_nome(std::move(nome)) {}

    std::atomic<int> consumos{0};
    std::atomic<int> recusas{0};
    // A plain string is enough, as the station's own thread writes it and the test reads it only
    // after that thread has been waited for.
    QString erroInesperado;

    void rodada(double idCaixa)
    {
        QSqlDatabase conexao = QSqlDatabase::database(m_nome);
        try {
            db::Transaction transacao(conexao);
            grava(conexao, idCaixa);
            transacao.commit();
            ++consumos;
        } catch (const db::DbError& erro) {
            // KV001 is the refusal expected when the other station took the box first. Other
            // errors count as a refusal too, but leave their message here, which fails the test.
            if (erro.sqlState() != u"KV001")
                erroInesperado = erro.message();
            ++recusas;
        }
        // Recorded whether the box was won or lost, in a transaction of its own. The null value
        // stands for no box.
        db::Transaction semCaixa(conexao);
        grava(conexao, QVariant());
        semCaixa.commit();
    }

    // Called from the station's thread, like rodada and desconecta, so that the connection belongs
    // to that thread.
    void conecta() { m_banco.connectOperator(m_nome); }
    void desconecta() { db::closeConnection(m_nome); }

private:
    // One statement for both kinds of weighing; a null idCaixa makes it one without a box. Weight
    // 10 and product 4 agree with the boxes the test inserts.
    static void grava(const QSqlDatabase& conexao, const QVariant& idCaixa)
    {
        db::Query query(conexao, QStringLiteral(
                                     "SELECT korva_pec.pkg_pesagem_desossa__gravar_peca("
                                     "p_id_pesagem_desossa => nextval('korva_pec.sq_pesagem_desossa'), "
                                     "p_id_ordem_producao => :ORDEM, p_peso => 10, p_sequencial_produto => 4, "
                                     "p_usuario => 'operador', p_forma_entrada => 'L', p_nome_terminal => 'DESOSSA01', "
                                     "p_id_lote_entrada => :CAIXA)"));
        query.bind(QStringLiteral("ORDEM"), kOrdem).bind(QStringLiteral("CAIXA"), idCaixa).exec();
    }

    const test::TestDatabase& m_banco;
    QString m_nome;
};

} // namespace

// The recording routine under two stations at once: one consumption per box, distinct numbers.
class ConcurrentRecordingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_banco;

private Q_SLOTS:
    void initTestCase()
    {
        m_banco = std::make_unique<test::TestDatabase>();
        m_banco->connectAdmin(QStringLiteral("concurrent-admin"));
    }
    void cleanupTestCase()
    {
        db::closeConnection(QStringLiteral("concurrent-admin"));
        m_banco.reset();
    }

    void two_stations_same_box_and_order()
    {
        const QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("concurrent-admin"));
        // Creates boxes 50001 to 50100, one for each round.
        db::Query(admin, QStringLiteral("INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                                        "sequencial_produto, peso, codigo_almoxarifado) "
                                        "SELECT 50000 + g, 'C' || g, 4, 10, 20 FROM generate_series(1, 100) g"))
            .exec();

        Estacao a(*m_banco, QStringLiteral("estacao-a"));
        Estacao b(*m_banco, QStringLiteral("estacao-b"));
        std::barrier largada(2);
        auto roda = [&largada](Estacao& estacao) {
            estacao.conecta();
            for (int rodada = 1; rodada <= kRodadas; ++rodada) {
                // Both threads pass here the same number of times, so neither is left waiting in
                // the last round. Without it one station could run ahead and they would seldom
                // meet on a box.
                largada.arrive_and_wait();
                // Round 1 asks for box 50001 and round 100 for box 50100, in both threads.
                estacao.rodada(50000 + rodada);
            }
            estacao.desconecta();
        };
        std::unique_ptr<QThread> ta(QThread::create([&] { roda(a); }));
        std::unique_ptr<QThread> tb(QThread::create([&] { roda(b); }));
        ta->start();
        tb->start();
        QVERIFY(ta->wait(120000));
        QVERIFY(tb->wait(120000));

        QVERIFY2(a.erroInesperado.isEmpty(), qPrintable(a.erroInesperado));
        QVERIFY2(b.erroInesperado.isEmpty(), qPrintable(b.erroInesperado));
        // 200 attempts on 100 boxes: one consumption and one refusal for each box, whichever
        // station wins.
        QCOMPARE(a.consumos + b.consumos, kRodadas);
        QCOMPARE(a.recusas + b.recusas, kRodadas);

        // Counts boxes with more than one weighing. A box with none forms no group, so the count
        // of cancelled boxes below covers that case.
        db::Query porCaixa(admin, QStringLiteral("SELECT count(*) FILTER (WHERE n <> 1) FROM (SELECT count(*) n FROM "
                                                 "korva_pec.pesagem_desossa WHERE id_lote_entrada > 50000 "
                                                 "GROUP BY id_lote_entrada) x"));
        QCOMPARE(porCaixa.scalar().toInt(), 0);
        db::Query cancelados(admin, QStringLiteral("SELECT count(*) FROM korva_pcp.lote_entrada WHERE id_lote_entrada "
                                                   "> 50000 AND cancelado = 1"));
        QCOMPARE(cancelados.scalar().toInt(), kRodadas);
        db::Query numeros(admin, QStringLiteral("SELECT count(*), count(DISTINCT numero), max(numero) FROM "
                                                "korva_pec.pesagem_desossa WHERE id_ordem_producao = 3"));
        numeros.exec();
        QVERIFY(numeros.next());
        // 300 weighings: 100 with a box and 2 times 100 without. With 300 distinct numbers and a
        // highest of 300, the numbering has no gaps, so a refused attempt uses up no number.
        QCOMPARE(numeros.value(0).toInt(), 3 * kRodadas);
        QCOMPARE(numeros.value(1).toInt(), 3 * kRodadas);
        QCOMPARE(numeros.value(2).toInt(), 3 * kRodadas);
    }
};

KORVA_TEST(ConcurrentRecordingTest)
#include "concurrent_recording_test.moc"
