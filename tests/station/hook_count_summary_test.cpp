/*
 * Checks that the label summary recounts when the hook count changes while a rack is being read.
 * The test builds the chain from entry list to context, form and summary, shows two labels read
 * out of three pieces, and then moves the spin box. Both the summary's own counter and its three
 * captions (total, read, remaining) must follow without the summary being shown again.
 */
#include "entry_list/label_reading_summary.h"
#include "returns/tf_pesagem_desossa_leitura_etiqueta.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QLabel>
#include <QSpinBox>
#include <QtTest>

using namespace korva;

// "Etiquetas Lidas" while a hook rack's labels are read: the operator changes the hook count on
// the station ("Pese o Produto ou aumente a quantidade de Peças da Gancheira") and the summary
// counts the new number of pieces.
class HookCountSummaryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

    // The test looks only at how many rows there are, so ids simply run from 1 and the barcodes
    // are made up from them.
    static QList<station::Row> etiquetas(int quantas)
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

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("hook-count-summary"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void the_summary_follows_the_hook_count_data()
    {
        QTest::addColumn<int>("pecas");
        QTest::addColumn<QStringList>("mostrado");
        QTest::newRow("more pieces") << 5 << QStringList{"005", "002", "003"};
        QTest::newRow("as many as read") << 2 << QStringList{"002", "002", "000"};
    }
    void the_summary_follows_the_hook_count()
    {
        QFETCH(int, pecas);
        QFETCH(QStringList, mostrado);
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        // Each object from the list down to here is built on an earlier one. Locals are destroyed
        // in reverse order, so keep this sequence.
        entry_list::ResumoLeituraEtiquetas resumo(form);
        auto* spin = form.findChild<QSpinBox*>(station::ctl::SpinGancheira);
        QVERIFY(spin);
        spin->setMaximum(12);
        spin->setValue(3);
        form.mostrarResumoLeitura(etiquetas(2), 3);
        returns::TF_PesagemDesossaLeituraEtiqueta* summary = resumo.formulario();
        QVERIFY(summary);

        // With two labels read, 5 pieces leave 3 to read and 2 pieces leave none. Both differ from
        // the 3 set above, which matters because QSpinBox signals a change only when the value
        // really changes.
        spin->setValue(pecas);

        QCOMPARE(summary->qtd_registros, pecas);
        QCOMPARE((QStringList{summary->lblGancheira->text(), summary->lblLidas->text(), summary->lblRestantes->text()}),
                 mostrado);
    }
};

KORVA_TEST(HookCountSummaryTest)
#include "hook_count_summary_test.moc"
