#include "db/db_error.h"
#include "db/query.h"
#include "platform/operator_interaction.h"
#include "devices/printer_sink.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

// A station on line 1 (which prints a label for every weighing) and order 3, weighing product
// 2002 in "Balança" mode with its label printer on a loopback port.
struct PrintingStation {
    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    test::StrictControlRecorder view;
    ParametersOnlyScaleSide scales;
    test::RecordingScreen screen;
    StationOperations operations;
    StationCore core{context, view, scales, screen, operations};

    PrintingStation()
    {
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        list.open();
        operations.attach(core);
    }

    bool open(quint16 printerPort)
    {
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        if (!list.setCurrentOrder(3))
            return false;
        core.FormCreate();
        core.FormShow();
        core.setModo(ModoBalanca);
        view.setVisible(ctl::Panel_Etiqueta, false);
        view.setText(ctl::Edit3, QStringLiteral("2002"));
        core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(printerPort);
        return true;
    }

    // A stable load of `kg` confirmed with F5.
    void weigh(double kg)
    {
        view.setVisible(ctl::lblPesoConfirmado, false);
        core.state().Peso_Gravar = kg;
        core.state().Nova_Pesagem = true;
        view.setEnabled(ctl::B_Confirma, true);
        core.later().B_ConfirmaClick();
    }
};

