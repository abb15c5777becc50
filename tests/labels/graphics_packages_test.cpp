/*
 * Tests how graphics packages are chosen, sent and logged, and how two dialogs remember a printer
 * port. Layouts 801 and 802 are tied once to packages 3 and 5; init then lists both layouts as in
 * use, empties the log and gives the test a scripted operator, a fake print queue and an empty
 * current folder. The folder matters because PORT.INI is read and written there by its bare name.
 * Results are read from the queue, the operator's messages and the log table.
 */
#include "labels/pacotes_grf.h"
#include "labels/printer_port.h"
#include "labels/tf_impressao_etiqueta_interna_grf.h"
#include "labels/tf_pesagem_quarteio_impressora.h"
#include "labels/tf_porta_impressao.h"
#include "labels_fixture.h"
#include "printer_fakes.h"
#include "scripted_operator.h"
#include "services/server_utilities.h"
#include "test_registry.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using labels::TF_ImpressaoEtiquetaInternaGRF;

namespace {

QVariant adminScalar(const QString& sql) { return db::Query(test::LabelsDatabase::admin(), sql).scalar(); }

// init empties the log, so this counts only what the running test has sent.
int logged() { return adminScalar(QStringLiteral("SELECT count(*) FROM korva_pcp.arquivos_grf_impressao")).toInt(); }

// Runs the steps once the modal dialog is up, then returns what ShowModal returned.
template <typename Dialog>
void showModal(Dialog& dialog, const std::function<void()>& steps)
{
    // ShowModal blocks, so the steps are queued first and run from the dialog's own event loop.
    // With the dialog as context, the call is dropped if the dialog is destroyed before it fires.
    QTimer::singleShot(0, &dialog, [&] {
        QTRY_VERIFY(dialog.isVisible());
        steps();
        // The steps may already have closed the dialog; if not, closing it here lets ShowModal
        // return.
        if (dialog.isVisible())
            dialog.close();
    });
    dialog.ShowModal();
}

// Column 0 holds the check box and column 1 the package id; the ids come back as text in row
// order.
QStringList checked(const QTableWidget* grid)
{
    QStringList ids;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->checkState() == Qt::Checked)
            ids << grid->item(row, 1)->text();
    return ids;
}

} // namespace

