#include "control/production_stop.h"
#include "control/tf_controle_parada_producao.h"
#include "db/databases.h"
#include "db/query.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;

class ProductionStopTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

    static int openStops()
    {
        return db::Query(QStringLiteral("SELECT count(*) FROM korva_pcp.controle_parada_producao "
                                        "WHERE estacao_trabalho = 'DESOSSA01' AND data_hora_final IS NULL")).scalar().toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::TestDatabase>();
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("stop-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    }
    void cleanupTestCase()
    {
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("stop-main"));
        m_database.reset();
    }

    void idle_interval_data()
    {
        QTest::addColumn<QVariant>("minutes");
        QTest::addColumn<int>("ms");
        QTest::newRow("null") << QVariant() << 30000;
        QTest::newRow("zero") << QVariant(0) << 30000;
        QTest::newRow("five") << QVariant(5) << 300000;
    }
    void idle_interval()
    {
        QFETCH(QVariant, minutes);
        QFETCH(int, ms);
        QCOMPARE(control::production_stop::idleIntervalMs(minutes), ms);
    }

    void stop_button_without_an_active_order_says_so()
    {
        test::ScriptedOperator scripted;
        control::TF_ControleParadaProducao screen;
        int shown = 0;
        screen.showModal = [&](control::TF_ControleParadaProducao&) { ++shown; };
        screen.gerenciarParada(control::TPrograma::EntradaProducao, 2); // nothing weighed on this line here
        screen.setIdTabelaPCP(0);
        screen.ativaParadaProducao();
        QCOMPARE(scripted.texts(), QStringList{QString::fromUtf8("ATENÇÃO! Não existe Ordem de Produção Ativa.")});
        QCOMPARE(shown, 0);
        QCOMPARE(openStops(), 0);
    }

    void a_stop_is_opened_left_open_and_closed_with_its_reason()
    {
        test::ScriptedOperator scripted;
        {
            control::TF_ControleParadaProducao screen;
            screen.showModal = [](control::TF_ControleParadaProducao& s) { s.show(); };
            screen.gerenciarParada(control::TPrograma::EntradaProducao, 1);
            screen.setIdTabelaPCP(4); // weighed by this terminal two days ago
            screen.ativaParadaProducao();
            QCOMPARE(openStops(), 1);
            QCOMPARE(screen.paradaAtual()->idTabelaPcp, 4.0);
            // The application ends here: the stop stays open.
        }
        control::TF_ControleParadaProducao screen;
        screen.showModal = [](control::TF_ControleParadaProducao& s) { s.show(); };
        screen.gerenciarParada(control::TPrograma::EntradaProducao, 1); // shown again at start
        QVERIFY(screen.isVisible());
        QVERIFY(screen.paradaAtual().has_value());

        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        const auto click = [&screen](QWidget* container, int id) {
            auto* panel = container->findChild<QPushButton*>(QStringLiteral("panel_%1").arg(id));
            QVERIFY(panel);
            QTest::mouseClick(panel, Qt::LeftButton);
        };
        click(screen.pnlCategorias, 1);
        click(screen.pnlMotivos, 1);
        click(screen.pnlCategorias, 3); // another category forgets the reason
        QTest::keyClick(&screen, Qt::Key_Escape); // Esc leaves the way "&Voltar" does
        QVERIFY(screen.isVisible());
        QCOMPARE(scripted.texts().last(), QString::fromUtf8("ATENÇÃO! É obrigatório informar o motivo da parada!"));

        click(screen.pnlMotivos, 4);
        QTest::mouseClick(screen.btnVoltar, Qt::LeftButton);
        QVERIFY(!screen.isVisible());
        QCOMPARE(openStops(), 0);
        QCOMPARE(db::Query(QStringLiteral("SELECT id_categoria_parada_motivo FROM korva_pcp.controle_parada_producao "
                                          "WHERE estacao_trabalho = 'DESOSSA01'")).scalar().toInt(), 4);
    }

    void logoff_asks_and_ends_the_host_through_its_seam()
    {
        test::ScriptedOperator scripted;
        control::TF_ControleParadaProducao screen;
        int ended = 0;
        screen.endHost = [&] { ++ended; };
        scripted.answerNext(platform::Answer::No);
        screen.btnLogoffClick();
        scripted.answerNext(platform::Answer::Yes);
        screen.btnLogoffClick();
        QCOMPARE(ended, 1);
        QCOMPARE(scripted.texts().first(), QStringLiteral("Confirma o Logoff da Aplicação?"));
    }

    // A gloved hand feels no button give: the touched panel changes colour at once, the choice is
    // taken meanwhile, and the panel comes back showing the choice.
    void touched_panels_flash_and_return_showing_the_choice()
    {
        test::ScriptedOperator scripted;
        control::TF_ControleParadaProducao screen;
        screen.showModal = [](control::TF_ControleParadaProducao& s) { s.show(); };
        screen.gerenciarParada(control::TPrograma::EntradaProducao, 1);
        screen.setIdTabelaPCP(4);
        screen.ativaParadaProducao();
        QVERIFY(screen.isVisible());
        const auto colour = [](QWidget* panel) { return panel->grab().toImage().pixelColor(4, 4); };
        const auto touch = [&](QWidget* container, int id, double control::TF_ControleParadaProducao::*chosen) {
            auto* panel = container->findChild<QPushButton*>(QStringLiteral("panel_%1").arg(id));
            QVERIFY(panel);
            const QColor resting = colour(panel);
            QTest::mouseClick(panel, Qt::LeftButton);
            const QColor flashed = colour(panel);
            QVERIFY2(flashed != resting && flashed != QColor(Qt::yellow), qPrintable(flashed.name()));
            QCOMPARE(screen.*chosen, double(id));
            QTRY_COMPARE(colour(panel), QColor(Qt::yellow));
        };
        touch(screen.pnlCategorias, 3, &control::TF_ControleParadaProducao::vUltimaCategoriaParadaSelecionada);
        touch(screen.pnlMotivos, 5, &control::TF_ControleParadaProducao::vUltimoMotivoParadaSelecioado);
        QTest::mouseClick(screen.btnVoltar, Qt::LeftButton);
        QVERIFY(!screen.isVisible());
        QVERIFY(scripted.texts().isEmpty());
    }
};

