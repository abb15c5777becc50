/*
 * Drives the return screen the way an operator reaches it: list, station, return screen, each
 * modal opened from the one before. A handler for the next window is set up before the click that
 * opens it, so the scenarios nest inwards and the windows close outwards. One test ends the
 * database session before an action and checks that the screen reports it and carries on; the
 * other checks that the scale connection passes to the return screen and back. Results leave
 * through captured variables, because a failed check returns only from its own lambda.
 */
#include "db/connection_loss.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "returns/tf_pesagem_desossa_retorno.h"
#include "returns/tf_pesagem_desossa_retorno_estorno.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <functional>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using returns::TF_PesagemDesossaRetorno;
using station::TF_PesagemDesossaDetalhe;

// The way to the return screen: the list under the host's exec(), the station opened for an
// order, "&Retornar Matéria-Prima"; the station's scale goes to the return screen and back.
class ReturnFromStationTest : public QObject {
    Q_OBJECT

    static void prepareScale(test::HostHarness& host, const test::TcpScale& scale)
    {
        host.session().admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                                            "WHERE id_parametro_balanca_item = 1")
                                 .arg(scale.server.serverPort()));
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1");
    }

    // Opens the return screen from the station of order 1 and runs `scenario` in it.
    static bool inReturnScreen(test::HostHarness& host, const std::function<void(TF_PesagemDesossaRetorno&)>& scenario)
    {
        // Gives back the value of runModalList, which says nothing about how far `scenario` got;
        // callers keep a flag of their own, set at its end.
        return host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            // The detail button further down is given no order, so the row of order 1 has to be
            // clicked first.
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                test::whenModal<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& retorno) {
                    scenario(retorno);
                    // A scenario may have closed the screen already, or returned early on a failed
                    // check with it still open. An open one is left here, so that the station gets
                    // control back.
                    if (retorno.isVisible())
                        test::click(retorno.B_Sair);
                });
                test::click(station.findChild<QPushButton*>(station::ctl::btnRetornarMateriaPrima));
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    // Qt Test calls this first and then runs the function without `_data` once for each row, here
    // five times, with a new operator, host and scale each time.
    void every_action_tells_a_lost_session_and_the_screen_goes_on_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : {"open weighing", "product", "label", "confirm", "reversal"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void every_action_tells_a_lost_session_and_the_screen_goes_on()
    {
        QFETCH(QString, action);
        test::ScriptedOperator op;
        test::HostHarness host;
        test::TcpScale scale;
        prepareScale(host, scale);
        // Set as the last step of the scenario. A check that fails earlier returns from the lambda
        // and leaves this false, so a run that stopped halfway cannot pass.
        bool acted = false;
        const bool ran = inReturnScreen(host, [&](TF_PesagemDesossaRetorno& retorno) {
            // Product, label and confirm need an open weighing, so F1 comes while the session
            // still lives. For "open weighing" F1 is itself the action under test, and the
            // reversal starts from a closed weighing.
            if (action != QLatin1String("open weighing") && action != QLatin1String("reversal"))
                test::pressKey(&retorno, Qt::Key_F1);
            if (action == QLatin1String("confirm")) {
                retorno.edtManualID->setFocus();
                test::typeText(&retorno, QStringLiteral("00000011"));
                test::pressKey(&retorno, Qt::Key_Return);
                // The empty scale must read 0.000 before the load of 3.5 goes on. Once confirm is
                // enabled, F5 is the only step left to make after the session has ended.
                QVERIFY(QTest::qWaitFor([&] { return retorno.lblPesoBruto->text() == u"0.000"; }, 5000));
                scale.simulator.apply(QStringLiteral("load 3.5"));
                QVERIFY(QTest::qWaitFor([&] { return retorno.btnConfirma->isEnabled(); }, 5000));
            }
            op.clear();
            host.session().terminateSession();
            if (action == QLatin1String("open weighing")) {
                test::pressKey(&retorno, Qt::Key_F1);
            } else if (action == QLatin1String("product")) {
                retorno.edtProduto->setFocus();
                // An open weighing of order 1 has already put 1001 in the field, so the text is
                // selected for the typed 1002 to replace it and not be added to it.
                retorno.edtProduto->selectAll();
                test::typeText(&retorno, QStringLiteral("1002"));
                test::pressKey(&retorno, Qt::Key_Return);
            } else if (action == QLatin1String("label")) {
                retorno.edtManualID->setFocus();
                test::typeText(&retorno, QStringLiteral("00000011"));
                test::pressKey(&retorno, Qt::Key_Return);
            } else if (action == QLatin1String("confirm")) {
                test::pressKey(&retorno, Qt::Key_F5);
            } else {
                // The handler is set before Ctrl+F2, because that key press does not come back
                // while the dialog is open. The dialog is left with F4 and not F5, so nothing is
                // reversed.
                test::whenModal<returns::TF_PesagemDesossaRetornoEstorno>(
                    [](returns::TF_PesagemDesossaRetornoEstorno& dialog) { test::pressKey(&dialog, Qt::Key_F4); });
                test::pressKey(&retorno, Qt::Key_F2, Qt::ControlModifier);
            }
            QVERIFY2(op.texts().join(u'|').contains(QString::fromUtf8(db::kConnectionLostMessage)),
                     qPrintable(op.texts().join(u'|')));
            QVERIFY(retorno.isVisible());
            // The next action works on the session opened again.
            op.clear();
            retorno.abreRetornos();
            // A listed return takes a query that worked; an empty grid would not tell a session
            // opened again from a load that failed.
            QVERIFY(retorno.grdRetornos->model()->rowCount() >= 1);
            acted = true;
        });
        QVERIFY(ran);
        QVERIFY(acted);
    }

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

        // This text makes the final isEmpty() check fail if the station's handler stops before the
        // return screen has closed.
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
                    // The result of the wait is not checked here: the count is stored either way
                    // and compared after the windows have closed.
                    QTest::qWaitFor([&] { return scale.connected() == 1; }, 5000);
                    scalesWhileReturning = scale.connected(); // the station's connection went, the screen's came
                    test::click(retorno.B_Sair);
                });
                test::click(retornar);
                textsAfterReturn = op.texts();
                test::click(station.findChild<QPushButton*>(station::ctl::SpeedButton10)); // reading on
                // A load of 20.000 must show as a net of 16.700, which is 3.300 less. The wait
                // below only gives the reading time to arrive; the comparison after the run
                // decides.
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
