/*
 * Checks the text rules of a numeric edit without a widget. typing() sends keys through typeKey
 * and plays the edit itself, carrying the returned state into the next key and inserting the keys
 * that pass; a row pins the final text, caret and number of beeps. The other slots hand plain
 * values to valueOf, fixedText, numberText and inRange. Qt Test calls a slot once per row of its
 * _data partner, so column names and types must match the QFETCH lines.
 */
#include "forms/num_edit_rules.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva::forms::num_edit;

// Typing rules of the numeric edit, "." as decimal separator. A row types `keys` one by one into
// `text` with the caret at `cursor` (no selection; "*" as first key selects all first).
class NumEditRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCursor");
        QTest::addColumn<int>("beeps");

        QTest::newRow("full decimals at the end beep") << "" << 0 << 2 << "12.345" << "12.34" << 5 << 1;
        QTest::newRow("comma becomes the separator") << "" << 0 << 2 << "7,5" << "7.5" << 3 << 0;
        QTest::newRow("separator refused without decimals") << "12" << 2 << 0 << "." << "12" << 2 << 1;
        QTest::newRow("letters refused") << "12" << 2 << 2 << "a+ " << "12" << 2 << 3;
        // The caret stands between 1 and 2 before and after: position 1 becomes 2 because the sign
        // shifts the text.
        QTest::newRow("minus makes negative, caret stays by its digit") << "12.5" << 1 << 2 << "-" << "-12.5" << 2 << 0;
        QTest::newRow("minus twice gives the value back") << "12.5" << 3 << 2 << "--" << "12.5" << 3 << 0;
        QTest::newRow("minus on zero changes nothing") << "0.00" << 2 << 2 << "-" << "0.00" << 2 << 0;
        QTest::newRow("nothing typed in front of the minus") << "-5" << 0 << 2 << "3" << "-5" << 0 << 1;
        QTest::newRow("separator jumps behind the existing one") << "12.5" << 1 << 2 << "." << "12.5" << 3 << 0;
        // Placed after the 1, the separator gives 1.2345, which two decimals cut to 1.23.
        QTest::newRow("separator cuts to the decimal places") << "12345" << 1 << 2 << "." << "1.23" << 2 << 0;
        // The 9 lands at position 2, giving 1.923; the 3 drops off to keep two places.
        QTest::newRow("typing inside full decimals pushes the last out") << "1.23" << 2 << 2 << "9" << "1.92" << 3 << 0;
        // The loop below deletes nothing for a backspace, so this row and the next show what
        // typeKey itself leaves: text and caret unchanged, and no beep.
        QTest::newRow("backspace at the end of full decimals is not refused") << "1.23" << 4 << 2 << "\b" << "1.23" << 4 << 0;
        QTest::newRow("backspace inside full decimals keeps the last place") << "1.23" << 3 << 2 << "\b" << "1.23" << 3 << 0;
        QTest::newRow("all selected minus replaces the text") << "12.5" << 0 << 2 << "*-" << "-" << 1 << 0;
    }

    void typing()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, decimals);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, expectedCursor);
        QFETCH(int, beeps);

        // The empty selection starts at the caret, so the replace below is a plain insertion until
        // "*" selects something.
        EditState state{text, cursor, cursor, 0};
        int beeped = 0;
        for (QChar key : keys) {
            if (key == u'*') {
                state.selectionStart = 0;
                state.selectionLength = int(state.text.length());
                continue;
            }
            const KeyOutcome outcome = typeKey(state, key, decimals, u'.');
            beeped += outcome.beep;
            // Taken over even when the key does not pass, since typeKey may have changed text or
            // caret itself, as when a separator moves the caret from 1 to 3.
            state = outcome.state;
            // Backspace lies below the space character and must not be inserted as text.
            if (outcome.passes && key.unicode() >= u' ') {
                // The edit types the key at the caret, replacing a selection.
                state.text.replace(state.selectionStart, state.selectionLength, outcome.key);
                state.cursor = state.selectionStart + 1;
                state.selectionStart = state.cursor;
                state.selectionLength = 0;
            }
        }
        QCOMPARE(state.text, expected);
        QCOMPARE(state.cursor, expectedCursor);
        QCOMPARE(beeped, beeps);
    }

    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("thousands separators dropped") << "1,234.5" << 1234.5;
        // A lone minus is a state that typing can leave behind, so it has to read as zero.
        QTest::newRow("minus alone") << "-" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("negative") << "-12.50" << -12.5;
        QTest::newRow("second separator dropped") << "1.2.3" << 1.23;
    }

    void reading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE allows doubles a tiny relative difference, but an expected 0.0 must be met
        // exactly.
        QCOMPARE(valueOf(text, u'.'), value);
    }

    void formats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("number");
        QTest::newRow("thousands") << 1234.5 << 2 << "1234.50" << "1,234.50";
        QTest::newRow("millions negative") << -1234567.0 << 0 << "-1234567" << "-1,234,567";
        QTest::newRow("small") << 123.456 << 2 << "123.46" << "123.46";
        // -0.001 rounds to zero at two places, and the sign has to go with the digits.
        QTest::newRow("negative zero") << -0.001 << 2 << "0.00" << "0.00";
    }

    void formats()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, fixed);
        QFETCH(QString, number);
        QCOMPARE(fixedText(value, decimals, u'.'), fixed);
        QCOMPARE(numberText(value, decimals, u'.', u','), number);
    }

    void range_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<bool>("accepted");
        // Two zeros mean no limits. As soon as one of them differs from zero, the other counts as
        // a real limit, as the last two rows show.
        QTest::newRow("no range") << -5.0 << 0.0 << 0.0 << true;
        QTest::newRow("above") << 11.0 << 1.0 << 10.0 << false;
        QTest::newRow("limit") << 10.0 << 1.0 << 10.0 << true;
        QTest::newRow("only max: negatives out") << -1.0 << 0.0 << 10.0 << false;
        QTest::newRow("only min: positives out") << 3.0 << -5.0 << 0.0 << false;
    }

    void range()
    {
        QFETCH(double, value);
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        QFETCH(bool, accepted);
        QCOMPARE(inRange(value, minValue, maxValue), accepted);
    }
};

KORVA_TEST(NumEditRulesTest)
#include "num_edit_rules_test.moc"
