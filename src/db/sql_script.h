#pragma once

#include <QString>
#include <QStringList>

namespace korva::db {

// Splits an SQL script into statements at top-level semicolons. Quoted strings, quoted
// identifiers, dollar-quoted bodies and comments are kept whole; empty statements are dropped.
QStringList splitSqlScript(const QString& script);

} // namespace korva::db
