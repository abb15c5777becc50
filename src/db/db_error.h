#pragma once

#include <QString>
#include <stdexcept>

namespace korva::db {

// A failed statement: the server's message, the statement's marker ("/*PRG #4814*/") and the
// SQLSTATE when the server gave one.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& marker = {}, const QString& sqlState = {});

    QString message() const { return m_message; }
    QString marker() const { return m_marker; }
    QString sqlState() const { return m_sqlState; }

private:
    QString m_message;
    QString m_marker;
    QString m_sqlState;
};

} // namespace korva::db
