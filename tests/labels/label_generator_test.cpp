/*
 * Tests the label generator from a filled request to the bytes a printer receives. request()
 * builds a complete request, a test changes the few fields it is about, and run() starts the job
 * and waits until the job object is gone. The outcome is then read from the fake print queue, the
 * operator's messages, the progress controls and the database. Some tests build the generator
 * directly and call one method on their own thread. The box number sequence is shared by the whole
 * run, so tests measure its change or set its value first.
 */
#include "db/db_error.h"
#include "labels/label_outbox.h"
#include "labels/progresso_etiquetas_widgets.h"
#include "labels/t_gera_etiqueta_testeira.h"
#include "labels/worker_session.h"
#include "labels_fixture.h"
#include "printer_fakes.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtTest>
#include <latch>
#include <stdexcept>
#include <thread>

using namespace korva;
using labels::TEtiqueta;
using labels::TGeraEtiquetaTesteira;
using test::Field;
using test::Record;

namespace {

// A template layout: its <<CAIXA>> and <<PESO>> marks are replaced by the columns of its
// statement.
constexpr double kTemplate = 701;
constexpr double kSecondTemplate = 702;
// A secondary layout whose statement takes a while, as a heavy one would: time enough for a
// printer to go away between the primary label and this one.
constexpr double kSlowSecondTemplate = 706;
// A layout stored as records of fields instead of a template; such labels pass through a print
// file on disk.
constexpr double kFields = 703;

QVariant adminScalar(const QString& sql) { return db::Query(test::LabelsDatabase::admin(), sql).scalar(); }

// Reading last_value does not draw a number, so the tests can look at the sequence without
// changing what they measure.
qlonglong sequenceValue()
{
    return adminScalar(QStringLiteral("SELECT last_value FROM korva_pcp.sq_numero_caixa")).toLongLong();
}

// A screen's progress controls, and what they showed.
struct ProgressWindow {
    QWidget window;
    // Both controls get the window as parent when the layout takes them in, so they are deleted
    // together with it.
    QProgressBar* bar = new QProgressBar;
    QStatusBar* status = new QStatusBar;
    QStringList texts;
    QList<int> values;

    ProgressWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(status);
        QObject::connect(status, &QStatusBar::messageChanged, status, [this](const QString& text) { texts << text; });
        // Qt emits valueChanged only when the value really changes, so setting the same value
        // twice leaves one entry.
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this](int value) { values << value; });
        window.show();
    }
    // The request holds shared wrappers, not the widgets, so a wrapper may live on in a job after
    // its widget is gone.
    void attach(TEtiqueta& e)
    {
        e.BarraProgressao = std::make_shared<labels::BarraProgressaoWidget>(bar);
        e.BarraStatus = std::make_shared<labels::BarraStatusWidget>(status);
    }
};

// Progress controls that fail: with a standard exception or with a value of any other type.
struct FailingProgress : labels::BarraProgressaoEtiquetas {
    // True fails in iniciar, before any label; false lets iniciar pass, so the first failure comes
    // from avancar, after a label has printed.
    bool atStart = true;
    // Chooses between a std::runtime_error, which carries a text, and a plain int, which carries
    // none.
    bool standard = true;
    void fail() const
    {
        if (standard)
            throw std::runtime_error("barra fechada");
        throw 42;
    }
    void iniciar(int) override
    {
        if (atStart)
            fail();
    }
    void avancar() override { fail(); }
};

} // namespace

