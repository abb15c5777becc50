/*
 * Text helpers for the device code, free of shared state, with positions counted from 1 and an
 * empty text standing for anything out of range.
 */
#include "devices/text_routines.h"

namespace korva::devices {

QString SomenteNumeros(const QString& texto)
{
    QString digits;
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

QString SubstituirCaracter(const QString& texto, QChar de, QChar para)
{
    QString result = texto;
    result.replace(de, para);
    return result;
}

QVariant PrimeiroNaoNulo(const QVariant& a, const QVariant& b)
{
    return a.isNull() ? b : a;
}

QString copyFrom(const QString& text, qsizetype index, qsizetype count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return {};
    // mid counts from 0: index 2 and count 3 of "ABCDE" become mid(1, 3), "BCD".
    return text.mid(index - 1, count);
}

QString characterAt(const QString& text, qsizetype position)
{
    if (position < 1 || position > text.size())
        return {};
    return QString(text.at(position - 1));
}

QString delimiterText(int code)
{
    return code == 0 ? QString() : QString(QChar(code));
}

std::optional<QByteArray> deviceBytes(const QString& text)
{
    // Checked before converting, because toLatin1 would put a substitute for such characters
    // instead of failing.
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return std::nullopt;
    return text.toLatin1();
}

} // namespace korva::devices
