/*
 * Two text functions are checked here without any database: declaredParameters, which finds the
 * :NAME markers in a statement, and rowLines, which joins the values of one result row into lines.
 * Both work on plain strings and lists, so each case is a table row with its input and the exact
 * list expected. In rowLines the column name decides which neighbouring values belong to the same
 * line.
 */
#include "labels/layout_query.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;

// The text side of a layout: the parameters its statement names, and how a result row's
// columns become lines.
class LayoutTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void declared_parameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("in order, as spelled") << "SELECT :LOTE, :dia FROM t WHERE d = :Data_Abate"
                                              << QStringList{"LOTE", "dia", "Data_Abate"};
        // A repeated name is listed once, at its first position.
        QTest::newRow("named twice") << "SELECT :A + :A, :B" << QStringList{"A", "B"};
        QTest::newRow("cast is no parameter") << "SELECT x::date, :D::timestamp" << QStringList{"D"};
        // The doubled apostrophe does not end the literal, so the second :NAO is still text.
        QTest::newRow("inside a string literal") << "SELECT ':NAO', 'it''s :NAO', :SIM" << QStringList{"SIM"};
        QTest::newRow("inside a quoted name") << "SELECT 1 AS \":NAO\", :SIM" << QStringList{"SIM"};
        // A colon followed by a digit starts no parameter.
        QTest::newRow("array slice") << "SELECT a[1:2] FROM t" << QStringList{};
        QTest::newRow("followed by a bracket") << "WHERE (id=:ID_ORDEM_PRODUCAO)" << QStringList{"ID_ORDEM_PRODUCAO"};
    }
    void declared_parameters()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QCOMPARE(labels::declaredParameters(sql), expected);
    }

    void row_lines_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one record") << QStringList{"X1", "X1", "X1"} << QVariantList{"a", "b", "c"} << QStringList{"abc"};
        QTest::newRow("two records") << QStringList{"X1", "X1", "X2", "X2"} << QVariantList{"a", "b", "c", "d"}
                                     << QStringList{"ab", "cd"};
        // The suffix after the underscore only tells equal names apart, so X1, X1_1 and X1_2 all
        // belong to one line.
        QTest::newRow("duplicates numbered") << QStringList{"X1", "X1_1", "X1_2", "X2"} << QVariantList{"a", "b", "c", "d"}
                                             << QStringList{"abc", "d"};
        // Trimming comes after joining: "  a " and " b  " keep the two blanks between them.
        QTest::newRow("blanks trimmed at both ends") << QStringList{"X1", "X1"} << QVariantList{"  a ", " b  "}
                                                     << QStringList{"a  b"};
        QTest::newRow("null value") << QStringList{"LINHA"} << QVariantList{QVariant()} << QStringList{""};
        // Only neighbours are joined, so X1 coming back after X2 opens a third line.
        QTest::newRow("same record number later is another line") << QStringList{"X1", "X2", "X1"}
                                                                   << QVariantList{"a", "b", "c"}
                                                                   << QStringList{"a", "b", "c"};
        QTest::newRow("no columns") << QStringList{} << QVariantList{} << QStringList{};
    }
    void row_lines()
    {
        QFETCH(QStringList, names);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, expected);
        QCOMPARE(labels::rowLines(names, values), expected);
    }
};

KORVA_TEST(LayoutTextTest)
#include "layout_text_test.moc"
