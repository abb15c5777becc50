/*
 * Decides whether Code 128 field data is drawn as plain bytes or as bracketed GS1-128, and
 * prepares it for that. Invocation codes are read first, so that an FNC1 is a single byte from
 * then on. That byte then marks GS1 data when it leads and ends the values of variable length.
 * Data that cannot be split falls back to plain Code 128 with a warning, so the caller gets a
 * drawable result either way.
 */
#include "labels/preview/code128_data.h"

#include <optional>

namespace korva::labels::preview {
namespace {

constexpr char kFnc1 = '\x1d';

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// How the application identifier at the front is shaped: its length and, for the identifiers
// whose values have a predefined length, that length (0: the value runs to an FNC1 or the end).
struct AiShape {
    int aiLength = 2;
    int fixedLength = 0;
};

// Looks at two digits only, so the caller must check the remaining digits of longer identifiers.
// "3102" has lead 31: four digits, then a value of 6. Leads 38 and 50 to 69 have no shape.
std::optional<AiShape> aiShape(const QByteArray& text, int at)
{
    if (at + 2 > text.size() || !isDigit(text.at(at)) || !isDigit(text.at(at + 1)))
        return std::nullopt;
    const int lead = (text.at(at) - '0') * 10 + (text.at(at + 1) - '0');
    AiShape shape;
    if (lead <= 22 || lead == 30 || lead == 37 || lead >= 90)
        shape.aiLength = 2;
    else if ((lead >= 23 && lead <= 29) || (lead >= 40 && lead <= 49) || lead == 71)
        shape.aiLength = 3;
    else if ((lead >= 31 && lead <= 36) || lead == 39 || lead == 70 || (lead >= 72 && lead <= 89))
        shape.aiLength = 4;
    else
        return std::nullopt;
    if (lead == 0)
        shape.fixedLength = 18;
    else if (lead >= 1 && lead <= 3)
        shape.fixedLength = 14;
    else if (lead == 4)
        shape.fixedLength = 16;
    else if (lead >= 11 && lead <= 19)
        shape.fixedLength = 6;
    else if (lead == 20)
        shape.fixedLength = 2;
    else if (lead >= 31 && lead <= 36)
        shape.fixedLength = 6;
    else if (lead == 41)
        shape.fixedLength = 13;
    return shape;
}

// Field data with the invocation codes read: FNC1 becomes kFnc1, subset choices are dropped.
QByteArray withoutInvocations(const QByteArray& data)
{
    QByteArray out;
    for (int i = 0; i < data.size(); ++i) {
        // A ">" at the very end has no code after it and stays as data.
        if (data.at(i) != '>' || i + 1 == data.size()) {
            out += data.at(i);
            continue;
        }
        // The index moves past the code character, so a code not matched below drops out whole:
        // ">;12" gives "12".
        const char code = data.at(++i);
        if (code == '<')
            out += '>';
        else if (code == '=')
            out += '~';
        else if (code == '8')
            out += kFnc1;
    }
    return out;
}

QByteArray plain(QByteArray data) { return data.replace(kFnc1, QByteArray()); }

} // namespace

QByteArray gs1Bracketed(const QByteArray& elementString)
{
    QByteArray out;
    int at = 0;
    while (at < elementString.size() && elementString.at(at) == kFnc1)
        ++at;
    while (at < elementString.size()) {
        const std::optional<AiShape> shape = aiShape(elementString, at);
        if (!shape || at + shape->aiLength > elementString.size())
            return {};
        const QByteArray ai = elementString.mid(at, shape->aiLength);
        for (char c : ai) {
            if (!isDigit(c))
                return {};
        }
        at += shape->aiLength;
        // A fixed-length value ends by count and needs no FNC1 after it; indexOf gives -1 when no
        // FNC1 ends a variable one.
        int end = shape->fixedLength > 0 ? at + shape->fixedLength : int(elementString.indexOf(kFnc1, at));
        if (end < 0)
            end = int(elementString.size());
        if (end > elementString.size() || end == at)
            return {};
        const QByteArray value = elementString.mid(at, end - at);
        // Only a fixed-length value can hold an FNC1 here, which means it was cut short.
        if (value.contains(kFnc1))
            return {};
        // "011234567890123110AB" becomes "[01]12345678901231[10]AB": 01 takes 14 characters, 10
        // runs to the end.
        out += '[' + ai + ']' + value;
        at = end;
        while (at < elementString.size() && elementString.at(at) == kFnc1)
            ++at;
    }
    return out;
}

Code128Data code128Data(const QByteArray& fieldData, char mode, QStringList& warnings)
{
    const bool invocations = mode == 'N' || mode == 'D';
    const QByteArray data = invocations ? withoutInvocations(fieldData) : fieldData;
    const bool gs1 = mode == 'D' || data.startsWith(kFnc1);
    if (!gs1) {
        if (data.contains(kFnc1))
            warnings << QStringLiteral("FNC1 inside Code 128 data is not drawn: %1").arg(QString::fromLatin1(plain(data)));
        return {Symbology::Code128, plain(data)};
    }
    QByteArray bracketed;
    // Bracketed text already names its identifiers, so it skips the splitting.
    if (mode == 'D' && data.contains('('))
        bracketed = plain(data).replace('(', '[').replace(')', ']');
    else
        bracketed = gs1Bracketed(data);
    if (bracketed.isEmpty()) {
        warnings << QStringLiteral("GS1 data does not split into application identifiers, drawn as Code 128: %1")
                        .arg(QString::fromLatin1(plain(data)));
        return {Symbology::Code128, plain(data)};
    }
    return {Symbology::Gs1_128, bracketed};
}

} // namespace korva::labels::preview
