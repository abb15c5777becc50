#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace korva::db {

// A failed statement: the server's message, the statement's marker ("/*PRG #4814*/") and the
// SQLSTATE when the server gave one.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& marker = {}, const QString& sqlState = {});

    // The error of a statement the server refused, with the server's main message only: the
    // DETAIL, HINT and CONTEXT lines that follow it quote the statement's values.
    static DbError fromSqlError(const QSqlError& error, const QString& marker = {});

    QString message() const { return m_message; }
    QString marker() const { return m_marker; }
    QString sqlState() const { return m_sqlState; }

    // The error as it may be logged: marker, SQLSTATE and the main message, with the quoted
    // input of a data error (class 22, "invalid input syntax ...: \"...\"") masked.
    QString loggable() const;

private:
    QString m_message;
    QString m_marker;
    QString m_sqlState;
};

} // namespace korva::db