int weighingsOfOrder3()
{
    return test::adminQuery(QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 3"))
        .scalar()
        .toInt();
}

int jobsIn(const QTemporaryDir& folder) { return int(QDir(folder.path()).entryList(QDir::Files).size()); }

int outboxRows(const char* condition)
{
    return test::adminQuery(QStringLiteral("SELECT count(*) FROM korva_pec.etiqueta_pendente WHERE ")
                            + QString::fromLatin1(condition))
        .scalar()
        .toInt();
}

// A ZPL printer on its own thread, so that it answers the station's status request while the
// station waits for it, as a printer on the network does.
class PrinterThread : public QThread {
public:
    PrinterThread(QString folder, quint16 port) : m_folder(std::move(folder)), m_port(port) {}
    ~PrinterThread() override
    {
        quit();
        wait();
    }

    bool startListening()
    {
        start();
        m_started.acquire();
        return m_listening;
    }
    // "paper out", "head open", ..., "ready".
    void command(const QString& state)
    {
        QMetaObject::invokeMethod(m_sink, [this, state] { m_sink->apply(state); }, Qt::BlockingQueuedConnection);
    }

protected:
    void run() override
    {
        devices::PrinterSink sink(m_folder);
        m_listening = sink.listen(QHostAddress::LocalHost, m_port);
        m_sink = &sink;
        m_started.release();
        exec();
        m_sink = nullptr;
    }

private:
    QString m_folder;
    quint16 m_port;
    QSemaphore m_started;
    bool m_listening = false;
    devices::PrinterSink* m_sink = nullptr;
};

// A port nothing listens on, found free a moment ago.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// The station's label printer on the network going away and coming back while the station weighs:
// a printer gone before the confirm leaves nothing written; gone between its check and the label,
// the weighing stays and a second copy is asked for; back again, the station records and prints.
class PrinterFaultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("printer-faults"));
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1 "
                            "WHERE id_linha_producao = 1"));
    }
    void cleanupTestCase() { m_database.reset(); }
    void init()
    {
        exec(QStringLiteral("DELETE FROM korva_pec.registro_capote WHERE id_pesagem_desossa IN "
                            "(SELECT id_pesagem_desossa FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 3)"));
        exec(test::deleteWeighingsWhere(QStringLiteral("id_ordem_producao = 3")));
        exec(QStringLiteral("DELETE FROM korva_pec.etiqueta_pendente"));
    }

    void the_printer_vanishing_mid_shift_and_coming_back()
    {
        QTemporaryDir jobs;
        const quint16 port = freePort();
        auto printer = std::make_unique<devices::PrinterSink>(jobs.path());
        QVERIFY(printer->listen(QHostAddress::LocalHost, port));
        test::ScriptedOperator op;
        PrintingStation station;
        QVERIFY(station.open(port));

        struct Step {
            const char* printer; // "up", "gone" (closed before the confirm), "back"
            bool recorded;
        };
        const Step shift[] = {{"up", true},    {"up", true},    {"gone", false}, {"gone", false},
                              {"back", true},  {"up", true},    {"gone", false}, {"back", true}};
        int recorded = 0;
        for (const Step& step : shift) {
            const QString name = QString::fromLatin1(step.printer);
            if (name == u"gone")
                printer.reset();
            else if (name == u"back" && !printer) {
                printer = std::make_unique<devices::PrinterSink>(jobs.path());
                QVERIFY2(printer->listen(QHostAddress::LocalHost, port), qPrintable(printer->errorString()));
            }
            op.clear();
            station.weigh(10.0);
            const QString told = op.texts().join(u'|');
            recorded += step.recorded ? 1 : 0;
            QCOMPARE(weighingsOfOrder3(), recorded);
            QCOMPARE(station.view.visible(ctl::lblPesoConfirmado), step.recorded);
            if (step.recorded) {
                QVERIFY2(told.isEmpty(), qPrintable(told));
                QTRY_COMPARE(jobsIn(jobs), recorded); // its label, and no label of a weighing not written
            } else {
                QVERIFY2(told.contains(QStringLiteral("não responde")) && told.contains(QStringLiteral("não foi gravada")),
                         qPrintable(told));
                QVERIFY(station.core.state().Nova_Pesagem); // the same load is confirmed again later
            }
        }
    }

    void the_printer_vanishing_after_its_check_keeps_the_weighing()
    {
        QTemporaryDir jobs;
        const quint16 port = freePort();
        auto printer = std::make_unique<devices::PrinterSink>(jobs.path());
        QVERIFY(printer->listen(QHostAddress::LocalHost, port));
        test::ScriptedOperator op;
        PrintingStation station;
        QVERIFY(station.open(port));
        // The printer answered the check before the transaction and goes while it runs.
        station.screen.aoIniciarTimer1 = [&printer] { printer.reset(); };

        station.weigh(10.0);

        QCOMPARE(weighingsOfOrder3(), 1);
        const QString told = op.texts().join(u'|');
        QVERIFY2(told.contains(QStringLiteral("A pesagem foi gravada, mas a etiqueta não foi impressa"))
                     && told.contains(QStringLiteral("fica pendente")),
                 qPrintable(told));
        QCOMPARE(jobsIn(jobs), 0);
        QCOMPARE(outboxRows("impressa_em IS NULL"), 1);

        // Back again: the label left prints first, the operator told whose it is; then the next
        // weighing records and prints.
        station.screen.aoIniciarTimer1 = nullptr;
        printer = std::make_unique<devices::PrinterSink>(jobs.path());
        QVERIFY(printer->listen(QHostAddress::LocalHost, port));
        op.clear();
        station.weigh(10.5);
        QVERIFY2(op.texts().size() == 1 && op.texts().constFirst().contains(QStringLiteral("impressas agora"))
                     && op.texts().constFirst().contains(QStringLiteral("10.000 kg")),
                 qPrintable(op.texts().join(u'|')));
        QCOMPARE(weighingsOfOrder3(), 2);
        QTRY_COMPARE(jobsIn(jobs), 2);
        QCOMPARE(outboxRows("impressa_em IS NOT NULL AND porta_impressa IS NOT NULL"), 2);
    }

    // A weighing whose label did not print, then the station's session lost: the job stays in the
    // outbox and prints once the connection is back, before the next weighing.
    void the_outbox_keeps_the_label_across_a_lost_connection()
    {
        QTemporaryDir jobs;
        const quint16 port = freePort();
        auto printer = std::make_unique<devices::PrinterSink>(jobs.path());
        QVERIFY(printer->listen(QHostAddress::LocalHost, port));
        test::ScriptedOperator op;
        PrintingStation station;
        QVERIFY(station.open(port));
        station.screen.aoIniciarTimer1 = [&printer] { printer.reset(); };
        station.weigh(10.0);
        station.screen.aoIniciarTimer1 = nullptr;
        QCOMPARE(weighingsOfOrder3(), 1);
        QCOMPARE(outboxRows("impressa_em IS NULL"), 1);

        const int pid = db::Query(QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
        test::adminQuery(QStringLiteral("SELECT pg_terminate_backend(:pid, 5000)")).bind(QStringLiteral("pid"), pid).exec();
        QCOMPARE(outboxRows("impressa_em IS NULL"), 1); // the job outlives the session that wrote it

        printer = std::make_unique<devices::PrinterSink>(jobs.path());
        QVERIFY(printer->listen(QHostAddress::LocalHost, port));
        // The first statement meets the ended session and fails, and the operator is told to
        // press F5; the confirm again runs on the connection made again.
        op.clear();
        station.weigh(10.5);
        QVERIFY2(op.texts().join(u'|').contains(QStringLiteral("pressione F5 quando o servidor voltar")),
                 qPrintable(op.texts().join(u'|')));
        QCOMPARE(weighingsOfOrder3(), 1);
        op.clear();
        station.weigh(10.5);
        const QString told = op.texts().join(u'|');
        QVERIFY2(told.contains(QStringLiteral("impressas agora")) && told.contains(QStringLiteral("10.000 kg")),
                 qPrintable(told));
        QCOMPARE(weighingsOfOrder3(), 2);
        QTRY_COMPARE(jobsIn(jobs), 2);
        QCOMPARE(outboxRows("impressa_em IS NULL"), 0);
        QCOMPARE(outboxRows("true"), 2);
    }

    // Labels a station of this workstation left unprinted (its session ended) are shown to the
    // operator when the next station opens: printed (the layout's job as it was written, the
    // return's label made again by the label generator) or discarded with the user.
    void labels_left_by_an_ended_station_are_offered_at_opening_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("printed") << true;
        QTest::newRow("discarded") << false;
    }
    void labels_left_by_an_ended_station_are_offered_at_opening()
    {
        QFETCH(bool, print);
        const qint64 weighing = test::adminQuery(QStringLiteral(
            "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, sequencial_produto) "
            "SELECT nextval('korva_pec.sq_pesagem_desossa'), 3, 41, 12.345, sequencial_produto FROM korva_ven.produto "
            "WHERE codigo_produto = 2002 RETURNING id_pesagem_desossa")).scalar().toLongLong();
        {
            QSqlDatabase ended = m_database->database().connectOperator(QStringLiteral("ended-station"));
            db::Query(ended, QStringLiteral("SELECT korva_pec.pkg_etiqueta_pendente__registrar(1, 'DESOSSA01', 'PRN', "
                                            ":bytes, CAST(:weighing AS numeric), NULL, NULL, 0)"))
                .bind(QStringLiteral(":bytes"), QByteArray("^XA^FDleft behind^FS^XZ\r\n"))
                .bind(QStringLiteral(":weighing"), weighing)
                .exec();
            db::Query(ended, QStringLiteral("SELECT korva_pec.pkg_etiqueta_pendente__registrar_pedido(1, 'DESOSSA01', "
                                            "'PRN', '00000001', 1, 1, NULL, NULL, NULL)"))
                .exec();
            const int pid = db::Query(ended, QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
            ended = QSqlDatabase();
            db::closeConnection(QStringLiteral("ended-station"));
            QTRY_COMPARE(test::adminQuery(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = :pid"))
                             .bind(QStringLiteral(":pid"), pid)
                             .scalar()
                             .toInt(),
                         0);
        }
        QTemporaryDir jobs;
        const quint16 port = freePort();
        devices::PrinterSink printer(jobs.path());
        QVERIFY(printer.listen(QHostAddress::LocalHost, port));
        test::ScriptedOperator op;
        op.answerNext(platform::Answer::Ok); // the station's own notice of its reader port, shown first
        op.answerNext(print ? platform::Answer::Yes : platform::Answer::No);
        PrintingStation station;
        station.core.state().portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
        QVERIFY(station.open(port));

        const QString asked = op.texts().join(u'|');
        QVERIFY2(asked.contains(QStringLiteral("Pesagem 41 - produto 2002 - 12.345 kg"))
                     && asked.contains(QStringLiteral("Caixa 00000001")) && asked.contains(QStringLiteral("Imprimir")),
                 qPrintable(asked));
        if (print) {
            QTRY_COMPARE(jobsIn(jobs), 2);
            QTRY_COMPARE(outboxRows("impressa_em IS NOT NULL AND porta_impressa LIKE 'tcp://%'"), 2);
        } else {
            QCOMPARE(outboxRows("descartada_por = 'operador' AND impressa_em IS NULL"), 2);
            QTest::qWait(200);
            QCOMPARE(jobsIn(jobs), 0);
        }
    }

    // A ZPL printer that says it cannot print: the weighing is refused before its transaction with
    // the fault named, nothing is written, the load stays armed; once the printer is ready the same
    // load records and prints.
    void a_printer_in_a_fault_refuses_the_weighing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("told");
        QTest::newRow("paper out") << "paper out" << "está sem etiquetas";
        QTest::newRow("ribbon out") << "ribbon out" << "está sem ribbon";
        QTest::newRow("head open") << "head open" << "está com a cabeça de impressão aberta";
        QTest::newRow("paused") << "pause" << "está em pausa";
        QTest::newRow("buffer full") << "buffer full" << "está com a memória de recepção cheia";
    }
    void a_printer_in_a_fault_refuses_the_weighing()
    {
        QFETCH(QString, state);
        QFETCH(QString, told);
        QTemporaryDir jobs;
        const quint16 port = freePort();
        PrinterThread printer(jobs.path(), port);
        QVERIFY(printer.startListening());
        test::ScriptedOperator op;
        PrintingStation station;
        QVERIFY(station.open(port));
        station.weigh(10.0);
        QCOMPARE(weighingsOfOrder3(), 1);
        QTRY_COMPARE(jobsIn(jobs), 1);

        printer.command(state);
        op.clear();
        station.weigh(10.5);
        const QString refusal = op.texts().join(u'|');
        QVERIFY2(refusal.contains(QStringLiteral("A impressora de etiquetas (tcp://127.0.0.1:%1) ").arg(port) + told)
                     && refusal.contains(QStringLiteral("A pesagem não foi gravada")),
                 qPrintable(refusal));
        QCOMPARE(weighingsOfOrder3(), 1);
        QCOMPARE(outboxRows("true"), 1);
        QVERIFY(station.core.state().Nova_Pesagem);
        QVERIFY(!station.view.visible(ctl::lblPesoConfirmado));

        printer.command(QStringLiteral("ready"));
        op.clear();
        station.weigh(10.5);
        QVERIFY2(op.texts().isEmpty(), qPrintable(op.texts().join(u'|')));
        QCOMPARE(weighingsOfOrder3(), 2);
        QTRY_COMPARE(jobsIn(jobs), 2);
        QCOMPARE(outboxRows("impressa_em IS NOT NULL"), 2);
    }
};

KORVA_TEST(PrinterFaultsTest)
#include "printer_faults_test.moc"