// The label generator: a job per request on a thread and a session of its own, its box numbers,
// second copies, both kinds of layouts and its messages.
class LabelGeneratorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;
    std::unique_ptr<test::ScriptedOperator> m_operator;
    std::unique_ptr<test::FakePrintQueue> m_queue;

    // The defaults form a request that prints one label without any message, so a test's result
    // can be put down to the fields it changes.
    static TEtiqueta request(double layout = kTemplate)
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000001");
        e.idLoteEntrada = 1;
        e.pesoLiquido = 81.2;
        e.portaImpressora = QStringLiteral("TSPRN");
        e.idLayoutImpressao = layout;
        e.codigoEmpresa = 1;
        e.nomeTerminal = QStringLiteral("DESOSSA01");
        return e;
    }

    // Runs a job to its end, as a screen would leave it running.
    static void run(const TEtiqueta& e)
    {
        // The QPointer turns null when the job object is deleted, and that is the sign that the
        // job has ended.
        QPointer<TGeraEtiquetaTesteira> job = TGeraEtiquetaTesteira::CriarEtq(e);
        QVERIFY(job);
        // QTRY keeps the event loop turning while it waits, so events meant for this thread are
        // still handled.
        QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<test::LabelsDatabase>();
        // Box 00000001 with 81.2 kg gives ^XA00000001 81.2^XZ. The weight comes from the request,
        // not from a table.
        test::storeLayout(kTemplate,
                          QStringLiteral("SELECT CAST(:NUMERO_CAIXA AS varchar) AS \"CAIXA\", "
                                         "to_char(CAST(:PESO_LIQUIDO AS numeric), 'FM990.0') AS \"PESO\""),
                          {}, 1, 1, QStringLiteral("^XA<<CAIXA>> <<PESO>>^XZ"));
        test::storeLayout(kSecondTemplate, QStringLiteral("SELECT 'segunda' AS \"T\""), {}, 1, 1, QStringLiteral("<<T>>"));
        // pg_sleep(0.3) holds the statement back for 0.3 seconds before it returns its row.
        test::storeLayout(kSlowSecondTemplate, QStringLiteral("SELECT 'segunda' AS \"T\" FROM pg_sleep(0.3)"), {}, 1, 1,
                          QStringLiteral("<<T>>"));
        // This statement reads the box and its weight from lote_entrada, so a box number unknown
        // there gives no rows, which the "no rows" case below relies on.
        test::storeLayout(kFields,
                          QStringLiteral("SELECT l.numero_caixa AS \"CAIXA\", l.peso AS \"PESO\" FROM korva_pcp.lote_entrada l "
                                         "WHERE l.numero_caixa = :NUMERO_CAIXA"),
                          {Record{1, 0, {Field{"F", "^XA^FD"}, Field{"V", "CAIXA"}}},
                           Record{2, 0, {Field{"F", "Peso "}, Field{"V", "PESO", "FM990D000"}, Field{"F", "^FS"}}},
                           Record{3, 0, {Field{"F", "^XZ"}}}});
    }
    void cleanupTestCase() { m_database.reset(); }
    void init()
    {
        m_operator = std::make_unique<test::ScriptedOperator>();
        m_queue = std::make_unique<test::FakePrintQueue>();
        // A printed second copy sets this flag and adds a segunda_via row; both are undone here so
        // that each data row starts unmarked.
        test::LabelsDatabase::exec(QStringLiteral("UPDATE korva_pcp.lote_entrada SET segunda_via = 0 WHERE id_lote_entrada = 1"));
        test::LabelsDatabase::exec(QStringLiteral("DELETE FROM korva_pcp.segunda_via"));
    }
    void cleanup()
    {
        m_queue.reset();
        m_operator.reset();
    }

    void template_label_is_printed()
    {
        run(request());
        QCOMPARE(m_queue->jobs(), 1);
        QCOMPARE(m_queue->printed(0), QByteArray("^XA00000001 81.2^XZ\r\n"));
        QVERIFY2(m_operator->texts().isEmpty(), qPrintable(m_operator->texts().join(u'|')));
    }

    // A label with a row in the label outbox: marked printed, with its port, once the printer
    // took it; left unmarked, for its workstation to send again, when it did not print.
    void the_outbox_row_is_marked_once_printed_data()
    {
        QTest::addColumn<int>("queueExit");
        QTest::addColumn<QString>("row");
        // The text is "is the print time null" and the port, joined by a bar. concat_ws leaves out
        // nulls, so an unprinted row with no port gives just t.
        QTest::newRow("printed") << 0 << "f|TSPRN";
        QTest::newRow("refused by the queue") << 1 << "t";
    }
    void the_outbox_row_is_marked_once_printed()
    {
        QFETCH(int, queueExit);
        QFETCH(QString, row);
        if (queueExit != 0)
            m_queue->failWith(queueExit);
        labels::outbox::NewRequest pending;
        pending.codigoEmpresa = 1;
        pending.nomeTerminal = QStringLiteral("DESOSSA01");
        pending.porta = QStringLiteral("TSPRN");
        pending.numeroCaixa = QStringLiteral("00000001");
        pending.idLayout = kTemplate;
        TEtiqueta e = request();
        // The outbox row is recorded before the job starts, and its id in the request is what lets
        // the job mark it.
        e.idEtiquetaPendente = labels::outbox::record(pending);
        run(e);
        QCOMPARE(adminScalar(QStringLiteral("SELECT concat_ws('|', impressa_em IS NULL, porta_impressa) FROM "
                                            "korva_pec.etiqueta_pendente WHERE id_etiqueta_pendente = %1")
                                 .arg(qint64(e.idEtiquetaPendente)))
                     .toString(),
                 row);
    }

    void request_on_an_unknown_database_is_refused()
    {
        TEtiqueta e = request();
        e.dataBaseName = QStringLiteral("nenhuma");
        // CriarEtq itself throws in the caller, before there is a job to wait for, so run() is not
        // used here.
        QVERIFY_THROWS_EXCEPTION(db::DbError, TGeraEtiquetaTesteira::CriarEtq(e));
        QCOMPARE(m_queue->jobs(), 0);
    }

    void secondary_layout_data()
    {
        QTest::addColumn<double>("secondary");
        QTest::addColumn<int>("jobs");
        QTest::newRow("none") << 0.0 << 1;
        // An id below one counts as no secondary layout, just like zero.
        QTest::newRow("below one") << 0.5 << 1;
        QTest::newRow("a second layout") << kSecondTemplate << 2;
    }
    void secondary_layout()
    {
        QFETCH(double, secondary);
        QFETCH(int, jobs);
        TEtiqueta e = request();
        e.idLayoutImpressaoSecundaria = secondary;
        run(e);
        QCOMPARE(m_queue->jobs(), jobs);
        if (jobs == 2)
            QCOMPARE(m_queue->printed(1), QByteArray("segunda\r\n"));
    }

    void box_numbers_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("generated");
        // An exempt label draws no number from the sequence, and the word is printed as it was
        // typed.
        QTest::newRow("exempt, any case") << "Isento" << 2 << 0;
        // The first label keeps 12345678 and the second draws a new number, so two labels use up
        // one value.
        QTest::newRow("given number kept for the first label only") << "12345678" << 2 << 1;
        QTest::newRow("no number") << "" << 1 << 1;
    }
    void box_numbers()
    {
        QFETCH(QString, numero);
        QFETCH(int, labels);
        QFETCH(int, generated);
        TEtiqueta e = request();
        e.numeroCaixa = numero;
        e.qtdEtiquetas = labels;
        // Other tests draw numbers too, so only the difference is checked.
        const qlonglong before = sequenceValue();
        run(e);
        QCOMPARE(sequenceValue() - before, qlonglong(generated));
        QCOMPARE(m_queue->jobs(), labels);
        if (!numero.isEmpty())
            QVERIFY(m_queue->printed(0).startsWith("^XA" + numero.toUtf8() + " "));
        if (generated > 0) {
            // The last label must carry the newest sequence value, filled with zeros to eight
            // digits: 42 is printed as 00000042.
            const QByteArray last = QStringLiteral("^XA%1 ").arg(sequenceValue(), 8, 10, QChar(u'0')).toUtf8();
            QVERIFY2(m_queue->printed(labels - 1).startsWith(last), m_queue->printed(labels - 1).constData());
        }
    }

    void box_number_format_data()
    {
        QTest::addColumn<bool>("parameters");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<int>("imprimeEmpresa");
        QTest::addColumn<QString>("expected");
        QTest::newRow("company without parameters") << false << "" << 0 << "00000042";
        // A format of blanks counts as none, so the eight-digit default applies.
        QTest::newRow("blank format") << true << " " << 0 << "00000042";
        // Number 42 in the format 000000 gives 000042, and factory code 7 follows as three digits,
        // 007.
        QTest::newRow("six digits and the factory code") << true << "000000" << 1 << "000042007";
    }
    void box_number_format()
    {
        QFETCH(bool, parameters);
        QFETCH(QString, formato);
        QFETCH(int, imprimeEmpresa);
        QFETCH(QString, expected);
        const QSqlDatabase admin = test::LabelsDatabase::admin();
        // Removes the row left by the previous data row; the case without parameters needs the
        // table to hold none for this company.
        db::Query(admin, QStringLiteral("DELETE FROM korva_pcp.parametro_numero_etiqueta WHERE codigo_empresa = 1")).exec();
        if (parameters)
            db::Query(admin, QStringLiteral("INSERT INTO korva_pcp.parametro_numero_etiqueta (codigo_empresa, "
                                            "formato_numero_caixa, imprime_empresa) VALUES (1, :f, :i)"))
                .bind("f", formato)
                .bind("i", imprimeEmpresa)
                .exec();
        db::Query(admin, QStringLiteral("UPDATE korva_pcp.linha_producao SET codigo_fabrica = '7' WHERE id_linha_producao = 1"))
            .exec();
        // setval marks 41 as already used, so the next number drawn is 42.
        db::Query(admin, QStringLiteral("SELECT setval('korva_pcp.sq_numero_caixa', 41)")).exec();
        TEtiqueta e = request();
        e.idLinhaProducao = 1;
        // No thread is started: the generator is built on the stack and asked for one number
        // directly.
        TGeraEtiquetaTesteira job(e);
        QCOMPARE(job.GerarNumeroCaixa(), expected);
    }

    void second_copy_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<int>("segundaVia");
        QTest::addColumn<int>("messages");
        QTest::newRow("printed") << "TSPRN" << 1 << 0;
        // One message, not two: once the primary label fails, the secondary layout is not
        // attempted on the same port.
        QTest::newRow("primary failing, secondary not tried") << "LPT9" << 0 << 1;
    }
    void second_copy()
    {
        QFETCH(QString, porta);
        QFETCH(int, segundaVia);
        QFETCH(int, messages);
        TEtiqueta e = request();
        e.seta2ViaImpressa = true;
        e.idMotivoSegundaVia = 1;
        e.portaImpressora = porta;
        e.idLayoutImpressaoSecundaria = kSecondTemplate;
        run(e);
        QCOMPARE(adminScalar(QStringLiteral("SELECT segunda_via FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 1")).toInt(),
                 segundaVia);
        // The row with the reason is written whether or not the label prints; only the segunda_via
        // flag depends on the printing.
        QCOMPARE(adminScalar(QStringLiteral("SELECT count(*) FROM korva_pcp.segunda_via WHERE id_lote_entrada = 1 "
                                            "AND id_motivo_segunda_via = 1 AND estacao = 'DESOSSA01'"))
                     .toInt(),
                 1);
        QCOMPARE(m_operator->texts().size(), messages);
        if (messages > 0)
            QCOMPARE(m_operator->lastMessage().text,
                     QStringLiteral("Problemas ao abrir conexão com a porta LPT9 da impressora !"));
    }

    // The screen's bar and status line follow the job label by label, printed or not.
    void progress_is_shown_data()
    {
        QTest::addColumn<int>("labels");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("maximum");
        // The first text announces the job and each label then adds one, so three labels give four
        // texts.
        QTest::newRow("three labels")
            << 3 << "TSPRN"
            << QStringList{"Etiquetas : 1 de 3", "Etiquetas Impressas: 1 de 3", "Etiquetas Impressas: 2 de 3",
                           "Etiquetas Impressas: 3 de 3"}
            << 3;
        // A quantity of zero is treated as one, in the text as well as in the bar's maximum.
        QTest::newRow("no count is one label")
            << 0 << "TSPRN" << QStringList{"Etiquetas : 1 de 1", "Etiquetas Impressas: 1 de 1"} << 1;
        QTest::newRow("printer absent, the label still counts")
            << 1 << "LPT9" << QStringList{"Etiquetas : 1 de 1", "Etiquetas Impressas: 1 de 1"} << 1;
    }
    void progress_is_shown()
    {
        QFETCH(int, labels);
        QFETCH(QString, porta);
        QFETCH(QStringList, texts);
        QFETCH(int, maximum);
        ProgressWindow screen;
        TEtiqueta e = request();
        e.numeroCaixa = QStringLiteral("ISENTO");
        e.qtdEtiquetas = labels;
        e.portaImpressora = porta;
        screen.attach(e);
        run(e);
        QCOMPARE(screen.texts, texts);
        QCOMPARE(screen.bar->maximum(), maximum);
        // A new QProgressBar stands at -1, so the job's starting value of 0 is itself a change and
        // is recorded first.
        QList<int> values{0};
        for (int i = 1; i <= maximum; ++i)
            values << i;
        QCOMPARE(screen.values, values);
    }

    // A screen closed while its job runs: the job goes on printing and leaves the gone controls alone.
    void progress_outlives_its_screen()
    {
        auto screen = std::make_unique<ProgressWindow>();
        TEtiqueta e = request();
        e.numeroCaixa = QStringLiteral("ISENTO");
        e.qtdEtiquetas = 2;
        screen->attach(e);
        QPointer<TGeraEtiquetaTesteira> job = TGeraEtiquetaTesteira::CriarEtq(e);
        // Waiting for the first label's text makes sure that the job is already using the controls
        // when they are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(screen->texts.contains(QStringLiteral("Etiquetas Impressas: 1 de 2")), 30000);
        screen.reset();
        QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 30000);
        // Both labels have to come out, including any still to print when the screen closed.
        QCOMPARE(m_queue->jobs(), 2);
    }

    // Two generators numbering boxes at once, each on a database session of its own: every
    // number is given once and the sequence's values are all used.
    void concurrent_generators_number_distinct_boxes()
    {
        constexpr int kPerGenerator = 60;
        // Only the description of the database is shared. Each thread opens its own session from
        // it, because a Qt database connection must be used in the thread that created it.
        const labels::SessionSource source = labels::SessionSource::of(QStringLiteral("Data_Base"));
        const qlonglong before = sequenceValue();
        // Both threads wait here until the other is ready, so that their loops overlap instead of
        // running one after the other.
        std::latch start(2);
        // Each thread writes only to its own slot and the slots are read after the joins, so no
        // lock is needed.
        QStringList numbers[2];
        QString failures[2];
        auto number = [&](int g) {
            bool started = false;
            try {
                // Declared before the generator, so it is destroyed after it and the generator
                // does not outlive the session it works on.
                labels::WorkerSession session(source);
                TEtiqueta e = request();
                e.dataBaseName = session.name();
                TGeraEtiquetaTesteira generator(e);
                started = true;
                start.arrive_and_wait();
                for (int i = 0; i < kPerGenerator; ++i)
                    numbers[g] << generator.GerarNumeroCaixa();
            } catch (const db::DbError& error) {
                failures[g] = error.message();
                // A thread that fails before reaching the latch counts itself down, or the other
                // would wait for ever. After arriving it must not count again, because the latch
                // may not go below zero.
                if (!started)
                    start.count_down();
            }
        };
        std::thread first(number, 0);
        std::thread second(number, 1);
        first.join();
        second.join();
        QCOMPARE(failures[0] + failures[1], QString());
        QStringList expected;
        // With 60 numbers per generator, a sequence standing at 100 must give exactly 101 to 220.
        for (qlonglong n = before + 1; n <= before + 2 * kPerGenerator; ++n)
            expected << QStringLiteral("%1").arg(n, 8, 10, QChar(u'0'));
        QStringList all = numbers[0] + numbers[1];
        // With every number at eight digits, sorting as text gives the numeric order of the
        // expected list.
        all.sort();
        QCOMPARE(all, expected);
        QCOMPARE(sequenceValue(), before + 2 * kPerGenerator);
    }

    // A network printer that goes away after the first label: the operator is told, the label that
    // reached it is whole, and a second copy that did not print whole is not left marked.
    void printer_going_away_mid_job_data()
    {
        QTest::addColumn<bool>("segundaVia");
        QTest::addColumn<int>("labels");
        QTest::addColumn<double>("secondary");
        QTest::addColumn<int>("flagAfter");
        QTest::addColumn<int>("secondCopyRows");
        // The primary label prints and the secondary does not: the flag ends at 0, but the row
        // with the reason stays.
        QTest::newRow("second copy, the secondary layout refused") << true << 1 << kSlowSecondTemplate << 0 << 1;
        // This is not a second copy, so no reason row is expected even though the request still
        // names a reason.
        QTest::newRow("two labels, the second refused") << false << 2 << 0.0 << 0 << 0;
    }
    void printer_going_away_mid_job()
    {
        QFETCH(bool, segundaVia);
        QFETCH(int, labels);
        QFETCH(double, secondary);
        QFETCH(int, flagAfter);
        QFETCH(int, secondCopyRows);
        test::OneJobPrinter printer;
        QVERIFY(printer.listening());
        TEtiqueta e = request();
        e.seta2ViaImpressa = segundaVia;
        e.idMotivoSegundaVia = 1;
        e.qtdEtiquetas = labels;
        e.idLayoutImpressaoSecundaria = secondary;
        e.portaImpressora = printer.port();
        run(e);
        // The bytes arrive over a socket and may be read after the job has ended, so this check is
        // retried.
        QTRY_COMPARE(printer.job(), QByteArray("^XA00000001 81.2^XZ\r\n"));
        QCOMPARE(m_operator->texts(),
                 QStringList{QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(printer.port())});
        QCOMPARE(adminScalar(QStringLiteral("SELECT segunda_via FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 1")).toInt(),
                 flagAfter);
        QCOMPARE(adminScalar(QStringLiteral("SELECT count(*) FROM korva_pcp.segunda_via")).toInt(), secondCopyRows);
    }

    void field_list_layout_is_sent_as_one_line()
    {
        run(request(kFields));
        QCOMPARE(m_queue->jobs(), 1);
        // The records are joined with no breaks between them, and one CR LF ends the label. The D
        // in the format prints the decimal sign of the database's locale, here a comma, while the
        // template's format has a fixed point.
        QCOMPARE(m_queue->printed(0), QByteArray("^XA^FD00000001Peso 81,200^FS^XZ\r\n"));
        // The print file named after the box must be gone once the job is done.
        QVERIFY(QDir(TGeraEtiquetaTesteira::pastaImpressao()).entryList({QStringLiteral("etiqueta_00000001*")}).isEmpty());
    }

    void a_failure_of_any_type_is_shown_and_ends_the_job_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("message");
        QTest::newRow("standard exception at the start") << true << true << 0
                                                         << "Problemas na impressão da Etiqueta: barra fechada";
        QTest::newRow("other type at the start") << true << false << 0
                                                 << "Problemas na impressão da Etiqueta: falha desconhecida";
        // The bar moves on after a label has been sent, so one label is already out when the
        // failure comes.
        QTest::newRow("other type after a label") << false << false << 1
                                                  << "Problemas na impressão da Etiqueta: falha desconhecida";
    }
    void a_failure_of_any_type_is_shown_and_ends_the_job()
    {
        QFETCH(bool, atStart);
        QFETCH(bool, standard);
        QFETCH(int, printed);
        QFETCH(QString, message);
        auto progress = std::make_shared<FailingProgress>();
        progress->atStart = atStart;
        progress->standard = standard;
        TEtiqueta e = request();
        // With two labels asked for, a single printed one shows that the failure ended the job and
        // did not just skip a step.
        e.qtdEtiquetas = 2;
        e.BarraProgressao = progress;
        run(e);
        QCOMPARE(m_queue->jobs(), printed);
        QCOMPARE(m_operator->texts(), QStringList{message});
        QVERIFY(m_operator->lastMessage().playsErrorSound);
        run(request()); // the port lock was released
        QCOMPARE(m_queue->jobs(), printed + 1);
    }

    void problems_are_shown_data()
    {
        QTest::addColumn<double>("layout");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("fontSize");
        QTest::newRow("missing layout") << 999.0 << "00000001" << "Verifique a existência do Layout Informado(999)!" << 20;
        // The message lists the parameters and their count, so the operator can see which box
        // number found nothing.
        QTest::newRow("no rows") << kFields << "NONE"
                                 << "Etiqueta não impressa, faça a pesagem novamente.Layout (703) ! Parametros: "
                                    "NUMERO_CAIXA = NONE\rTotal parametros: 1"
                                 << 20;
        QTest::newRow("inactive layout") << 704.0 << "00000001"
                                         << "O Layout Informado(704) encontra-se inativo! Por favor, verifique!" << 20;
        // This message gives the layout and the missing column, and it is expected in font size 9
        // instead of 20.
        QTest::newRow("field naming a missing column")
            << 705.0 << "00000001"
            << "Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r705 - Layout 705!\r\rCampo \"NOPE\" não "
               "encontrado."
            << 9;
    }
    void problems_are_shown()
    {
        QFETCH(double, layout);
        QFETCH(QString, numero);
        QFETCH(QString, message);
        QFETCH(int, fontSize);
        // The final 0 stores layout 704 as inactive. Layout 705 is active but asks for NOPE, while
        // its statement returns only the column A.
        test::storeLayout(704, QStringLiteral("SELECT 1 AS \"A\""), {Record{1, 0, {Field{"V", "A"}}}}, 0);
        test::storeLayout(705, QStringLiteral("SELECT 1 AS \"A\""), {Record{1, 0, {Field{"V", "NOPE"}}}});
        TEtiqueta e = request(layout);
        e.numeroCaixa = numero;
        run(e);
        QCOMPARE(m_queue->jobs(), 0);
        QCOMPARE(m_operator->texts(), QStringList{message});
        QCOMPARE(m_operator->lastMessage().fontSize, fontSize);
        QVERIFY(m_operator->lastMessage().playsErrorSound);
    }

    // A print file name taken in this second and the next few: the job gives up quietly.
    void print_file_name_taken_ends_the_job()
    {
        // The plain name and the name with a time added are both blocked. At 09:05:07 on 14 March
        // 2031 the second is etiqueta_00000001140331_09_05_07.
        const QString base = QDir(TGeraEtiquetaTesteira::pastaImpressao()).filePath(QStringLiteral("etiqueta_00000001"));
        QDir().mkpath(TGeraEtiquetaTesteira::pastaImpressao());
        QStringList taken{base};
        const QDateTime now = QDateTime::currentDateTime();
        // The job reads the clock a little later than the test, so the names for this second and
        // the next four are taken.
        for (int s = 0; s < 5; ++s)
            taken << base + now.addSecs(s).toString(QStringLiteral("ddMMyy_HH_mm_ss"));
        for (const QString& name : taken)
            test::writeFile(name, "taken");
        // The field list layout is used because it is the kind that writes a print file.
        run(request(kFields));
        // Removed before the checks, since a failing check returns at once and would leave these
        // files in the shared print folder.
        for (const QString& name : taken)
            QFile::remove(name);
        QCOMPARE(m_queue->jobs(), 0);
        QVERIFY(m_operator->texts().isEmpty());
    }

    void print_file_is_joined_into_one_line_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::newRow("default queue") << "TSPRN";
        // Here PRN does produce a job on the queue, unlike the sending of graphics packages, where
        // it prints nothing.
        QTest::newRow("PRN is the default queue for print files") << "PRN";
    }
    void print_file_is_joined_into_one_line()
    {
        QFETCH(QString, porta);
        QTemporaryDir folder;
        const QString file = folder.filePath("etiqueta_1");
        test::writeFile(file, "^XA\r\n^FO50,50^FDABC^FS\r\n^XZ\r\n");
        TGeraEtiquetaTesteira job(request());
        // The method returns true for a problem, so false means that the file was sent.
        QVERIFY(!job.EnviarArquivoImpressora(file, porta));
        QCOMPARE(m_queue->printed(0), QByteArray("^XA^FO50,50^FDABC^FS^XZ\r\n"));
    }

    void print_file_problems_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QStringList>("messages");
        // A missing file is reported through the return value alone, and the operator sees
        // nothing.
        QTest::newRow("missing file, no message") << false << "TSPRN" << QStringList{};
        // The wording differs from that of a whole job, which speaks of opening a connection to
        // the port.
        QTest::newRow("absent port") << true << "LPT9" << QStringList{"Problemas ao abrir a porta LPT9 da impressora !"};
    }
    void print_file_problems()
    {
        QFETCH(bool, exists);
        QFETCH(QString, porta);
        QFETCH(QStringList, messages);
        QTemporaryDir folder;
        const QString file = folder.filePath("etiqueta_2");
        if (exists)
            test::writeFile(file, "^XA\r\n^XZ\r\n");
        TGeraEtiquetaTesteira job(request());
        QVERIFY(job.EnviarArquivoImpressora(file, porta));
        QCOMPARE(m_operator->texts(), messages);
        QCOMPARE(m_queue->jobs(), 0);
    }

    // Jobs that write to ports wait for each other; a spooled job does not wait.
    void jobs_wait_for_the_port_lock_data()
    {
        QTest::addColumn<bool>("spooled");
        QTest::newRow("port job waits") << false;
        QTest::newRow("spooled job does not") << true;
    }
    void jobs_wait_for_the_port_lock()
    {
        QFETCH(bool, spooled);
        TEtiqueta e = request();
        e.usaSpoolImpressora = spooled;
        // The test takes the lock before the job exists, so a job that needs it cannot get in
        // first.
        labels::labelJobLock().lock();
        QPointer<TGeraEtiquetaTesteira> job = TGeraEtiquetaTesteira::CriarEtq(e);
        if (spooled) {
            // The spooled job has to finish while the test still holds the lock.
            QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 30000);
            QCOMPARE(m_queue->jobs(), 1);
        } else {
            // Half a second gives a job that ignored the lock time to print and be noticed.
            QTest::qWait(500);
            QCOMPARE(m_queue->jobs(), 0);
            QVERIFY(!job.isNull() && !job->processoTerminado());
        }
        // Releasing the lock lets the port job go on; the spooled one has already ended, so both
        // cases finish with a single print job.
        labels::labelJobLock().unlock();
        QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 30000);
        QCOMPARE(m_queue->jobs(), 1);
    }
};

KORVA_TEST(LabelGeneratorTest)
#include "label_generator_test.moc"
