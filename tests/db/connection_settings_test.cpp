#include "db/connection_settings.h"
#include "db/db_error.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::ConnectionSettings;

class ConnectionSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("socket in query") << "postgresql://korva_admin@/korva?host=/srv/var/run" << "korva"
                                         << "/srv/var/run" << 5432 << "korva_admin" << "";
        QTest::newRow("tcp with port and password") << "postgres://op:s%40cret@db.plant:6432/erp" << "erp"
                                                    << "db.plant" << 6432 << "op" << "s@cret";
        QTest::newRow("user in query") << "postgresql:///erp?host=/tmp&user=ana&port=5433" << "erp" << "/tmp"
                                       << 5433 << "ana" << "";
        QTest::newRow("ipv6 loopback with port") << "postgresql://op@[::1]:6432/erp" << "erp" << "::1" << 6432
                                                 << "op" << "";
        QTest::newRow("ipv6 without port") << "postgresql://op:pw@[fe80::1:2]/erp" << "erp" << "fe80::1:2" << 5432
                                           << "op" << "pw";
        QTest::newRow("no port keeps the default") << "postgresql://db.plant/erp" << "erp" << "db.plant" << 5432
                                                   << "" << "";
    }
    void parses()
    {
        QFETCH(QString, url);
        const ConnectionSettings settings = ConnectionSettings::fromUrl(url);
        QTEST(settings.database, "database");
        QTEST(settings.host, "host");
        QTEST(settings.port, "port");
        QTEST(settings.user, "user");
        QTEST(settings.password, "password");
    }

    void url_round_trips_without_password()
    {
        ConnectionSettings settings = ConnectionSettings::fromUrl("postgresql://op:secret@/korva?host=/var/run/x");
        QCOMPARE(settings.toUrl(), QString("postgresql://op@/korva?host=/var/run/x"));
        QVERIFY(!settings.toUrl().contains("secret"));
        const ConnectionSettings again = ConnectionSettings::fromUrl(settings.toUrl());
        QCOMPARE(again.host, settings.host);
        QCOMPARE(again.database, settings.database);
    }

    void ipv6_host_round_trips()
    {
        const ConnectionSettings settings = ConnectionSettings::fromUrl("postgresql://op@[::1]:6432/erp");
        QCOMPARE(settings.toUrl(), QString("postgresql://op@[::1]:6432/erp"));
        QCOMPARE(ConnectionSettings::fromUrl(settings.toUrl()).host, QString("::1"));
    }

    // Several servers, as libpq names them: every server with its port, in order, and a session
    // that takes writes asked for unless the URL asks for a primary.
    void reads_several_servers_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("servers");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("printed");
        QTest::newRow("tcp hosts with their ports")
            << "postgresql://op@db1:6432,db2:6433/erp?target_session_attrs=read-write" << "db1:6432 db2:6433"
            << "read-write" << "postgresql://op@db1:6432,db2:6433/erp?target_session_attrs=read-write";
        QTest::newRow("several servers ask for writes unless told")
            << "postgresql://op@db1,[::2]:6432/erp" << "db1:5432 ::2:6432" << "read-write"
            << "postgresql://op@db1,[::2]:6432/erp?target_session_attrs=read-write";
        QTest::newRow("socket folders, one port for both")
            << "postgresql://korva_admin@/korva?host=/v/run,/v/standby/run&port=5433" << "/v/run:5433 /v/standby/run:5433"
            << "read-write" << "postgresql://korva_admin@/korva?host=/v/run,/v/standby/run&port=5433&target_session_attrs=read-write";
        QTest::newRow("socket folders, a port each, primary asked for")
            << "postgresql://korva_admin@/korva?host=/a,/b&port=5432,5433&target_session_attrs=primary"
            << "/a:5432 /b:5433" << "primary" << "postgresql://korva_admin@/korva?host=/a,/b&port=5432,5433&target_session_attrs=primary";
        QTest::newRow("one server may ask for writes")
            << "postgresql://op@db1/erp?target_session_attrs=read-write" << "db1:5432" << "read-write"
            << "postgresql://op@db1/erp?target_session_attrs=read-write";
        QTest::newRow("one server asks for nothing") << "postgresql://op@db1/erp" << "db1:5432" << "" << "postgresql://op@db1/erp";
    }
    void reads_several_servers()
    {
        QFETCH(QString, url);
        QFETCH(QString, printed);
        const ConnectionSettings settings = ConnectionSettings::fromUrl(url);
        QStringList servers;
        for (const korva::db::ServerAddress& server : settings.servers())
            servers << QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        QTEST(servers.join(' '), "servers");
        QTEST(settings.targetSessionAttrs, "kind");
        QCOMPARE(settings.toUrl(), printed);
        QCOMPARE(ConnectionSettings::fromUrl(printed).servers(), settings.servers());
    }

    // Malformed addresses are refused with a reason, never read as something else, and the
    // refusal does not repeat the password.
    void refuses_malformed_urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("other scheme") << "mysql://x/y" << "postgresql://";
        QTest::newRow("port not a number") << "postgresql://op:secret@db:abc/erp" << "porta";
        QTest::newRow("port out of range") << "postgresql://op:secret@db:70000/erp" << "porta";
        QTest::newRow("empty port") << "postgresql://op:secret@db:/erp" << "porta";
        QTest::newRow("port zero in query") << "postgresql://op:secret@/erp?host=/tmp&port=0" << "porta";
        QTest::newRow("ipv6 without brackets") << "postgresql://op:secret@::1/erp" << "colchetes";
        QTest::newRow("unclosed bracket") << "postgresql://op:secret@[::1/erp" << "]";
        QTest::newRow("text after bracket") << "postgresql://op:secret@[::1]x/erp" << "IPv6";
        QTest::newRow("unsupported parameter") << "postgresql://op:secret@db/erp?sslmode=require" << "sslmode";
        QTest::newRow("a standby may be chosen") << "postgresql://op:secret@db1,db2/erp?target_session_attrs=any"
                                                 << "target_session_attrs";
        QTest::newRow("a standby asked for") << "postgresql://op:secret@db1,db2/erp?target_session_attrs=standby"
                                             << "target_session_attrs";
        QTest::newRow("empty server in the list") << "postgresql://op:secret@db1,,db2/erp" << "servidor vazio";
        QTest::newRow("empty socket folder in the list") << "postgresql://op:secret@/erp?host=/a,&port=5432"
                                                         << "servidor vazio";
        QTest::newRow("ports not one per server") << "postgresql://op:secret@/erp?host=/a,/b,/c&port=1,2"
                                                  << "3 servidores";
    }
    void refuses_malformed_urls()
    {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        try {
            ConnectionSettings::fromUrl(url);
            QFAIL("a malformed address was accepted");
        } catch (const korva::db::DbError& error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
            QVERIFY2(!error.message().contains("secret"), qPrintable(error.message()));
        }
    }
};

KORVA_TEST(ConnectionSettingsTest)
#include "connection_settings_test.moc"
