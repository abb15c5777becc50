/*
 * Runs splitSqlScript over a table of scripts and compares the whole list of statements, so
 * number, order and trimmed blanks all count. The rows place semicolons where they do not end a
 * statement.
 */
#include "db/sql_script.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::splitSqlScript;

class SqlScriptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splits_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("two plain") << "SELECT 1; SELECT 2;" << QStringList{"SELECT 1", "SELECT 2"};
        QTest::newRow("no final semicolon") << "SELECT 1;\nSELECT 2" << QStringList{"SELECT 1", "SELECT 2"};
        // The doubled quote does not close the string, so the semicolon after it stays inside.
        QTest::newRow("semicolon in string") << "SELECT 'a;b'; SELECT 'it''s;'"
                                             << QStringList{"SELECT 'a;b'", "SELECT 'it''s;'"};
        QTest::newRow("quoted identifier") << R"(SELECT 1 AS "x;y";)" << QStringList{R"(SELECT 1 AS "x;y")"};
        QTest::newRow("dollar body") << "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT 2;"
                                     << QStringList{"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql",
                                                    "SELECT 2"};
        // Only $b$ closes this body; the inner $$;$$ is plain text in it, and the cut comes after
        // END $b$.
        QTest::newRow("tagged dollar with inner $$") << "DO $b$ BEGIN PERFORM $$;$$; END $b$; SELECT 3"
                                                     << QStringList{"DO $b$ BEGIN PERFORM $$;$$; END $b$", "SELECT 3"};
        // A tag cannot begin with a digit; taking $1 for one would swallow the second statement.
        QTest::newRow("positional parameter is not a tag") << "SELECT $1; SELECT 2"
                                                           << QStringList{"SELECT $1", "SELECT 2"};
        // A comment stays with the statement that follows it.
        QTest::newRow("comments kept whole") << "-- a; b\nSELECT 1; /* c; d */ SELECT 2;"
                                             << QStringList{"-- a; b\nSELECT 1", "/* c; d */ SELECT 2"};
        QTest::newRow("comment-only tail dropped") << "SELECT 1;\n-- the end\n" << QStringList{"SELECT 1"};
        QTest::newRow("empty statements dropped") << ";;SELECT 1;;" << QStringList{"SELECT 1"};
    }
    void splits()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitSqlScript(script), statements);
    }
};

KORVA_TEST(SqlScriptTest)
#include "sql_script_test.moc"
