#include "db/databases.h"
#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/station_devices.h"
#include "station/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_database.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

using namespace korva;

namespace {

QString textOf(QWidget* form, const QString& name)
{
    auto* label = form->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// The scale goes: its connections cut and its port closed, as when it is switched off.
void switchOff(test::TcpScale& scale)
{
    scale.server.close();
    for (QTcpSocket* socket : std::as_const(scale.clients))
        socket->abort();
    scale.clients.clear();
}

} // namespace

// The station's scale channel dropping while the station is open: the status line says so, and
// once the scale is back the station takes its weights again without the operator doing anything.
class ScaleFaultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

    static void admin(const QString& sql) { db::Query(QSqlDatabase::database(QStringLiteral("scale-faults-admin")), sql).exec(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::TestDatabase>();
        m_database->connectAdmin(QStringLiteral("scale-faults-admin"));
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("scale-faults-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'"));
        admin(QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1"));
    }
    void cleanupTestCase()
    {
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("scale-faults-main"));
        db::closeConnection(QStringLiteral("scale-faults-admin"));
        m_database.reset();
    }

    void a_tcp_scale_dropping_and_coming_back_is_shown_and_taken_again()
    {
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        const quint16 port = scale.server.serverPort();
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET comunicacao = 'I', ip = '127.0.0.1', "
                             "ip_porta = %1 WHERE id_parametro_balanca_item = 1")
                  .arg(port));

        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(2));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);

        QStringList seen; // the status line and the gross weight at each stage
        bool finished = false;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            poll.stop();
            const auto status = [&] { return textOf(&form, station::ctl::lblStatusBalanca); };
            const auto gross = [&] { return textOf(&form, station::ctl::Label8); };
            QTest::mouseClick(form.findChild<QPushButton*>(station::ctl::SpeedButton10), Qt::LeftButton);
            scale.simulator.apply(QStringLiteral("load 18.250 4"));
            QTest::qWaitFor([&] { return gross() == u"18.250"; }, 8000);
            seen << status() + u' ' + gross();

            switchOff(scale);
            QTest::qWaitFor([&] { return status() == u"Balança: desconectada"; }, 5000);
            seen << status();
            QTest::qWait(2 * station::StationDevices::kReligarBalancaMs); // tries while the scale is off

            QVERIFY(scale.server.listen(QHostAddress::LocalHost, port));
            QTest::qWaitFor([&] { return status() == u"Balança: conectada"; }, 4 * station::StationDevices::kReligarBalancaMs);
            scale.simulator.apply(QStringLiteral("load 21.500 4"));
            QTest::qWaitFor([&] { return gross() == u"21.500"; }, 8000);
            seen << status() + u' ' + gross();
            finished = true;
            form.B_Sair->click();
        });
        QTimer::singleShot(60000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();

        QVERIFY(finished);
        QCOMPARE(seen, (QStringList{QStringLiteral("Balança: conectada 18.250"), QStringLiteral("Balança: desconectada"),
                                    QStringLiteral("Balança: conectada 21.500")}));
        // The channel's comings and goings are not put to the operator.
        for (const QString& text : op.texts())
            QVERIFY2(!text.contains(QString::number(port)) && !text.contains(QStringLiteral("indisponível")), qPrintable(text));
    }
};

KORVA_TEST(ScaleFaultsTest)
#include "scale_faults_test.moc"
