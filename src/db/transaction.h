#pragma once

#include <QSqlDatabase>

namespace korva::db {

// Rolls back unless committed. A transaction opened while another is active on the same
// connection joins it: committing or dropping the inner one leaves the outer one in charge
// (hook racks and pallets hold one transaction across several confirmations).
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool ownsTransaction() const { return m_owner; }

    static bool isActive(const QSqlDatabase& connection);

private:
    QSqlDatabase m_connection;
    bool m_owner = false;
    bool m_done = false;
};

} // namespace korva::db
