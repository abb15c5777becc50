/*
 * Runs a simulated scale in three frame formats, each over TCP and over a pseudo-terminal, and
 * checks that a station set up from database rows weighs each load exactly once. A run writes the
 * model's layout into the station rows, starts the simulator, stores the address it announces, and
 * only then opens the entry list and the scales that work from those rows. From there frames
 * travel through the scales' channels to the acquisition, which acts on a FakeStation. The
 * database rows are shared by all runs, so each run overwrites what the last one left.
 */
#include "db/databases.h"
#include "db/query.h"
#include "devices/port_map.h"
#include "devices/station_scales.h"
#include "devices/weight_acquisition.h"
#include "entry_list/production_entry_list.h"
#include "fake_weighing_station.h"
#include "platform/formats.h"
#include "scripted_operator.h"
#include "sim_run.h"
#include "test_database.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace korva::devices;
using korva::db::Query;
using korva::test::FakeStation;
using korva::test::SimRun;

namespace {

// The same company number is written out in the set_empresa call of initTestCase; the two have to
// agree.
constexpr int kEmpresa = 1;
const QString kEstacao = QStringLiteral("DESOSSA01");

// The station row's layout for each frame of `korva sim scale`, as docs/devices.md gives it.
struct ModelLayout {
    int idBalanca;
    const char* nome;
    int inicio;
    int fim;
    int posicoesEstab;
    int posicoesPeso;
    int tamanhoString;
    // 0 for LIDER and 3 for the other two, though the test expects the same 12.345 and 7.5 from
    // all three.
    int decimais;
};

ModelLayout layoutOf(const QString& model)
{
    if (model == QStringLiteral("toledo"))
        return {2, "TOLEDO", 2, 13, 0, 0, 0, 3};
    if (model == QStringLiteral("lider"))
        return {3, "LIDER", 2, 3, 0, 0, 0, 0};
    // Any name other than toledo or lider ends up here, so a new model needs its own branch above.
    return {4, "DIGITRON", 0, 13, 1, 2, 6, 3};
}

} // namespace

// A workstation whose scale is one of the fixed-routine models, commissioned against
// `korva sim scale` in that model's format: the layout comes from the station row the production
// entry list reads, the frames from the simulator over TCP or a pseudo-terminal.
class FixedScaleCommissioningTest : public QObject {
    Q_OBJECT

    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_admin;
    QTemporaryDir m_tmp;

    Query admin(const QString& sql) { return Query(m_admin, sql); }

