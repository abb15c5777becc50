#pragma once

#include <QSqlDatabase>
#include <QString>

namespace korva::db {

// Rolls back unless committed. A transaction whose session the server ended is over: committing it
// throws, and it never touches the transaction of the session opened after it. A transaction opened while another is active on the same
// connection joins it: committing or dropping the inner one leaves the outer one in charge
// (hook racks and pallets hold one transaction across several confirmations).
//
// A failed statement makes the server refuse everything until the transaction is rolled back,
// so a joined scope that fails dooms the outer transaction. A scope whose failure the caller
// survives joins with `Savepoint`: dropping it rolls back to its savepoint only, and the outer
// transaction goes on.
class Transaction {
public:
    enum Nesting { Join, Savepoint };

    explicit Transaction(const QSqlDatabase& connection, Nesting nesting = Join);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool ownsTransaction() const { return m_owner; }

    static bool isActive(const QSqlDatabase& connection);
    // A statement failed on the connection: while a transaction is active, the server refuses
    // every statement until the transaction or the innermost savepoint is rolled back.
    static void statementFailed(const QSqlDatabase& connection);
    static bool isAborted(const QSqlDatabase& connection);
    // The server ended the session: its transaction is gone with it.
    static void sessionEnded(const QSqlDatabase& connection);

private:
    void runOnServer(const QString& sql);
    void finish(bool commit);

    QSqlDatabase m_connection;
    bool m_owner = false;
    bool m_done = false;
    QString m_savepoint;
    quint64 m_generation = 0;
};

} // namespace korva::db
