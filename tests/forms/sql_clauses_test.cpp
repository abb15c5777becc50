/*
 * Pins how withOrderBy and withWhereClause rewrite a statement kept as a list of lines. Marker
 * comments hold the place of each clause, so a new clause replaces the old one instead of piling
 * up.
 */
#include "forms/sql_clauses.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva::forms;

class SqlClausesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sorting_twice_keeps_one_order_by()
    {
        const QStringList plain{QStringLiteral("SELECT a, b FROM t")};
        const QStringList first = withOrderBy(plain, QStringLiteral("a"));
        // Sorting adds the WHERE marker too, though there is no condition yet; a later condition
        // then has its place in front of ORDER BY.
        QCOMPARE(first, (QStringList{QStringLiteral("SELECT a, b FROM t"), QStringLiteral("/* Clausula WHERE */"),
                                     QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"a\"")}));
        const QStringList second = withOrderBy(first, QStringLiteral("b"));
        QCOMPARE(second.join(u'\n').count(QStringLiteral("ORDER BY \"")), 1);
        QCOMPARE(second.constLast(), QStringLiteral("ORDER BY \"b\""));
        QCOMPARE(second.size(), first.size());
    }

    void quotes_in_field_names_cannot_end_the_identifier()
    {
        // The quote after x is doubled, so the whole text stays one identifier.
        QCOMPARE(quotedIdentifier(QStringLiteral("x\"; drop table t; --")),
                 QStringLiteral("\"x\"\"; drop table t; --\""));
    }

    void where_clause_replaces_the_previous_one()
    {
        QStringList lines = withOrderBy({QStringLiteral("SELECT * FROM (q)")}, QStringLiteral("a"));
        // The second condition must take the line of the first and leave the ORDER BY below
        // untouched.
        lines = withWhereClause(lines, QStringLiteral("WHERE 1 = 1"));
        lines = withWhereClause(lines, QStringLiteral("WHERE 2 = 2"));
        QCOMPARE(lines, (QStringList{QStringLiteral("SELECT * FROM (q)"), QStringLiteral("/* Clausula WHERE */"),
                                     QStringLiteral("WHERE 2 = 2"), QStringLiteral("/* Clausula ORDER BY */"),
                                     QStringLiteral("ORDER BY \"a\"")}));
    }
};

KORVA_TEST(SqlClausesTest)
#include "sql_clauses_test.moc"
