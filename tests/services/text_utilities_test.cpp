/*
 * Pins down the text helpers by tables of input and expected output: plain replacement,
 * replacement in an SQL text, and decoding of hexadecimal digits into text. The rows concentrate
 * on edges such as empty input, odd lengths and overlapping matches.
 */
#include "services/text_utilities.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva::services;

class TextUtilitiesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void substituiTexto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("expected");
        // Each of the three letters becomes two, giving six; scanning the inserted text again
        // would never end.
        QTest::newRow("inserted text not rescanned") << "aaa" << "a" << "aa" << "aaaaaa";
        QTest::newRow("scan resumes after match") << "aaaa" << "aa" << "b" << "bb";
        QTest::newRow("exact case") << "Abc abc" << "abc" << "x" << "Abc x";
        // An empty search text would match everywhere, so the text comes back unchanged.
        QTest::newRow("empty old text") << "abc" << "" << "x" << "abc";
        QTest::newRow("no occurrence") << "abc" << "z" << "x" << "abc";
        QTest::newRow("removal") << "*BDE*LANGUAGE" << "*BDE*" << "" << "LANGUAGE";
    }
    void substituiTexto()
    {
        QFETCH(QString, text);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QTEST(SubstituiTexto(text, oldText, newText), "expected");
    }

    void substituiTextoSQL_replaces_on_every_line()
    {
        QString sql = "SELECT :campo\nFROM t\nWHERE :campo = 1";
        // Works in place on the string it is given, line breaks included.
        SubstituiTextoSQL(sql, ":campo", "x");
        QCOMPARE(sql, QString("SELECT x\nFROM t\nWHERE x = 1"));
    }

    void hexParaTexto_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QString>("expected");
        // Two digits make a byte and two bytes a character, low byte first: 41 00 is U+0041, "A".
        QTest::newRow("utf16 little endian") << QByteArray("410042004300") << "ABC";
        QTest::newRow("lower case digits") << QByteArray("e900") << QString::fromUtf8("é");
        // Bytes AC 20 give U+20AC; read high byte first they would be another character.
        QTest::newRow("beyond latin") << QByteArray("ac20") << QString::fromUtf8("€");
        QTest::newRow("stops at first non-hex pair") << QByteArray("4100ZZ4200") << "A";
        // The last 4 has no partner and is dropped, leaving 41 00.
        QTest::newRow("odd last digit ignored") << QByteArray("41004") << "A";
        // Three bytes: 41 00 gives "A", and 42 lacks its high byte.
        QTest::newRow("odd last byte ignored") << QByteArray("410042") << "A";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void hexParaTexto()
    {
        QFETCH(QByteArray, hex);
        QTEST(HexParaTexto(hex), "expected");
    }
};

KORVA_TEST(TextUtilitiesTest)
#include "text_utilities_test.moc"
