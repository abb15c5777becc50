/*
 * Checks against a PostgreSQL test database that routines refuse a caller whose company does not
 * own the row and serve one whose company does. Set-up hands some demo rows to company 2 and opens
 * three sessions: an administrator's, which prepares and inspects, and two users' under the role
 * KORVA_USER. A data-driven test runs each statement in a transaction that is rolled back, then
 * compares the SQLSTATE and a text snapshot of the rows. The last test commits its call, because
 * the administrator's separate session must see the result.
 */
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::DbError;
using korva::db::Query;
using korva::db::Transaction;
using korva::test::TestDatabase;

namespace {

const QString kInsufficientPrivilege = QStringLiteral("42501");
const QString kInvalidParameter = QStringLiteral("22023");

} // namespace

// The routines that write with their owner's rights act only on a company the caller may work for.
// The demo operator works for company 1; the supervisor for companies 1 and 2. Here the demo's
// pallet, production table 1, scale set and order 1 (with its weighing 3 of box 11 and that box's
// return 1) belong to company 2.
class DefinerRoutinesCompanyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_database;
    QSqlDatabase m_admin;
    QSqlDatabase m_operator;
    QSqlDatabase m_supervisor;

    const QSqlDatabase& caller(const QString& who) const { return who == u"operator" ? m_operator : m_supervisor; }

    // The SQLSTATE of the call's refusal, rolled back either way; empty when the server ran it.
    static QString refusalOf(const QSqlDatabase& connection, const QString& sql)
    {
        // Declared outside the try block so that it outlives the catch; with no commit, leaving
        // the function rolls back even a call that succeeded.
        Transaction transaction(connection);
        try {
            Query(connection, sql).exec();
        } catch (const DbError& error) {
            return error.sqlState();
        }
        return {};
    }
    QString adminText(const QString& sql) { return Query(m_admin, sql).scalar().toString(); }
    QString companyTwoRows()
    {
        // concat_ws leaves out NULL arguments, so a pallet not yet dismantled adds no part and one
        // that gets a date adds one. string_agg skips NULLs as well, which is why porta is
        // coalesced to '-': a port set from NULL then changes the text.
        return adminText("SELECT concat_ws('|', (SELECT data_desmontagem FROM korva_pcp.pallet WHERE id_pallet = 1),"
                         " (SELECT count(*) FROM korva_pcp.historico_horas_tabela_pcp WHERE id_tabela_pcp = 1),"
                         " (SELECT string_agg(coalesce(porta, '-'), ',' ORDER BY id_parametro_balanca_item)"
                         "    FROM korva_pcp.parametro_balanca_item),"
                         " (SELECT string_agg(id_pesagem_desossa::text, ',' ORDER BY 1) FROM korva_pec.pesagem_desossa"
                         "   WHERE id_ordem_producao = 1),"
                         " (SELECT count(*) FROM korva_pec.entrada_desossa_retorno WHERE id_ordem_producao = 1))");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<TestDatabase>();
        m_admin = m_database->connectAdmin("definer_admin");
        // These updates commit at once and must come before the tests: they make the operator an
        // outsider for the rows, while the supervisor, allowed for companies 1 and 2, still
        // qualifies.
        Query(m_admin, "UPDATE korva_pcp.pallet SET codigo_empresa = 2 WHERE id_pallet = 1").exec();
        Query(m_admin, "UPDATE korva_pcp.tabela_pcp SET codigo_empresa = 2 WHERE id_tabela_pcp = 1").exec();
        Query(m_admin, "UPDATE korva_pcp.parametro_balanca SET codigo_empresa = 2").exec();
        Query(m_admin, "UPDATE korva_pcp.ordem_producao SET codigo_empresa = 2 WHERE id_ordem_producao = 1").exec();
        m_operator = m_database->connectOperator("definer_operator");
        m_supervisor = korva::db::openConnection(
            m_database->settingsFor(TestDatabase::kSupervisor, TestDatabase::kSupervisorPassword), "definer_supervisor");
        // SET ROLE changes the rights in force but not the login: session_user stays the person's,
        // so the two sessions share one set of grants and still differ by user.
        for (const QSqlDatabase& connection : {m_operator, m_supervisor})
            Query(connection, "SET ROLE KORVA_USER").exec();
    }
    void cleanupTestCase()
    {
        // Qt expects no QSqlDatabase copy to remain when its connection is removed, so the members
        // are emptied before the names are closed, and the database object goes last.
        m_admin = m_operator = m_supervisor = QSqlDatabase();
        for (const char* name : {"definer_admin", "definer_operator", "definer_supervisor"})
            korva::db::closeConnection(QString::fromLatin1(name));
        m_database.reset();
    }

    void routines_act_only_for_a_permitted_company_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        const QString pallet = QStringLiteral("SELECT korva_pcp.pkg_pallet__desmontar_pallet(1, 1)");
        const QString ending = QStringLiteral(
            "SELECT korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(1, 'Produção Finalizada', 'E')");
        // The placeholder stands for a whole SQL expression, quotes included, so that NULL can be
        // passed too: 'ttyUSB1' gives (1, 'ttyUSB1') and NULL gives (1, NULL).
        const QString port = QStringLiteral(
            "SELECT korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(1, %1)");
        const QString recording = QStringLiteral(
            "SELECT korva_pec.pkg_pesagem_desossa__gravar_peca(p_id_pesagem_desossa => nextval('korva_pec.sq_pesagem_desossa'),"
            " p_id_ordem_producao => 1, p_peso => 4.5, p_sequencial_produto => NULL, p_usuario => 'operador',"
            " p_forma_entrada => 'M', p_nome_terminal => 'T1')");
        // The cast is needed because PostgreSQL does not narrow an integer literal to smallint
        // when it looks for a matching function.
        const QString reversal = QStringLiteral(
            "SELECT korva_pec.pkg_pesagem_desossa__estornar_etiqueta(3, 11, '00000011', 0::smallint, 'E', 80.5, 1, 110,"
            " '00000011', 1, 1, 1, 10)");
        const QString returnRecorded = QStringLiteral(
            "SELECT * FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno(1, 11, 2.5, 1, 0, 1, 'T1')");
        const QString returnReversed = QStringLiteral("SELECT korva_pec.pkg_entrada_desossa_retorno__estorna_retorno(1, 1)");
        QTest::newRow("operator: other company's weighing recorded") << "operator" << recording << kInsufficientPrivilege;
        QTest::newRow("operator: other company's weighing reversed") << "operator" << reversal << kInsufficientPrivilege;
        QTest::newRow("operator: other company's return recorded") << "operator" << returnRecorded << kInsufficientPrivilege;
        QTest::newRow("operator: other company's return reversed") << "operator" << returnReversed << kInsufficientPrivilege;
        QTest::newRow("operator: other company's pallet") << "operator" << pallet << kInsufficientPrivilege;
        QTest::newRow("operator: other company's table ended") << "operator" << ending << kInsufficientPrivilege;
        QTest::newRow("operator: other company's scale port") << "operator" << port.arg("'ttyUSB1'") << kInsufficientPrivilege;
        // This and the next four rows repeat texts from above under the same role, so their
        // success shows that the operator was refused over the company and not over a missing
        // grant.
        QTest::newRow("supervisor: weighing recorded") << "supervisor" << recording << QString();
        QTest::newRow("supervisor: return reversed") << "supervisor" << returnReversed << QString();
        QTest::newRow("supervisor: pallet") << "supervisor" << pallet << QString();
        QTest::newRow("supervisor: table ended") << "supervisor" << ending << QString();
        QTest::newRow("supervisor: scale port") << "supervisor" << port.arg("'ttyUSB1'") << QString();
        QTest::newRow("supervisor: a path for a port") << "supervisor" << port.arg("'../../etc/passwd'") << kInvalidParameter;
        QTest::newRow("supervisor: a port with blanks inside") << "supervisor" << port.arg("'COM 1'") << kInvalidParameter;
        QTest::newRow("supervisor: an empty port") << "supervisor" << port.arg("''") << kInvalidParameter;
        QTest::newRow("supervisor: no port") << "supervisor" << port.arg("NULL") << kInvalidParameter;
    }
    void routines_act_only_for_a_permitted_company()
    {
        QFETCH(QString, who);
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        // Read through the administrator's own session, which sees committed data only: once
        // refusalOf has ended its transaction, a difference would mean that something outlived the
        // rollback.
        const QString before = companyTwoRows();
        QCOMPARE(refusalOf(caller(who), sql), refusal);
        QCOMPARE(companyTwoRows(), before);
    }

    // The port routine still stores a checked name, trimmed and in capitals, for a permitted caller.
    void a_permitted_caller_stores_the_port()
    {
        // Run without a Transaction, so it commits and the administrator's session can read it: '
        // ttyUSB1 ' loses its blanks and becomes TTYUSB1.
        Query(m_supervisor, "SELECT korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(1, ' ttyUSB1 ')").exec();
        QCOMPARE(adminText("SELECT porta FROM korva_pcp.parametro_balanca_item WHERE id_parametro_balanca_item = 1"),
                 QStringLiteral("TTYUSB1"));
    }
};

// The .moc include has to follow the class, since the code generated for a Q_OBJECT class in a
// .cpp file needs its definition.
KORVA_TEST(DefinerRoutinesCompanyTest)
#include "definer_routines_company_test.moc"
