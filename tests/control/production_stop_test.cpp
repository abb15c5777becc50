#include "control/production_stop.h"
#include "control/tf_controle_parada_producao.h"
#include "db/databases.h"
#include "db/query.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QPushButton>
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
};

KORVA_TEST(ProductionStopTest)
#include "production_stop_test.moc"
