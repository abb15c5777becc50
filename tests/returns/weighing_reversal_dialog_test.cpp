#include "db/query.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "scripted_operator.h"
#include "station/tf_pesagem_desossa_detalhe.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using returns::TF_PesagemDesossaDetalheEstorno;
using station::TF_PesagemDesossaDetalhe;

// The way to the weighing reversal dialog: the list under the host's exec(), the station opened
// for order 1, Alt+F10; the demo's box 00000011 was consumed by order 1's reader weighing.
class WeighingReversalDialogTest : public QObject {
    Q_OBJECT

    static bool inDialog(test::HostHarness& host, const std::function<void(TF_PesagemDesossaDetalheEstorno&)>& scenario)
    {
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'M' WHERE id_linha_producao = 1");
        return host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                test::whenModal<TF_PesagemDesossaDetalheEstorno>([&](TF_PesagemDesossaDetalheEstorno& dialogo) {
                    scenario(dialogo);
                    if (dialogo.isVisible())
                        test::pressKey(&dialogo, Qt::Key_F4);
                });
                test::pressKey(&station, Qt::Key_F10, Qt::AltModifier);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
    }

    static QString caixa11(test::HostHarness& host)
    {
        db::Query q(host.session().connection(),
                    QStringLiteral("SELECT cancelado || ' ' || (SELECT count(*) FROM korva_pec.pesagem_desossa p WHERE "
                                   "p.id_lote_entrada = 11) FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 11"));
        return q.scalar().toString();
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    void a_typed_label_shown_and_reversed_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("depois");
        QTest::newRow("F5: reversed") << int(Qt::Key_F5) << "0 0";
        QTest::newRow("F4: nothing") << int(Qt::Key_F4) << "1 1";
    }
    void a_typed_label_shown_and_reversed()
    {
        QFETCH(int, tecla);
        QFETCH(QString, depois);
        test::ScriptedOperator op;
        test::HostHarness host;
        bool mostrou = false;
        const bool ran = inDialog(host, [&](TF_PesagemDesossaDetalheEstorno& dialogo) {
            QVERIFY(dialogo.chkManual->isChecked());
            QVERIFY(!dialogo.SpeedButton2->isEnabled());
            dialogo.edtEtiqueta->setFocus();
            test::typeText(&dialogo, QStringLiteral("00000011"));
            test::pressKey(&dialogo, Qt::Key_Return);
            QVERIFY(QTest::qWaitFor([&] { return dialogo.SpeedButton2->isEnabled(); }, 5000));
            QCOMPARE(dialogo.Label10->text(), QStringLiteral("00000011"));
            QCOMPARE(dialogo.Label16->text(), QStringLiteral("80.500"));
            QCOMPARE(dialogo.Label4->text(), QStringLiteral("1001 - TRASEIRO BOVINO RESFRIADO"));
            mostrou = true;
            test::pressKey(&dialogo, tecla);
            QVERIFY(QTest::qWaitFor([&] { return !dialogo.isVisible(); }, 5000));
        });
        QVERIFY(ran);
        QVERIFY(mostrou);
        QCOMPARE(caixa11(host), depois);
        QVERIFY2(op.texts().isEmpty(), qPrintable(op.texts().join(u'|')));
    }
};

KORVA_TEST(WeighingReversalDialogTest)
#include "weighing_reversal_dialog_test.moc"
