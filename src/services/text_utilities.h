#pragma once

#include <QByteArray>
#include <QString>

namespace korva::services {

// Replaces every occurrence of oldText (exact case), scanning on after each replacement in the
// input, so that inserted text is never scanned again. An empty oldText changes nothing.
QString SubstituiTexto(const QString& text, const QString& oldText, const QString& newText);

// Applies SubstituiTexto to every line of a statement's SQL text.
void SubstituiTextoSQL(QString& sql, const QString& oldText, const QString& newText);

// Decodes pairs of hexadecimal digits into bytes read as UTF-16 little-endian characters; stops at
// the first pair that is not hexadecimal; an odd last digit or byte is ignored.
QString HexParaTexto(const QByteArray& hex);

} // namespace korva::services
