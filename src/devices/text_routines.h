#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVariant>
#include <optional>

namespace korva::devices {

// The characters "0" to "9" of the text, in order.
QString SomenteNumeros(const QString& texto);
// The text with every `de` replaced by `para`.
QString SubstituirCaracter(const QString& texto, QChar de, QChar para);
// a when it is not null, otherwise b.
QVariant PrimeiroNaoNulo(const QVariant& a, const QVariant& b);

// Up to `count` characters from the 1-based `index`; an index below 1 counts from the first
// character, one beyond the end gives an empty text (the device layouts are 1-based).
QString copyFrom(const QString& text, qsizetype index, qsizetype count);
// The character at the 1-based position as a text, empty outside the text.
QString characterAt(const QString& text, qsizetype position);
// The single character with the code, or an empty text for code 0 (no delimiter).
QString delimiterText(int code);
// The text as the bytes a device sends (Latin-1); nullopt when a character has no such byte, so
// that no device can ever send the text.
std::optional<QByteArray> deviceBytes(const QString& text);

} // namespace korva::devices
