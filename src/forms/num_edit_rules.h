#pragma once

#include <QChar>
#include <QString>

namespace korva::forms::num_edit {

// The typing rules of the numeric edit, free of widgets. Positions are character indexes.

// Control characters of the keys the field lets through besides the number's own characters.
inline constexpr char16_t kCopy = 3;
inline constexpr char16_t kBackspace = 8;
inline constexpr char16_t kPaste = 22;
inline constexpr char16_t kCut = 24;

struct EditState {
    QString text;
    int cursor = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};

struct KeyOutcome {
    bool passes = false; // the key goes on to the edit (typed at the caret)
    bool beep = false;   // refused with the default beep
    QChar key;           // the key to type ("," and "." become the decimal separator)
    EditState state;     // the field after the rule, before the key is typed
};

// Value of a text: digits and the first decimal separator count, everything else is dropped; a
// leading "-" makes a non-zero value negative.
double valueOf(const QString& text, QChar decimalSeparator);

// Fixed format: exactly `decimals` places, no thousands separators. Number format adds them.
QString fixedText(double value, int decimals, QChar decimalSeparator);
QString numberText(double value, int decimals, QChar decimalSeparator, QChar thousandSeparator);

// Applies the typing rules to one character. Backspace and the clipboard keys are exempt from
// the full-decimal-places rule: they never push a decimal place out nor get refused by it.
KeyOutcome typeKey(const EditState& state, QChar key, int decimals, QChar decimalSeparator);

// Whether the value lies in the range; both bounds 0 means no range. With one bound set the other
// is 0.
bool inRange(double value, double minValue, double maxValue);

} // namespace korva::forms::num_edit
