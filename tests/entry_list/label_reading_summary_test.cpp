/*
 * Feeds lists of read labels to the weighing form and checks what the summary window attached to
 * it shows. The tests share one test database, bound as Data_Base before the first of them and
 * released after the last. Both build the same chain: an entry list with order 1 selected, a
 * context over that list, the form over the context and the summary over the form. The locals are
 * declared in that order so that they are destroyed in reverse, the summary before the form it was
 * built on.
 */
#include "db/databases.h"
#include "db/query.h"
#include "entry_list/label_reading_summary.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "returns/tf_pesagem_desossa_leitura_etiqueta.h"
#include "scripted_operator.h"
#include "station/destination_checks.h"
#include "station/label_reading.h"
#include "station/station_core.h"
#include "station/station_operations.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "test_database.h"
#include "test_registry.h"

#include <QLabel>
#include <QtTest>

using namespace korva;

namespace {

// Labels are numbered from 1 and the number goes into the barcode unpadded: label 2 gives
// R0000000000002A1, and from 10 on the code would be one character longer.
QList<station::Row> etiquetas(int quantas)
{
    QList<station::Row> lidas;
    for (int i = 1; i <= quantas; ++i) {
        station::Row lida;
        lida.insert(QStringLiteral("ID_ETIQUETA"), i);
        lida.insert(QStringLiteral("CODBAR_ETIQUETA"), QStringLiteral("R000000000000%1A1").arg(i));
        lidas << lida;
    }
    return lidas;
}

} // namespace

// "Etiquetas Lidas" over the station while a hook's labels are read: it follows the station's list
// of labels, goes with the weighing, and a cancel drops the list at the next label.
class LabelReadingSummaryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::TestDatabase>();
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("summary-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    }
    void cleanupTestCase()
    {
        // The binding and the connection are given up before the test database they belong to.
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("summary-main"));
        m_database.reset();
    }

    void follows_the_labels_read_and_goes_with_the_weighing()
    {
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        entry_list::ResumoLeituraEtiquetas resumo(form);

        form.mostrarResumoLeitura(etiquetas(1), 3);
        // The call passes the whole list read so far, not just the new label, so the summary ends
        // with two entries and not three.
        form.mostrarResumoLeitura(etiquetas(2), 3);
        QVERIFY(resumo.formulario());
        QVERIFY(resumo.formulario()->isVisible());
        QCOMPARE(resumo.formulario()->qEtq().size(), 2);
        // Two labels are read of the three announced, which leaves 3 - 2 = 1; both counters are
        // padded to three digits.
        QCOMPARE(resumo.formulario()->lblLidas->text(), QStringLiteral("002"));
        QCOMPARE(resumo.formulario()->lblRestantes->text(), QStringLiteral("001"));
        QCOMPARE(resumo.formulario()->qEtq().at(1).CODBAR_ETIQUETA, QStringLiteral("R0000000000002A1"));

        // Set by hand so that the last check can tell whether hiding the summary clears it.
        form.core().resumoLeituraAberto = true;
        form.esconderResumoLeitura(); // the weighing frees it
        QVERIFY(!resumo.formulario());
        QVERIFY(!form.core().resumoLeituraAberto);
    }

    void cancel_drops_the_labels_at_the_next_one()
    {
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        entry_list::ResumoLeituraEtiquetas resumo(form);
        form.mostrarResumoLeitura(etiquetas(1), 2);
        QVERIFY(resumo.formulario());
        // Emits the signal by its name, which stands for the operator's cancel without clicking a
        // button.
        QMetaObject::invokeMethod(resumo.formulario(), "rejected");
        QVERIFY(form.operations()->leitura().resumoLeituraCancelado);
    }
};

KORVA_TEST(LabelReadingSummaryTest)
#include "label_reading_summary_test.moc"