// Graphics packages: the ones the station's layouts need come chosen; each file sent is logged;
// the ports of the sender and of the station's printer dialog are remembered apart.
class GraphicsPackagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;
    std::unique_ptr<test::ScriptedOperator> m_operator;
    std::unique_ptr<test::FakePrintQueue> m_queue;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The current directory belongs to the whole process, so the old one is kept here for cleanup
    // to restore.
    QString m_previousFolder;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<test::LabelsDatabase>();
        const QSqlDatabase admin = test::LabelsDatabase::admin();
        // Package 1 comes with the demo data; these five bring the list to the six that a later
        // test expects.
        db::Query(admin, QStringLiteral("INSERT INTO korva_pcp.pacote_grf (id_pacote_grf, descricao) "
                                        "SELECT n, 'Pacote ' || n FROM generate_series(2, 6) AS n"))
            .exec();
        // Package 3 has two files and package 5 has one. The spaces around A.GRF are deliberate:
        // the log is expected to hold the trimmed name.
        db::Query(admin, QStringLiteral("INSERT INTO korva_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, "
                                        "arquivo) VALUES (30, 3, ' A.GRF ', '~DGR:A.GRF,2,1,FF'), "
                                        "(31, 3, 'B.GRF', '~DGR:B.GRF,2,1,00'), (50, 5, 'C.GRF', '~DGR:C.GRF,2,1,0F')"))
            .exec();
        // Only the links from these layouts to packages matter here, so a trivial statement and no
        // records are enough.
        test::storeLayout(801, QStringLiteral("SELECT 1"), {});
        test::storeLayout(802, QStringLiteral("SELECT 1"), {});
        db::Query(admin, QStringLiteral("INSERT INTO korva_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) "
                                        "VALUES (801, 3), (802, 5)"))
            .exec();
    }
    void cleanupTestCase() { m_database.reset(); }
    void init()
    {
        m_operator = std::make_unique<test::ScriptedOperator>();
        m_queue = std::make_unique<test::FakePrintQueue>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_folder->path());
        // The list is emptied before it is filled, so entries from an earlier test cannot add to
        // the layouts in use.
        services::ExcluiClausulaIn(99);
        services::InsereClausulaIn(99, 801.0);
        services::InsereClausulaIn(99, 802.0);
        test::LabelsDatabase::exec(QStringLiteral("DELETE FROM korva_pcp.arquivos_grf_impressao"));
    }
    void cleanup()
    {
        // Leave the temporary folder before removing it: Windows refuses to delete a process's
        // current directory.
        QDir::setCurrent(m_previousFolder);
        m_folder.reset();
        m_queue.reset();
        m_operator.reset();
    }

    void sender_port_file()
    {
        // The port stands on the same line as the [PORTA] marker, not under it as a key with a
        // value.
        test::writeFile(QStringLiteral("PORT.INI"), "[PORTA] LPT2");
        QCOMPARE(labels::lerPortaImpressao().value_or(QStringLiteral("<none>")), QStringLiteral("LPT2"));
        labels::gravarPortaImpressao(QStringLiteral("COM3"));
        QCOMPARE(test::fileBytes(QStringLiteral("PORT.INI")), QByteArray("[PORTA] COM3"));
        QFile::remove(QStringLiteral("PORT.INI"));
        // A missing file gives an empty optional, which callers can tell apart from a port with no
        // text.
        QVERIFY(!labels::lerPortaImpressao().has_value());
    }

    void packages_of_the_layouts_in_use_come_chosen()
    {
        QList<double> chosen;
        QList<double> all;
        for (const labels::PacoteGrf& pacote : labels::pacotesGrf()) {
            all << pacote.id;
            if (pacote.selecionado)
                chosen << pacote.id;
        }
        QCOMPARE(all, (QList<double>{1, 2, 3, 4, 5, 6}));
        // Package 3 is chosen through layout 801 and package 5 through layout 802; the other four
        // are listed but not chosen.
        QCOMPARE(chosen, (QList<double>{3, 5}));
    }

    void every_file_is_sent_and_logged()
    {
        // The result counts files, not packages: two from package 3 and one from package 5, each a
        // print job of its own.
        QCOMPARE(labels::enviarPacotesGrf({3, 5}, QStringLiteral("TSPRN")), 3);
        QCOMPARE(m_queue->jobs(), 3);
        QCOMPARE(m_queue->printed(0), QByteArray("~DGR:A.GRF,2,1,FF\r\n"));
        QCOMPARE(m_queue->printed(2), QByteArray("~DGR:C.GRF,2,1,0F\r\n"));
        // Each log row keeps the file name, the package description, the port and the user. The
        // ORDER BY inside string_agg fixes the order of the joined text.
        QCOMPARE(adminScalar(QStringLiteral("SELECT string_agg(nome_arquivo || '/' || descricao_pacote || '/' || "
                                            "porta_impressao || '/' || usuario_impressao, ',' ORDER BY id_arquivos_grf) "
                                            "FROM korva_pcp.arquivos_grf_impressao"))
                     .toString(),
                 QStringLiteral("A.GRF/Pacote 3/TSPRN/operador,B.GRF/Pacote 3/TSPRN/operador,C.GRF/Pacote 5/TSPRN/operador"));
    }

    void sending_to_prn_reaches_no_printer_but_is_logged()
    {
        QCOMPARE(labels::enviarPacotesGrf({5}, QStringLiteral("PRN")), 1);
        // For PRN the send neither writes this file nor queues a job, yet both the result and the
        // log count the file as sent.
        QVERIFY(!QFile::exists(QStringLiteral("etiqueta.txt")));
        QCOMPARE(m_queue->jobs(), 0);
        QCOMPARE(logged(), 1);
    }

    void port_that_cannot_be_written_stops_the_send()
    {
        QVERIFY_THROWS_EXCEPTION(labels::PrinterError, labels::enviarPacotesGrf({3}, QStringLiteral("LPT9")));
        // The exception comes before any log row is written, so the log does not list a file the
        // port refused.
        QCOMPARE(logged(), 0);
    }

    void sender_dialog_sends_the_chosen_packages()
    {
        labels::gravarPortaImpressao(QStringLiteral("TSPRN"));
        // The answer is queued before the dialog opens, because the question appears during the
        // click on B_Enviar.
        m_operator->answerNext(platform::Answer::Yes);
        TF_ImpressaoEtiquetaInternaGRF dialog;
        QStringList shown;
        showModal(dialog, [&] {
            shown = checked(dialog.cxGridPacotes);
            QCOMPARE(dialog.cxGridLayouts->rowCount(), 2);
            // Inverting twice brings back the first selection, so packages 3 and 5 are still sent
            // and three files are logged.
            dialog.btnInverterSelecao->click();
            dialog.btnInverterSelecao->click();
            dialog.B_Enviar->click();
        });
        QCOMPARE(shown, (QStringList{"3", "5"}));
        QCOMPARE(m_operator->texts(), (QStringList{"Deseja enviar os arquivos selecionados para a impressora ?",
                                                   "Registros Enviados com Sucesso!"}));
        QCOMPARE(logged(), 3);
        QVERIFY(!dialog.isVisible());
    }

    void sender_dialog_refusals_data()
    {
        QTest::addColumn<bool>("portChosen");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("message");
        // Packages 3 and 5 still come chosen in this row; only the port is missing, because init
        // starts with no PORT.INI.
        QTest::newRow("no port chosen") << false << "" << "A porta de impressão não foi selecionada!";
        QTest::newRow("nothing chosen") << true << "btnDesmarcarTodos" << "É Necessário selecionar ao menos um arquivo!";
    }
    void sender_dialog_refusals()
    {
        QFETCH(bool, portChosen);
        QFETCH(QString, selection);
        QFETCH(QString, message);
        if (portChosen)
            labels::gravarPortaImpressao(QStringLiteral("TSPRN"));
        // A Yes is ready in case the question is asked, so that only the refusal itself can stop
        // the send.
        m_operator->answerNext(platform::Answer::Yes);
        TF_ImpressaoEtiquetaInternaGRF dialog;
        showModal(dialog, [&] {
            // The data row gives the button's object name, so renaming btnDesmarcarTodos in the
            // dialog would break this lookup.
            if (!selection.isEmpty())
                dialog.findChild<QPushButton*>(selection)->click();
            dialog.B_Enviar->click();
            QVERIFY(dialog.isVisible());
        });
        QCOMPARE(m_operator->lastMessage().text, message);
        QCOMPARE(logged(), 0);
        QCOMPARE(m_queue->jobs(), 0);
    }

    void port_dialog_shows_and_keeps_the_port()
    {
        test::writeFile(QStringLiteral("PORT.INI"), "[PORTA] LPT2");
        labels::TF_PortaImpressao dialog;
        QString shown;
        showModal(dialog, [&] {
            shown = dialog.ComboBox1->currentText();
            // An empty port is refused and the dialog stays open; the second click, with COM4, is
            // accepted. That is why exactly one message is expected.
            dialog.ComboBox1->setEditText(QString());
            dialog.b_OK->click();
            QVERIFY(dialog.isVisible());
            dialog.ComboBox1->setCurrentText(QStringLiteral("COM4"));
            dialog.b_OK->click();
        });
        QCOMPARE(shown, QStringLiteral("LPT2"));
        QCOMPARE(m_operator->texts(), QStringList{"A porta de impressão não foi selecionada!"});
        QCOMPARE(test::fileBytes(QStringLiteral("PORT.INI")), QByteArray("[PORTA] COM4"));
    }

    void station_printer_choice_is_remembered_apart()
    {
        labels::gravarPortaImpressao(QStringLiteral("LPT2"));
        {
            labels::TF_PesagemQuarteioImpressora dialog;
            // PORT.INI already says LPT2, so starting with PRN shows that this dialog does not
            // take its port from that file.
            QCOMPARE(dialog.porta(), QStringLiteral("PRN"));
            // No button is clicked: closing the dialog is enough to keep the port, and the spaces
            // around it are trimmed.
            showModal(dialog, [&] { dialog.ComboBox1->setEditText(QStringLiteral(" tcp://127.0.0.1:9100 ")); });
        }
        // The first dialog is destroyed by now, so the port seen here must have been stored
        // outside the object.
        labels::TF_PesagemQuarteioImpressora again;
        QCOMPARE(again.porta(), QStringLiteral("tcp://127.0.0.1:9100"));
        QCOMPARE(labels::lerPortaImpressao().value_or(QString()), QStringLiteral("LPT2"));
    }
};

KORVA_TEST(GraphicsPackagesTest)
#include "graphics_packages_test.moc"
