#include "db/connection_loss.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "scripted_operator.h"
#include "services/tf_mensagem.h"
#include "station/controls.h"
#include "station/station_core.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_registry.h"
#include "weighing_cleanup.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using station::TF_PesagemDesossaDetalhe;

// The operator's way into the station: the list under the host's exec(), an order clicked,
// "I&niciar", the live weight of the scale, "&Sair" back to the list.
class StationFromListTest : public QObject {
    Q_OBJECT

    static QString textOf(QWidget* form, const QString& name)
    {
        auto* label = form->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    void iniciar_opens_the_station_with_the_live_weight_and_sair_returns_to_the_list()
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

        QString net;
        bool backOnList = false;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(2).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                QCOMPARE(station.parentWidget(), &list);
                test::click(station.findChild<QPushButton*>(station::ctl::SpeedButton10)); // reading on
                scale.simulator.apply(QStringLiteral("load 18.250 4"));
                QTest::qWaitFor([&] { return textOf(&station, station::ctl::Label22) == u"14.950"; }, 8000);
                net = textOf(&station, station::ctl::Label22);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            backOnList = list.isVisible() && QApplication::activeModalWidget() == &list;
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QCOMPARE(net, QStringLiteral("14.950"));
        QVERIFY(backOnList);
        // The stable load pressed the automatic confirm, which asks for the product first.
        for (const QString& texto : op.texts())
            QCOMPARE(texto, QStringLiteral("É necessário informar o produto!"));
        QCOMPARE(scale.connected(), 0); // the station let the scale go
    }

    // A message over the station, here the refusal of the scale's own automatic confirm, shown
    // from inside the frame that pressed it: the gross and net displays keep following the scale
    // behind it, and the frames read meanwhile stack no second message on it.
    void the_weights_follow_the_scale_behind_a_message()
    {
        test::HostHarness host;
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        host.session().admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                                            "WHERE id_parametro_balanca_item = 1")
                                 .arg(scale.server.serverPort()));
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1");

        QString texto, bruto, liquido;
        int mensagens = 0;
        QTimer janelas; // the most message windows up at once; a second one is closed at once
        QObject::connect(&janelas, &QTimer::timeout, [&] {
            QList<QWidget*> abertas;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<services::TF_Mensagem*>(w) && w->isVisible())
                    abertas << w;
            mensagens = std::max(mensagens, int(abertas.size()));
            if (abertas.size() > 1)
                abertas.constLast()->hide();
        });
        janelas.start(10);
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(2).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                test::whenModal<services::TF_Mensagem>([&](services::TF_Mensagem& mensagem) {
                    texto = mensagem.lblPnlMsg->text();
                    scale.simulator.apply(QStringLiteral("load 31.400 4"));
                    // Green: a stable, armed frame of the new load, which the scale takes.
                    QTest::qWaitFor([&] {
                        return textOf(&station, station::ctl::Label8) == u"31.400"
                               && station.core().view().colour(station::ctl::Label22) == station::Colour::Green;
                    }, 8000);
                    bruto = textOf(&station, station::ctl::Label8);
                    liquido = textOf(&station, station::ctl::Label22);
                    mensagem.accept();
                });
                test::click(station.findChild<QPushButton*>(station::ctl::SpeedButton10)); // reading on
                scale.simulator.apply(QStringLiteral("load 18.250 4"));
                QTest::qWaitFor([&] { return !texto.isEmpty(); }, 10000);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QCOMPARE(texto, QStringLiteral("É necessário informar o produto!"));
        QCOMPARE(bruto, QStringLiteral("31.400"));
        QCOMPARE(liquido, QStringLiteral("28.100")); // less the demo trolley's 3.3 kg
        QCOMPARE(mensagens, 1);
        janelas.stop();
    }

    // An order of hundreds of weighings: the grid opens on the newest page and reads the next one
    // when the operator goes to its end. No weighing is lost or shown twice across a page's edge,
    // and a weighing recorded meanwhile does not shift the pages. With the session gone the
    // operator is told, the rows read stay and the station goes on.
    void a_long_order_is_read_a_page_at_a_time_as_the_grid_is_scrolled()
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin(test::deleteWeighingsWhere(QStringLiteral("id_ordem_producao = 2")));
        const QString weighings = QStringLiteral(
            "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso) "
            "SELECT nextval('korva_pec.sq_pesagem_desossa'), 2, n, n / 100.0 FROM %1");
        host.session().admin(weighings.arg(QStringLiteral("generate_series(1, 252) n")));
        const int page = station::StationCore::kPesagensPorPagina;

        QList<int> pages;
        QSet<QString> ids;
        QString firstNumber;
        bool stayedOpen = false;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(2).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                QAbstractItemModel* grid = station.grid()->model();
                firstNumber = grid->index(0, 2).data().toString();
                pages << grid->rowCount();
                host.session().admin(weighings.arg(QStringLiteral("(VALUES (253)) v(n)")));
                for (int i = 0; i < 3; ++i) {
                    station.grid()->setFocus();
                    test::pressKey(&station, Qt::Key_End, Qt::ControlModifier);
                    pages << grid->rowCount();
                }
                for (const auto& pesagem : station.core().pesagens())
                    ids << pesagem.value(QStringLiteral("ID_PESAGEM_DESOSSA")).toString();

                host.session().admin(weighings.arg(QStringLiteral("generate_series(254, 400) n")));
                station.core().abrirPesagens();
                station.grid()->setFocus();
                test::pressKey(&station, Qt::Key_End, Qt::ControlModifier);
                QCOMPARE(grid->rowCount(), 2 * page);
                op.clear();
                host.session().terminateSession();
                test::pressKey(&station, Qt::Key_End, Qt::ControlModifier);
                QVERIFY2(op.texts().contains(QString::fromUtf8(db::kConnectionLostMessage)), qPrintable(op.texts().join(u'|')));
                QCOMPARE(grid->rowCount(), 2 * page);
                stayedOpen = station.isVisible() && QApplication::activeModalWidget() == &station;
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QCOMPARE(firstNumber, QStringLiteral("0252"));
        QCOMPARE(pages, (QList<int>{page, 2 * page, 252, 252}));
        QCOMPARE(ids.size(), 252);
        QVERIFY(stayedOpen);
    }
};

KORVA_TEST(StationFromListTest)
#include "station_from_list_test.moc"
