#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "returns/tf_pesagem_desossa_retorno.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using returns::TF_PesagemDesossaRetorno;
using station::TF_PesagemDesossaDetalhe;

// The way to the return screen: the list under the host's exec(), the station opened for an
// order, "&Retornar Matéria-Prima"; the station's scale goes to the return screen and back.
class ReturnFromStationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    void the_station_hands_its_scale_to_the_return_screen_and_takes_it_back()
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        host.session().admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                                            "WHERE id_parametro_balanca_item = 1")
                                 .arg(scale.server.serverPort()));
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1");

        QStringList textsAfterReturn{QStringLiteral("not reached")};
        QString produto;
        int scalesWhileReturning = -1;
        QString liveNetAfter;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                QVERIFY(QTest::qWaitFor([&] { return scale.connected() == 1; }, 5000));
                auto* retornar = station.findChild<QPushButton*>(station::ctl::btnRetornarMateriaPrima);
                QVERIFY(retornar && retornar->isVisible());
                test::whenModal<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& retorno) {
                    QCOMPARE(retorno.parentWidget(), &station);
                    test::pressKey(&retorno, Qt::Key_F1);
                    produto = retorno.edtProduto->text();
                    QTest::qWaitFor([&] { return scale.connected() == 1; }, 5000);
                    scalesWhileReturning = scale.connected(); // the station's connection went, the screen's came
                    test::click(retorno.B_Sair);
                });
                test::click(retornar);
                textsAfterReturn = op.texts();
                test::click(station.findChild<QPushButton*>(station::ctl::SpeedButton10)); // reading on
                scale.simulator.apply(QStringLiteral("load 20.000 4"));
                QTest::qWaitFor([&] {
                    auto* net = station.findChild<QLabel*>(station::ctl::Label22);
                    return net && net->text() == u"16.700";
                }, 8000);
                liveNetAfter = station.findChild<QLabel*>(station::ctl::Label22)->text();
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QCOMPARE(produto, QStringLiteral("1001"));
        QCOMPARE(scalesWhileReturning, 1);
        QCOMPARE(liveNetAfter, QStringLiteral("16.700")); // the station weighs again after the return screen
        // Handing the scale over and back says nothing to the operator.
        QVERIFY2(textsAfterReturn.isEmpty(), qPrintable(textsAfterReturn.join(u'|')));
    }
};

KORVA_TEST(ReturnFromStationTest)
#include "return_from_station_test.moc"
