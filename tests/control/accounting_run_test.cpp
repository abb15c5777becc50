/*
 * Exercises the accounting inconsistency run from the error text that starts it to the rows
 * recorded, shown, printed and cleared again. One host session serves the whole class: it is
 * opened and made known to the library before the first test, and dropped after the library has
 * ended. Some tests go through the application's error handler and the modal form, others call
 * Executar with a callback that is handed the form. The pending postings are put back after each
 * test, so a test may add or resolve them without disturbing the next.
 */
#include "control/tf_processar_contabilizacao_inconsistencia.h"
#include "db/databases.h"
#include "db/query.h"
#include "host/library.h"
#include "host_harness.h"
#include "scripted_operator.h"
#include "services/exception_handler.h"
#include "test_registry.h"

#include <QLabel>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

using namespace korva;
using control::TF_ProcessarContabilizacaoInconsistencia;

// The accounting inconsistency run as the library's error handler starts it.
class AccountingRunTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::HostSession> m_session;

    // Counts the rows a run has recorded; the tests expect 1 while a form is up and 0 once the run
    // is over, however it ended.
    static int recordedRows()
    {
        return db::Query(QStringLiteral("SELECT count(*) FROM korva_fis.inconsistencia_contabilizacao")).scalar().toInt();
    }
    static QString gridText(const TF_ProcessarContabilizacaoInconsistencia& form, int row, int column)
    {
        return form.cxGrid1->model()->index(row, column).data().toString();
    }

    // The PDF read back by poppler's pdftotext, as a person's viewer would show its text.
    static QString pdfToText(const QString& pdf)
    {
        QProcess pdftotext;
        // The final "-" sends the text to standard output, and UTF-8 keeps the accented letters
        // the tests look for.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // A tool that can't be started or takes over 30 seconds gives an empty text, which then
        // fails the caller's checks on its content.
        if (!pdftotext.waitForFinished(30000))
            return {};
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<test::HostSession>();
        host::DBSync(m_session->backendPid());
    }
    void cleanupTestCase()
    {
        // The library is ended while its session still exists; only then is the session released.
        host::LibExit();
        m_session.reset();
    }
    void cleanup()
    {
        // Qt Test calls this after each test, failed ones included. Rows a test adds must have a
        // document starting with "T" to be deleted here; the others only get resolvida set back to
        // 0.
        m_session->admin(QStringLiteral("DELETE FROM korva_fis.contabilizacao_pendente WHERE documento LIKE 'T%'"));
        m_session->admin(QStringLiteral("UPDATE korva_fis.contabilizacao_pendente SET resolvida = 0"));
    }

    // The marker is matched by case: "CTB_ONLINE" anywhere in the text starts the run, while
    // "ctb_online" is treated like any other error.
    void errors_reach_the_run_only_with_the_marker_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("run");
        QTest::newRow("posting failed") << "ORA-20001: CTB_ONLINE falha na conta 4" << true;
        QTest::newRow("marker in lower case") << "ORA-20001: ctb_online falha" << false;
        QTest::newRow("other error") << "ERROR: duplicate key value violates unique constraint" << false;
    }
    void errors_reach_the_run_only_with_the_marker()
    {
        QFETCH(QString, message);
        QFETCH(bool, run);
        test::ScriptedOperator scripted;
        int shown = 0;
        int rowsShown = 0;
        QString total;
        // The handler is set only for rows that expect the form, and before the error is raised,
        // because the form is modal and must be closed from within its own event loop.
        if (run)
            test::whenModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia& form) {
                ++shown;
                rowsShown = form.cxGrid1->model()->rowCount();
                total = form.lblTotal->text();
                test::click(form.B_Sair);
            });
        services::handleApplicationException(nullptr, message);
        // Without the marker exactly one error dialog appears, carrying the message unchanged as
        // its technical text.
        if (!run) {
            // The error dialog instead, and no form.
            QCOMPARE(scripted.messages().size(), 1);
            QCOMPARE(scripted.lastMessage().kind, platform::MessageKind::ErrorDialog);
            QCOMPARE(scripted.lastMessage().technicalText, message);
            QVERIFY(!qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(QApplication::activeModalWidget()));
            return;
        }
        QCOMPARE(shown, 1);
        QCOMPARE(rowsShown, 1);
        QCOMPARE(total, QStringLiteral("Total:1"));
        QVERIFY(scripted.messages().isEmpty());
        // The recorded rows are gone as soon as the form has been closed and the handler has
        // returned.
        QCOMPARE(recordedRows(), 0);
    }

    void a_lost_session_shows_the_posting_error_with_the_loss()
    {
        test::ScriptedOperator scripted;
        // Ending the session first makes the run itself fail, so the handler has two errors to
        // tell: the posting's and the lost session's.
        m_session->terminateSession();
        const QString message = QStringLiteral("ORA-20001: CTB_ONLINE falha no lote 9");
        services::handleApplicationException(nullptr, message);
        QCOMPARE(scripted.messages().size(), 1);
        QCOMPARE(scripted.lastMessage().kind, platform::MessageKind::ErrorDialog);
        // The posting's error comes first and whole, and the longer text shows that something was
        // added after it.
        QVERIFY(scripted.lastMessage().technicalText.startsWith(message));
        QVERIFY(scripted.lastMessage().technicalText.size() > message.size()); // the run's failure beside it
        // The session is opened again on the next use and the run works.
        int shown = 0;
        TF_ProcessarContabilizacaoInconsistencia::Executar(message, [&](TF_ProcessarContabilizacaoInconsistencia&) { ++shown; });
        QCOMPARE(shown, 1);
        QCOMPARE(recordedRows(), 0);
    }

    void no_inconsistency_shows_no_form()
    {
        // Resolving every pending posting leaves the run nothing to show, so the callback must not
        // be called even though the marker is there. cleanup() opens the postings again.
        m_session->admin(QStringLiteral("UPDATE korva_fis.contabilizacao_pendente SET resolvida = 1"));
        int shown = 0;
        TF_ProcessarContabilizacaoInconsistencia::Executar(QStringLiteral("CTB_ONLINE"),
                                                           [&](TF_ProcessarContabilizacaoInconsistencia&) { ++shown; });
        QCOMPARE(shown, 0);
        QCOMPARE(recordedRows(), 0);
    }

    void a_failure_while_showing_still_clears_and_goes_on()
    {
        bool thrown = false;
        try {
            TF_ProcessarContabilizacaoInconsistencia::Executar(
                QStringLiteral("CTB_ONLINE"), [](TF_ProcessarContabilizacaoInconsistencia& form) {
                    // A failed QCOMPARE returns from the lambda only, so the throw is not reached,
                    // thrown stays false and the check after the call fails as well.
                    QCOMPARE(recordedRows(), 1); // recorded while the form is up
                    QCOMPARE(form.inconsistencias().size(), 1);
                    throw std::runtime_error("falha ao exibir");
                });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        // The exception must come through to the caller, and the recorded rows must be cleared on
        // the way out.
        QVERIFY(thrown);
        QCOMPARE(recordedRows(), 0);
    }

    void a_long_description_is_cut_in_the_grid_and_whole_in_the_report()
    {
        // The sentence with its space has 28 characters, so 20 copies less the last space make
        // 559, well over the 250 the grid shows.
        const QString longa = QStringLiteral("Conta contábil inexistente. ").repeated(20).trimmed();
        QVERIFY(longa.size() > 250);
        // Yesterday's date puts this row ahead of the posting already pending, key 99 identifies
        // it in the grid, and document "T1" lets cleanup() delete it.
        m_session->admin(QStringLiteral("INSERT INTO korva_fis.contabilizacao_pendente "
                                        "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                                        "VALUES (1, current_date - 1, 99, 'DES', 'T1', '%1')").arg(longa));
        QString grid;
        QString firstKey;
        QStringList printed;
        QString periodo;
        QString pdfText;
        int pages = 0;
        TF_ProcessarContabilizacaoInconsistencia::Executar(
            QStringLiteral("x CTB_ONLINE y"), [&](TF_ProcessarContabilizacaoInconsistencia& form) {
                firstKey = gridText(form, 0, 2); // yesterday's comes first
                grid = gridText(form, 0, 5);
                // Replacing print catches the report, so it is written to a PDF here. The text is
                // read inside the callback because the temporary folder goes away with dir.
                form.print = [&](const platform::ReportDocument& report) {
                    QTemporaryDir dir;
                    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
                    pages = report.writePdf(pdf);
                    pdfText = pdfToText(pdf);
                };
                form.B_Imprime->click();
                const qreal largura = 190;
                // The bands are built directly as well, since their items hold each text in one
                // piece, while text read back from the PDF may be broken over lines.
                for (const auto& band : {control::accounting_inconsistencies::cabecalho(form.sEmpresaContabil,
                                                                                        form.sPeriodoContabil, largura),
                                         control::accounting_inconsistencies::detalhe(form.inconsistencias().first(),
                                                                                      largura)})
                    for (const auto& item : band.items())
                        printed.append(item.text);
                periodo = form.sPeriodoContabil;
            });
        // The values are compared after the run because a failing check inside the callback would
        // leave only the callback, not the test.
        QCOMPARE(firstKey, QStringLiteral("99"));
        QCOMPARE(grid, longa.left(250));
        QVERIFY(printed.contains(longa));
        QVERIFY(printed.contains(QStringLiteral("Relação Inconsistências Contabilização")));
        QVERIFY(printed.contains(periodo));
        QVERIFY(printed.contains(QStringLiteral("FRIGORÍFICO DEMONSTRAÇÃO LTDA"))); // the current company
        QVERIFY(pages >= 1);
        QVERIFY2(pdfText.contains(QStringLiteral("Relação Inconsistências Contabilização")), qPrintable(pdfText));
        QVERIFY2(pdfText.contains(QStringLiteral("Conta contábil inexistente.")), qPrintable(pdfText));
        // The first 250 characters hold "inexistente" 9 times: 8 full copies take 224 and the next
        // 26 end just after the word. Finding 20 therefore proves the uncut text was printed.
        QVERIFY(pdfText.count(QStringLiteral("inexistente")) >= 20); // the whole description, not the grid's 250
        QCOMPARE(recordedRows(), 0);
    }
};

KORVA_TEST(AccountingRunTest)
#include "accounting_run_test.moc"
