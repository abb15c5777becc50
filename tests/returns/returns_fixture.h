/*
 * Gives the return tests a demo database and a list context that needs no screen. ReturnsDatabase
 * opens an operator session, binds it under the name the program's queries look up, and keeps an
 * administrator session beside it for set-up. ReturnListDouble answers with fixed line data and
 * the one order last looked up. Its lookup names no connection, so a ReturnsDatabase has to be
 * alive before setCurrentOrder runs.
 */
#pragma once

#include "db/databases.h"
#include "db/query.h"
#include "station/list_context.h"
#include "test_database.h"

#include <memory>

namespace korva::test {

// The entry list as the return screens read it: line 1 of company 1 and the current order.
class ReturnListDouble : public station::ListContext {
public:
    station::Row order;
    station::Row line() const override
    {
        return {{QStringLiteral("ID_LINHA_PRODUCAO"), 1}, {QStringLiteral("CODIGO_EMPRESA"), 1}};
    }
    station::Row parametros() const override { return {}; }
    station::Row processo() const override { return {}; }
    station::Row currentRow() const override { return order; }
    // An unknown id returns false and leaves the previous order in place. The inner join makes an
    // order whose product is missing count as unknown too.
    bool setCurrentOrder(double idOrdemProducao) override
    {
        db::Query query(QStringLiteral("SELECT o.id_ordem_producao, o.id_tabela_pcp, p.codigo_produto "
                                       "FROM korva_pcp.ordem_producao o JOIN korva_ven.produto p "
                                       "ON p.sequencial_produto = o.sequencial_produto WHERE o.id_ordem_producao = :id"));
        query.bind(QStringLiteral("id"), idOrdemProducao);
        if (!query.next())
            return false;
        order = {{QStringLiteral("ID_ORDEM_PRODUCAO"), query.value(0)},
                 {QStringLiteral("ID_TABELA_PCP"), query.value(1)},
                 {QStringLiteral("CODIGO_PRODUTO"), query.value(2)}};
        return true;
    }
    QDate data() const override { return QDate::currentDate(); }
    QString nomeTerminal() const override { return QStringLiteral("DESOSSA01"); }
    QString aliasTerminal() const override { return QStringLiteral("DESOSSA01"); }
    int localProducao() const override { return 0; }
};

// A test class's copy of the demo plant: the operator's session as "Data_Base" with company 1,
// and the administrator's connection for set-up the operator may not do.
class ReturnsDatabase {
public:
    ReturnsDatabase()
    {
        m_database = std::make_unique<TestDatabase>();
        db::bindDatabase(QString::fromLatin1(db::kDataBase), m_database->connectOperator(QStringLiteral("returns-main")));
        // Runs after the bind because this query names no connection and has to reach the
        // operator's session.
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        m_admin = m_database->connectAdmin(QStringLiteral("returns-admin"));
    }
    ~ReturnsDatabase()
    {
        // The name is unbound before its connection closes, and m_admin gives up its handle first,
        // since Qt reports a connection as still in use while a QSqlDatabase copy refers to it.
        // m_database goes last, after this body.
        db::unbindDatabase(QString::fromLatin1(db::kDataBase));
        db::closeConnection(QStringLiteral("returns-main"));
        m_admin = QSqlDatabase();
        db::closeConnection(QStringLiteral("returns-admin"));
    }
    TestDatabase& database() { return *m_database; }
    void admin(const QString& sql) { db::Query(m_admin, sql).exec(); }
    static QVariant value(const QString& sql) { return db::Query(sql).scalar(); }

private:
    std::unique_ptr<TestDatabase> m_database;
    QSqlDatabase m_admin;
};

} // namespace korva::test
