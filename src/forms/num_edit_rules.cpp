/*
 * Decides what one typed character does to a numeric field and converts between numbers and their
 * text, on plain values. typeKey gives one of three outcomes: refused with a beep, dropped
 * silently with the state possibly changed already, or passed on for typing into the returned
 * state. Its rules run in order, from the character filter through sign and separator to the
 * decimal places, and the first that settles the key ends the call. The sign tests read the text
 * through valueOf.
 */
#include "forms/num_edit_rules.h"

#include <cmath>

namespace korva::forms::num_edit {
namespace {

bool isAllowedCharacter(QChar key)
{
    const char16_t code = key.unicode();
    if (code == kCopy || code == kBackspace || code == kPaste || code == kCut)
        return true;
    return key == u',' || key == u'-' || key == u'.' || (key >= u'0' && key <= u'9');
}

bool isEditingControlKey(QChar key)
{
    const char16_t code = key.unicode();
    return code == kCopy || code == kBackspace || code == kPaste || code == kCut;
}

bool allSelected(const EditState& state) { return state.selectionLength == state.text.length(); }

EditState withCaret(EditState state, int cursor)
{
    state.cursor = std::max(0, std::min(cursor, int(state.text.length())));
    state.selectionStart = state.cursor;
    state.selectionLength = 0;
    return state;
}

KeyOutcome refused(const EditState& state)
{
    KeyOutcome outcome;
    outcome.beep = true;
    outcome.state = state;
    return outcome;
}

KeyOutcome dropped(const EditState& state)
{
    KeyOutcome outcome;
    outcome.state = state;
    return outcome;
}

KeyOutcome passing(const EditState& state, QChar key)
{
    KeyOutcome outcome;
    outcome.passes = true;
    outcome.key = key;
    outcome.state = state;
    return outcome;
}

KeyOutcome toggleSign(const EditState& state, QChar decimalSeparator)
{
    // Minus flips the sign wherever the caret stands: "12,5" becomes "-12,5" and back again. A
    // text worth zero is left alone.
    const double value = valueOf(state.text, decimalSeparator);
    EditState next = state;
    if (value > 0)
        next.text.prepend(u'-');
    else if (value < 0)
        next.text.remove(0, 1);
    // The caret shifts with the text, from 2 to 3 when a minus is put in front; withCaret clamps
    // it at 0 when one is removed.
    return dropped(withCaret(next, state.cursor + int(next.text.length() - state.text.length())));
}

} // namespace

double valueOf(const QString& text, QChar decimalSeparator)
{
    // The initial zero lets an empty text read as 0 and ",5" as 0.5.
    QString accumulator = QStringLiteral("0");
    bool separatorSeen = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            accumulator += c;
        } else if (c == decimalSeparator && !separatorSeen) {
            accumulator += u'.';
            separatorSeen = true;
        }
    }
    const double value = accumulator.toDouble();
    return accumulator != QStringLiteral("0") && text.startsWith(u'-') ? -value : value;
}

QString fixedText(double value, int decimals, QChar decimalSeparator)
{
    QString text = QString::number(value, 'f', decimals);
    // Rounding can leave a bare sign: -0.004 at two places gives "-0.00". The check reads "."
    // because the separator is replaced only afterwards.
    if (text.startsWith(u'-') && valueOf(text, u'.') == 0)
        text.remove(0, 1); // -0.00
    return text.replace(u'.', decimalSeparator);
}

QString numberText(double value, int decimals, QChar decimalSeparator, QChar thousandSeparator)
{
    QString text = fixedText(value, decimals, decimalSeparator);
    const bool negative = text.startsWith(u'-');
    int integerEnd = decimals > 0 ? int(text.indexOf(decimalSeparator)) : int(text.length());
    const int integerStart = negative ? 1 : 0;
    // Working from the right keeps the positions still to come valid: "1234567,89" gets separators
    // at 4 and then 1, giving "1.234.567,89". Stopping above integerStart prevents "-.123".
    for (int position = integerEnd - 3; position > integerStart; position -= 3)
        text.insert(position, thousandSeparator);
    return text;
}

KeyOutcome typeKey(const EditState& state, QChar key, int decimals, QChar decimalSeparator)
{
    if (!isAllowedCharacter(key))
        return refused(state);
    if (key == u',' || key == u'.')
        key = decimalSeparator;
    const bool negative = valueOf(state.text, decimalSeparator) < 0;
    // A digit typed in front of the minus would give "5-12". The minus key itself is exempt
    // because it only toggles the sign.
    if (key != u'-' && negative && state.cursor == 0 && state.selectionLength == 0)
        return refused(state);
    if (key == decimalSeparator && decimals == 0)
        return refused(state);

    // An empty field also counts as fully selected (0 equals 0), so a minus can be typed there to
    // begin a negative number.
    if (key == u'-')
        return allSelected(state) ? passing(state, key) : toggleSign(state, decimalSeparator);

    const int separatorAt = int(state.text.indexOf(decimalSeparator));
    if (key == decimalSeparator && !allSelected(state)) {
        if (separatorAt >= 0)
            return dropped(withCaret(state, separatorAt + 1));
        EditState next = state;
        // Digits right of the caret become the decimals and the excess is cut: "12345" with the
        // caret at 2 and two places shrinks to "1234", and the typed separator makes it "12,34".
        if (state.cursor + decimals < state.text.length()) {
            next.text.truncate(state.cursor + decimals);
            next = withCaret(next, state.cursor);
        }
        return passing(next, key);
    }

    const bool decimalsFull = separatorAt >= 0 && state.cursor > separatorAt
                              && state.selectionLength == 0
                              && state.text.length() - separatorAt - 1 >= decimals;
    if (decimalsFull && !isEditingControlKey(key)) {
        if (state.cursor >= state.text.length())
            return refused(state);
        // Dropping the last digit makes room for the new one: typing 5 at caret 3 in "12,34"
        // leaves "12,3" and results in "12,53".
        EditState next = state;
        next.text.chop(1);
        return passing(withCaret(next, state.cursor), key);
    }
    return passing(state, key);
}

bool inRange(double value, double minValue, double maxValue)
{
    if (minValue == 0 && maxValue == 0)
        return true;
    return minValue <= value && value <= maxValue;
}

} // namespace korva::forms::num_edit