KORVA_TEST(ProductionStopTest)

// The stop screen as the workstation meets it: the host shows the list modally and the stop
// screen comes over it, from "&Parar" or from the idle watch; the operator clicks and types
// into it through the window system.
class StopScreenOverTheModalListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ScriptedOperator> m_operator;
    std::unique_ptr<test::HostHarness> m_host;

    static QPushButton* panel(QWidget* container, int id)
    {
        return container->findChild<QPushButton*>(QStringLiteral("panel_%1").arg(id));
    }
    static QVariant closedReason()
    {
        return db::Query(QStringLiteral("SELECT id_categoria_parada_motivo FROM korva_pcp.controle_parada_producao "
                                        "WHERE estacao_trabalho = 'DESOSSA01' AND data_hora_final IS NOT NULL")).scalar();
    }
    static int openStops()
    {
        return db::Query(QStringLiteral("SELECT count(*) FROM korva_pcp.controle_parada_producao "
                                        "WHERE estacao_trabalho = 'DESOSSA01' AND data_hora_final IS NULL")).scalar().toInt();
    }
    // Chooses category 1 and its reason 1 with clicks, then leaves as the operator does.
    static void chooseAndLeave(control::TF_ControleParadaProducao& stop, bool withEsc)
    {
        test::pressKey(&stop, Qt::Key_Escape); // no reason yet: the screen stays
        QVERIFY(stop.isVisible());
        QVERIFY(panel(stop.pnlCategorias, 1));
        test::click(panel(stop.pnlCategorias, 1));
        QVERIFY(panel(stop.pnlCategorias, 1)->isChecked());
        QVERIFY(panel(stop.pnlMotivos, 1));
        test::click(panel(stop.pnlMotivos, 1));
        QVERIFY(panel(stop.pnlMotivos, 1)->isChecked());
        if (withEsc)
            test::pressKey(&stop, Qt::Key_Escape);
        else
            test::click(stop.btnVoltar);
        QVERIFY(!stop.isVisible());
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }
    void init()
    {
        m_operator = std::make_unique<test::ScriptedOperator>();
        m_host = std::make_unique<test::HostHarness>();
    }
    void cleanup()
    {
        m_host.reset();
        m_operator.reset();
    }

    void stop_button_opens_a_screen_that_takes_clicks_and_keys()
    {
        bool shown = false;
        const bool ran = m_host->runModalList([&](entry_list::TF_PesagemDesossa& list) {
            const QModelIndex order = list.indexOfOrder(1).siblingAtColumn(entry_list::TF_PesagemDesossa::ColProduto);
            QVERIFY(order.isValid());
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(order).center());
            QCOMPARE(list.list().currentRow().value(QStringLiteral("ID_ORDEM_PRODUCAO")).toInt(), 1);
            test::whenModal<control::TF_ControleParadaProducao>([&](control::TF_ControleParadaProducao& stop) {
                shown = true;
                QCOMPARE(stop.parentWidget(), &list);
                QCOMPARE(openStops(), 1);
                chooseAndLeave(stop, true);
            });
            test::click(list.btnParar);
            QVERIFY2(shown, qPrintable(m_operator->texts().join(u'|') + QStringLiteral(" line %1 table %2 station %3")
                                                                          .arg(list.paradaProducao()->vIdLinhaProducaoAtiva)
                                                                          .arg(list.paradaProducao()->vIdTabelaPCP)
                                                                          .arg(list.paradaProducao()->nomeTerminal)));
            test::pressKey(&list, Qt::Key_Escape); // and the list takes keys again
            QVERIFY(!list.isVisible());
        });
        QVERIFY(ran);
        QVERIFY(shown);
        QCOMPARE(openStops(), 0);
        QCOMPARE(closedReason().toInt(), 1);
        QCOMPARE(m_operator->texts(), QStringList{QString::fromUtf8("ATENÇÃO! É obrigatório informar o motivo da parada!")});
    }

    void idle_watch_goes_on_without_an_active_order_and_opens_the_screen_later()
    {
        const QString awayFromToday = QStringLiteral(
            "UPDATE korva_pec.pesagem_desossa SET data_movimento = data_movimento %1 interval '3 days' "
            "WHERE nome_terminal = 'DESOSSA01' AND id_ordem_producao = 1");
        m_host->session().admin(awayFromToday.arg(QStringLiteral("-"))); // nothing weighed today
        bool closed = false;
        const bool ran = m_host->runModalList([&](entry_list::TF_PesagemDesossa& list) {
            control::TF_ControleParadaProducao* stop = list.paradaProducao();
            stop->TimerOcioso.setInterval(150);
            stop->TimerOcioso.start();
            QTest::qWait(600); // several idle intervals: no order, no stop, no message
            QVERIFY(!stop->isVisible());
            QVERIFY(m_operator->messages().isEmpty());
            QVERIFY(stop->TimerOcioso.isActive()); // still watching

            m_host->session().admin(awayFromToday.arg(QStringLiteral("+"))); // weighed today again
            test::whenModal<control::TF_ControleParadaProducao>([&](control::TF_ControleParadaProducao& shown) {
                chooseAndLeave(shown, false);
                closed = true;
            });
            QVERIFY(QTest::qWaitFor([&] { return closed; }, 10000));
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QVERIFY(closed);
        QCOMPARE(openStops(), 0);
        QCOMPARE(closedReason().toInt(), 1);
    }
};

KORVA_TEST(StopScreenOverTheModalListTest)
#include "production_stop_test.moc"
