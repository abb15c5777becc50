#include "db/connection_settings.h"
#include "db/query.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/station_core.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_registry.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using station::TF_PesagemDesossaDetalhe;
namespace ctl = station::ctl;

// The database server stops in the middle of a shift, with a load on the scale: the operator is
// told in plain words to leave the load and press F5 once the server is back; F5 before that says
// the server is still away; F5 after it records the load on the scale, once, without it being
// lifted. The server is one of this test's own, stopped and started with korva's commands, so the
// run's server goes on serving the other tests.
class ServerStopTest : public QObject {
    Q_OBJECT

    QString m_var;
    QByteArray m_runSocket;

    bool korvaDb(const QString& command)
    {
        QProcess korva;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVA_VAR"), m_var);
        environment.insert(QStringLiteral("KORVA_DB_FAST"), QStringLiteral("1"));
        korva.setProcessEnvironment(environment);
        korva.setProcessChannelMode(QProcess::MergedChannels);
        korva.start(QStringLiteral(KORVA_CLI_PATH), {QStringLiteral("db"), command});
        const bool done = korva.waitForFinished(120000) && korva.exitStatus() == QProcess::NormalExit
                          && korva.exitCode() == 0;
        if (!done)
            qWarning().noquote() << "korva db" << command << ":" << korva.readAll();
        return done;
    }