    QString script(const QString& text)
    {
        const QString path = m_tmp.filePath(QStringLiteral("scale.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(text.toUtf8());
        // The file is closed, and its text flushed, when the local QFile goes on return, so the
        // simulator started later with this path finds the whole script.
        return path;
    }

    void configureStation(const ModelLayout& l)
    {
        // Each model runs twice, over TCP and on a pseudo-terminal, so the second run finds the
        // row already there and must not fail on the duplicate key.
        admin(QStringLiteral("INSERT INTO korva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina) "
                             "VALUES (:ID, :NOME, 'F') ON CONFLICT (id_balanca) DO NOTHING"))
            .bind(QStringLiteral("ID"), l.idBalanca)
            .bind(QStringLiteral("NOME"), QString::fromLatin1(l.nome))
            .exec();
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET balanca = :NOME, caracter_estab = 'S', "
                             "inicio_string = :INICIO, fim_string = :FIM, posicoes_estab = :ESTAB, "
                             "posicoes_peso = :PESO, tamanho_string = :TAMANHO, numero_decimais = :DECIMAIS "
                             "WHERE id_parametro_balanca = 1"))
            .bind(QStringLiteral("NOME"), QString::fromLatin1(l.nome))
            .bind(QStringLiteral("INICIO"), l.inicio)
            .bind(QStringLiteral("FIM"), l.fim)
            .bind(QStringLiteral("ESTAB"), l.posicoesEstab)
            .bind(QStringLiteral("PESO"), l.posicoesPeso)
            .bind(QStringLiteral("TAMANHO"), l.tamanhoString)
            .bind(QStringLiteral("DECIMAIS"), l.decimais)
            .exec();
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET id_balanca = :ID "
                             "WHERE id_parametro_balanca_item = 1"))
            .bind(QStringLiteral("ID"), l.idBalanca)
            .exec();
    }

    void wireItem(SimRun& sim, bool pty)
    {
        // The simulator's first line carries its address: a device path with a pseudo-terminal, a
        // port number with TCP. A failed check below returns from this method only, which is why
        // the caller tests currentTestFailed() before going on.
        const QString announced = sim.line();
        if (pty) {
            QVERIFY2(announced.startsWith(QStringLiteral("/dev/")), qPrintable(announced));
            PortMap map(false);
            map.add(QStringLiteral("COM1"), announced);
            installPortMap(map);
            // The network columns are cleared because the TCP run before this one filled them; the
            // other branch clears the serial port for the same reason.
            admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET comunicacao = 'S', porta = 'COM1', "
                                 "ip = NULL, ip_porta = NULL WHERE id_parametro_balanca_item = 1"))
                .exec();
        } else {
            const quint16 port = korva::test::announcedPort(announced);
            QVERIFY2(port > 0, qPrintable(announced));
            admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET comunicacao = 'I', porta = NULL, "
                                 "ip = '127.0.0.1', ip_porta = :PORTA WHERE id_parametro_balanca_item = 1"))
                .bind(QStringLiteral("PORTA"), int(port))
                .exec();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("ClientName", kEstacao.toLatin1());
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin(QStringLiteral("fixed-scale-admin"));
        korva::db::bindDatabase(QString::fromLatin1(korva::db::kDataBase),
                                m_database->connectOperator(QStringLiteral("fixed-scale")));
        Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        // The station sets the process number format when it is created.
        korva::platform::Formats::setSeparators(u'.', u',');
    }
    void cleanupTestCase()
    {
        installPortMap(PortMap::fromEnvironment());
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        korva::db::closeConnection(QStringLiteral("fixed-scale"));
        // Qt wants no QSqlDatabase handle left when a connection is removed, so the member is
        // replaced by an empty one before the close. The database itself goes last, after both
        // connections to it.
        m_admin = QSqlDatabase();
        korva::db::closeConnection(QStringLiteral("fixed-scale-admin"));
        m_database.reset();
    }

    void fixed_models_weigh_each_load_once_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("pty");
        for (const char* model : {"toledo", "lider", "digitron"}) {
            QTest::addRow("%s over tcp", model) << QString::fromLatin1(model) << false;
            QTest::addRow("%s on a pseudo-terminal", model) << QString::fromLatin1(model) << true;
        }
    }
    void fixed_models_weigh_each_load_once()
    {
        QFETCH(QString, model);
        QFETCH(bool, pty);
        korva::test::ScriptedOperator operador;
        configureStation(layoutOf(model));
        // With --tcp the port passed is 0, so the real one is known only from the line that
        // wireItem reads.
        SimRun sim(QStringList{QStringLiteral("scale"), QStringLiteral("--model"), model, QStringLiteral("--interval"),
                               QStringLiteral("20"), QStringLiteral("--script"),
                               script(QStringLiteral("settle 3\nload 12.345\n")),
                               pty ? QStringLiteral("--pty") : QStringLiteral("--tcp")}
                   + (pty ? QStringList{} : QStringList{QStringLiteral("0")}));
        wireItem(sim, pty);
        if (QTest::currentTestFailed())
            return;

        korva::entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.parametroBalanca());

        FakeStation station;
        // Nobody presses confirm in this test, so the acquisition has to do it by itself.
        // Disarming on confirm then marks the resting load as already weighed, as Nova_Pesagem
        // stays false until the load leaves.
        station.automatica = true;
        station.confirmDisarms = true;
        // Station, acquisition and scales are declared in order of dependence. They are destroyed
        // in reverse, so the scales that feed the acquisition go before it, and it goes before the
        // station.
        WeightAcquisition acquisition(station, FixedRoutineLayout::fromStationRow(list.parametroBalancaRow()));
        StationScales scales(kEmpresa, kEstacao);
        scales.abrirQryBalanca();
        scales.CriarListaDeBalancas();
        scales.conectar(acquisition);
        scales.cmbBalancaClick(0, false, acquisition.objBalanca());
        acquisition.setParametros(scales.parametroPeriferico());
        QCOMPARE(acquisition.parametros().TipoRotinaBalanca, QStringLiteral("F"));
        int garbage = 0;
        int frames = 0;
        auto count = [&](const QString& text) {
            garbage += int(text.count(QStringLiteral("garbage")));
            ++frames;
        };
        // Both channels are counted by the same lambda, since a run uses just one of them and the
        // checks below need not know which.
        connect(&scales.ComDataPacketBalanca(), &PacketReader::packet, this, count);
        connect(&scales.ssClientBalanca(), &TcpChannel::textReceived, this, count);

        QTRY_COMPARE(station.confirmPresses, 1);
        QCOMPARE(station.edit2, 12.345);
        QCOMPARE(station.gross, QStringLiteral("12.345"));

        // Line noise while the load stays: the load is not weighed again.
        sim.send("garbage 4\n");
        QTRY_VERIFY(garbage >= 4);
        // Counting starts again once the noise has come through. Six further deliveries give the
        // acquisition the chance to weigh the resting load a second time, which would push
        // confirmPresses past 1.
        const int afterNoise = frames;
        QTRY_VERIFY(frames >= afterNoise + 6);
        QCOMPARE(station.confirmPresses, 1);
        QVERIFY(!station.Nova_Pesagem);

        // The load leaves, the next one is weighed.
        sim.send("remove\n");
        // The next load is sent only after the empty scale has been noticed and the station armed
        // again; sent sooner, it could take the old load's place without that being seen.
        QTRY_VERIFY(station.Nova_Pesagem);
        sim.send("load 7.5\n");
        QTRY_COMPARE(station.confirmPresses, 2);
        QCOMPARE(station.edit2, 7.5);
        QVERIFY2(operador.texts().isEmpty(), qPrintable(operador.texts().join(u'|')));
    }
};

KORVA_TEST(FixedScaleCommissioningTest)
#include "fixed_scale_commissioning_test.moc"
