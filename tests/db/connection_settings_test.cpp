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

    void refuses_other_schemes() { QVERIFY_THROWS_EXCEPTION(korva::db::DbError, ConnectionSettings::fromUrl("mysql://x/y")); }
};

KORVA_TEST(ConnectionSettingsTest)
#include "connection_settings_test.moc"