    static int weighingsOfOrder(test::HostSession& session, int order)
    {
        const QString name = QStringLiteral("server-stop-count");
        int count = -1;
        {
            QSqlDatabase admin = session.database().connectAdmin(name);
            count = db::Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa "
                                                    "WHERE id_ordem_producao = :ordem"))
                        .bind(QStringLiteral("ordem"), order)
                        .scalar()
                        .toInt();
        }
        db::closeConnection(name);
        return count;
    }

    static QString textOf(QWidget* station, const QString& name) { return station->findChild<QLabel*>(name)->text(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_var = QDir::tempPath() + QStringLiteral("/korva-server-stop-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(korvaDb(QStringLiteral("reset")));
        // The test databases of this class are made on this server.
        m_runSocket = qgetenv("KORVA_TEST_SOCKET");
        qputenv("KORVA_TEST_SOCKET", QFile::encodeName(m_var + QStringLiteral("/run")));
    }

    void cleanupTestCase()
    {
        qputenv("KORVA_TEST_SOCKET", m_runSocket);
        korvaDb(QStringLiteral("down"));
        QDir(m_var).removeRecursively();
    }

    void f5_records_the_load_on_the_scale_once_the_server_is_back_data()
    {
        QTest::addColumn<int>("order");         // the order opened from the list
        QTest::addColumn<QString>("mode");      // the line's entry mode
        QTest::addColumn<QString>("product");   // typed, when the mode asks for it
        QTest::addColumn<QStringList>("labels"); // read before each load, when the mode asks for them
        QTest::addColumn<QString>("load");      // gross kilograms, within the product's limits
        QTest::addColumn<int>("weighedOrder");  // the order the weighings go to
        QTest::newRow("Balança") << 3 << QStringLiteral("B") << QStringLiteral("2002") << QStringList{}
                                 << QStringLiteral("12.000") << 3;
        // OP 9 reads carcasses of OP 1's slaughter lot: the weighings go to OP 1.
        QTest::newRow("Leitor e Balança") << 12 << QStringLiteral("A") << QString()
                                          << QStringList{QStringLiteral("R0000000000001A1"),
                                                         QStringLiteral("R0000000000002A1")}
                                          << QStringLiteral("85.500") << 1;
    }
    void f5_records_the_load_on_the_scale_once_the_server_is_back()
    {
        QFETCH(int, order);
        QFETCH(QString, mode);
        QFETCH(QString, product);
        QFETCH(QStringList, labels);
        QFETCH(QString, load);
        QFETCH(int, weighedOrder);
        test::ScriptedOperator op;
        test::HostHarness host;
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        host.session().admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                                            "WHERE id_parametro_balanca_item = 1")
                                 .arg(scale.server.serverPort()));
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        // The line's product label is not printed here: no printer stands at the workstation.
        host.session().admin(QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = '%1', "
                                            "localiza_op_said_prod_codbarra = 0 WHERE id_linha_producao = 1")
                                 .arg(mode));
        const int before = weighingsOfOrder(host.session(), weighedOrder);

        QStringList toldWhileAway, toldStillAway;
        QString netOnScale;
        int afterF5 = -1;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(order).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                if (!product.isEmpty()) {
                    auto* produto = station.findChild<QLineEdit*>(ctl::Edit3);
                    produto->setFocus();
                    QTRY_VERIFY(produto->hasFocus());
                    test::typeText(&station, product);
                    test::pressKey(&station, Qt::Key_Tab);
                    QTRY_VERIFY(!textOf(&station, ctl::lblDescricaoProduto).isEmpty());
                }
                auto* confirma = station.findChild<QPushButton*>(ctl::B_Confirma);
                auto readLabel = [&](int n) {
                    if (labels.isEmpty())
                        return;
                    op.typeNext(labels.value(n)); // typed at Ctrl+Shift+E's prompt, as the reader reads it
                    test::pressKey(&station, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
                };
                auto putLoad = [&] {
                    if (station.core().view().caption(ctl::SpeedButton10) == u"F1-&Abrir")
                        test::pressKey(&station, Qt::Key_F1); // reading on
                    QCOMPARE(station.core().view().caption(ctl::SpeedButton10), QStringLiteral("F1-E&ncerrar"));
                    scale.simulator.apply(QStringLiteral("load %1 4").arg(load));
                    if (!station.core().view().checked(ctl::CheckBox1)) { // no automatic weighing: F5
                        QVERIFY(QTest::qWaitFor([&] { return confirma->isEnabled(); }, 8000));
                        test::pressKey(&station, Qt::Key_F5);
                    }
                };

                // The shift goes on: one weighing, the load taken off.
                readLabel(0);
                putLoad();
                QVERIFY2(QTest::qWaitFor([&] { return weighingsOfOrder(host.session(), weighedOrder) == before + 1; },
                                         8000),
                         qPrintable(op.texts().join(u'|')));
                scale.simulator.apply(QStringLiteral("remove"));
                QVERIFY(QTest::qWaitFor([&] { return station.core().state().Nova_Pesagem; }, 8000));

                // The server stops under the next weighing; its load meets it gone, and stays on the scale.
                readLabel(1);
                QVERIFY(korvaDb(QStringLiteral("down")));
                op.clear();
                putLoad();
                QVERIFY(QTest::qWaitFor([&] { return !op.texts().isEmpty(); }, 8000));
                netOnScale = textOf(&station, ctl::Label22);
                // More stable frames of the same load: the scale does not confirm it again meanwhile.
                int frames = 0;
                QObject::connect(&scale.ticker, &QTimer::timeout, &station, [&frames] { ++frames; });
                QVERIFY(QTest::qWaitFor([&] { return frames >= 10; }, 8000));
                QCoreApplication::processEvents();
                toldWhileAway = op.texts();

                op.clear();
                test::pressKey(&station, Qt::Key_F5);
                toldStillAway = op.texts();

                QVERIFY(korvaDb(QStringLiteral("up")));
                op.clear();
                test::pressKey(&station, Qt::Key_F5);
                afterF5 = weighingsOfOrder(host.session(), weighedOrder);
                test::pressKey(&station, Qt::Key_F5); // a second press finds nothing left to redo
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QCOMPARE(toldWhileAway,
                 QStringList{QStringLiteral("A conexão com o banco de dados foi perdida e a operação não foi concluída. "
                                            "A pesagem não foi gravada. Deixe a carga na balança e pressione F5 quando "
                                            "o servidor voltar.")});
        QCOMPARE(toldStillAway,
                 QStringList{QStringLiteral("O servidor do banco de dados ainda não responde. A pesagem não foi gravada. "
                                            "Deixe a carga na balança e pressione F5 quando o servidor voltar.")});
        QCOMPARE(afterF5, before + 2);
        QCOMPARE(weighingsOfOrder(host.session(), weighedOrder), before + 2);
        QVERIFY2(op.texts().isEmpty(), qPrintable(op.texts().join(u'|')));
        // The weighing recorded is the load left on the scale.
        QSqlDatabase admin = host.session().database().connectAdmin(QStringLiteral("server-stop-last"));
        const double recorded = db::Query(admin, QStringLiteral("SELECT peso FROM korva_pec.pesagem_desossa WHERE "
                                                                "id_ordem_producao = :ordem ORDER BY numero DESC LIMIT 1"))
                                    .bind(QStringLiteral("ordem"), weighedOrder)
                                    .scalar()
                                    .toDouble();
        admin = QSqlDatabase();
        db::closeConnection(QStringLiteral("server-stop-last"));
        QCOMPARE(recorded, netOnScale.toDouble());
    }
};

KORVA_TEST(ServerStopTest)
#include "server_stop_test.moc"
