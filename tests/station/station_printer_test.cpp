/*
 * Opens two modal dialogs from the weighing form by clicking its buttons, and checks what they
 * take from the station and what they leave behind. Both tests put a fresh entry list on order 2
 * and build the form over it. Since the click does not come back until the dialog closes, a
 * zero-delay timer is queued first; its lambda plays the operator inside the dialog's event loop
 * and stores what it sees in locals, which are compared after the click. The database and the
 * temporary working folder are shared, set up once and undone at the end.
 */
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "db/query.h"
#include "labels/tf_impressao_etiqueta_interna_grf.h"
#include "labels/tf_pesagem_quarteio_impressora.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/station_core.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace korva;

// "&Impressora" on the station: the label printer's port chosen by the operator is the one the
// station prints its labels on until it closes.
class StationPrinterTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;
    QTemporaryDir m_folder; // the dialog keeps its choice in the working folder
    QString m_previousFolder;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("station-printer"));
    }
    void cleanupTestCase()
    {
        m_database.reset();
        // Leaves the temporary folder before m_folder is destroyed with the test object:
        // QTemporaryDir deletes its directory then, and some platforms refuse to delete the
        // current one.
        QDir::setCurrent(m_previousFolder);
    }

    void the_chosen_port_is_the_station_s_label_printer()
    {
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(2));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        form.core().state().portaImpressora = QStringLiteral("LPT1");

        QString shown;
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY(qobject_cast<labels::TF_PesagemQuarteioImpressora*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<labels::TF_PesagemQuarteioImpressora*>(QApplication::activeModalWidget());
            shown = dialog->ComboBox1->currentText();
            // The blanks around the port are deliberate. The station's state is expected without
            // them, so the text has to be trimmed on its way from the combo box.
            dialog->ComboBox1->setEditText(QStringLiteral(" tcp://127.0.0.1:9100 "));
            dialog->close();
        });
        form.findChild<QPushButton*>(station::ctl::B_Impressora)->click();

        QCOMPARE(shown, QStringLiteral("LPT1")); // the dialog starts from the station's choice
        QCOMPARE(form.core().state().portaImpressora, QStringLiteral("tcp://127.0.0.1:9100"));
    }

    void carregar_grf_offers_the_layouts_the_station_prints()
    {
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(2));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        form.core().state().FpLayout = 1;

        QString chave99;
        // Tells a dialog that did not appear from one that appeared with the wrong rows in the
        // table.
        bool mostrado = false;
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY(qobject_cast<labels::TF_ImpressaoEtiquetaInternaGRF*>(QApplication::activeModalWidget()));
            mostrado = true;
            // Read while the dialog is still open. Ordering inside the aggregate makes the text
            // 1,2 whatever order the table returns its rows in.
            db::Query lista(QStringLiteral("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korva.clausula_in "
                                           "WHERE chave = 99"));
            chave99 = lista.scalar().toString();
            QApplication::activeModalWidget()->close();
        });
        form.findChild<QPushButton*>(station::ctl::B_CarregarGRF)->click();

        QVERIFY(mostrado);
        QCOMPARE(chave99, QStringLiteral("1,2")); // the destination's layout and the line's
    }
};

KORVA_TEST(StationPrinterTest)
#include "station_printer_test.moc"
