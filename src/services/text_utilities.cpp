/*
 * Stateless text helpers: literal replacement, the same applied line by line to SQL, and decoding
 * of hexadecimal text.
 */
#include "services/text_utilities.h"

#include <QStringList>

namespace korva::services {

QString SubstituiTexto(const QString& text, const QString& oldText, const QString& newText)
{
    if (oldText.isEmpty())
        return text;
    QString result;
    qsizetype from = 0;
    // The search runs on the input while the output grows in result, so replacing "a" with "aa" in
    // "aba" gives "aabaa" and ends.
    for (qsizetype at = text.indexOf(oldText, from); at >= 0; at = text.indexOf(oldText, from)) {
        result += QStringView(text).mid(from, at - from);
        result += newText;
        from = at + oldText.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

void SubstituiTextoSQL(QString& sql, const QString& oldText, const QString& newText)
{
    // Because each line is searched alone, an oldText that contains a line break is not found.
    QStringList lines = sql.split(u'\n');
    for (QString& line : lines)
        line = SubstituiTexto(line, oldText, newText);
    sql = lines.join(u'\n');
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString HexParaTexto(const QByteArray& hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            break;
        bytes.append(char(high * 16 + low));
    }
    QString text;
    text.reserve(bytes.size() / 2);
    // The low byte comes first: "41004200" gives 0x0041 and 0x0042, "AB". The quint8 casts keep
    // bytes from 0x80 up from being sign-extended into the other half.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    return text;
}

} // namespace korva::services
