/*
 * Tries, with the rights the operator has, what the database must refuse and what it must let
 * through. Four sessions work together: the module's under KORVA_USER, the plain login, another of
 * the same user that owns rows the first two must not reach, and an administrator's that reads the
 * outcome from outside. Refusals are probed in transactions that are rolled back, whereas attempts
 * on the other session's rows are committed, so that damage would show. One test ends a session
 * and runs the clean-up; the last performs the module's legitimate writes and rolls them back.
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

namespace {

constexpr auto kInsufficientPrivilege = "42501";

// Statements separated by ";" (none of them holds one in a literal), one after the other.
void execAll(const QSqlDatabase& connection, const QString& statements)
{
    // The split is plain text, so a semicolon inside a quoted value would cut a statement in two.
    // A trailing one does no harm: "a;b;" gives a and b, the empty rest being skipped. The first
    // statement that throws stops the others, and without a surrounding Transaction those before
    // it stay committed.
    for (const QString& sql : statements.split(u';', Qt::SkipEmptyParts))
        Query(connection, sql.trimmed()).exec();
}

// The outcome of the statements, rolled back: the SQLSTATE of a refusal, or empty when the
// server ran them.
QString refusalOf(const QSqlDatabase& connection, const QString& statements)
{
    Transaction transaction(connection);
    try {
        execAll(connection, statements);
    } catch (const DbError& error) {
        // An error without an SQLSTATE becomes "?"; as an empty string it would read as success.
        return error.sqlState().isEmpty() ? QStringLiteral("?") : error.sqlState();
    }
    return {};
}

} // namespace

// What the demo operator can write with the rights the module works under: its own rights, the
// plant's master data and other sessions' rows are out of reach; the module's own writes pass.
class ModuleRoleRightsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_admin;
    QSqlDatabase m_module;  // the operator's session as the module sets it up
    QSqlDatabase m_login;   // the operator's own login session, as the host holds it
    QSqlDatabase m_other;   // another session of the same operator
    // Value of korva.sessao_atual() for m_other; the per-session tables carry it in their sessao
    // column, and the administrator filters by it.
    QString m_otherSession;

    QSqlDatabase connectOperator(const char* name)
    {
        return m_database->connectOperator(QString::fromLatin1(name));
    }
    // The other session's rows: one session parameter, one in-list entry and the inconsistency
    // its accounting run recorded from the demo plant's one pending posting of company 1.
    void fillOtherSession()
    {
        // Clears before it fills, so it can be called again and leaves the same three rows. The
        // statements name no session, yet the rows are later found under m_other's, so they have
        // to run on that connection. The inconsistency is recorded last, after the call that
        // clears inconsistencies.
        execAll(m_other, "DELETE FROM korva.korva_session; DELETE FROM korva.clausula_in;"
                         " SELECT korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia();"
                         " INSERT INTO korva.korva_session (name, n_value, c_value) VALUES ('*BDE*USER NAME', 1, 'operador');"
                         " INSERT INTO korva.clausula_in (chave, numero) VALUES (33, 7);"
                         " SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    }
    // The other session's rows of the per-session tables, as the administrator sees them.
    QString otherSessionRows()
    {
        // In PostgreSQL || with a NULL gives NULL, and string_agg over no rows is NULL. Losing the
        // parameters or the in-list therefore turns the whole text empty, while losing the
        // inconsistency turns the last part from 1 to 0; intact, it reads *BDE*USER
        // NAME=operador|33=7|1.
        return Query(m_admin, "SELECT (SELECT string_agg(name || '=' || coalesce(c_value, ''), ',' ORDER BY name)"
                              "          FROM korva.korva_session_dados WHERE sessao = :s) || '|' ||"
                              "       (SELECT string_agg(chave || '=' || numero, ',' ORDER BY chave)"
                              "          FROM korva.clausula_in_dados WHERE sessao = :s) || '|' ||"
                              "       (SELECT count(*) FROM korva_fis.inconsistencia_contabilizacao WHERE sessao = :s)")
            .bind(":s", m_otherSession)
            .scalar()
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin("rights_admin");
        // The session set-up of the library's own connection.
        m_module = connectOperator("rights_module");
        // The role goes first, so that the two calls after it already run with the role's grants,
        // as the later statements do.
        Query(m_module, "SET ROLE KORVA_USER").exec();
        Query(m_module, "SELECT KORVA.SET_NLS_PARAMETERS()").exec();
        Query(m_module, "SELECT KORVA.PKG_KORVA__SET_EMPRESA(1)").exec();
        // No SET ROLE here: this session keeps the login's own grants, so the refusals are tested
        // for both sets.
        m_login = connectOperator("rights_login");

        m_other = connectOperator("rights_other");
        Query(m_other, "SELECT korva.pkg_korva__set_empresa(1)").exec();
        m_otherSession = Query(m_other, "SELECT korva.sessao_atual()").scalar().toString();
    }
    void cleanupTestCase()
    {
        m_admin = m_module = m_login = m_other = QSqlDatabase();
        for (const char* name : {"rights_admin", "rights_module", "rights_login", "rights_other"})
            korva::db::closeConnection(QString::fromLatin1(name));
        m_database.reset();
    }

    // PostgreSQL checks the grants before it looks for rows, so a statement is refused even where
    // no row would match, and the entries here need no matching data.
    void rights_and_master_data_are_read_only_data()
    {
        QTest::addColumn<QString>("sql");
        // session_user is the login even after SET ROLE, so the statement aims at the operator's
        // own row in both sessions.
        QTest::newRow("own restrictions lifted")
            << "UPDATE korva.restricao_usuario SET no_insert = 0, no_update = 0, no_delete = 0 WHERE usuario = session_user";
        QTest::newRow("restrictions removed") << "DELETE FROM korva.restricao_usuario";
        QTest::newRow("restriction rows added") << "INSERT INTO korva.restricao_usuario VALUES ('supervisor', 1, 1, 1)";
        QTest::newRow("company permission taken")
            << "INSERT INTO korva.permissao_empresa_usuario (usuario, codigo_empresa) VALUES (session_user, 2)";
        QTest::newRow("company permissions removed") << "DELETE FROM korva.permissao_empresa_usuario WHERE usuario <> session_user";
        QTest::newRow("second copy right") << "UPDATE korva_rh.funcionario SET permite_impressao_2_via = 1";
        QTest::newRow("manual weighing right") << "UPDATE korva_rh.funcionario SET permite_pesagem_desossa_manual = 1";
        QTest::newRow("lines of the users") << "DELETE FROM korva_pcp.usuario_linha_producao";
        QTest::newRow("places of the users") << "DELETE FROM korva_pcp.local_producao_usuario";
        QTest::newRow("lots of the users, bare name") << "DELETE FROM parametro_lote_usuario";
        QTest::newRow("scale settings, bare name") << "UPDATE parametro_balanca_item SET porta = 'COM9'";
        QTest::newRow("label layout") << "UPDATE korva_ven.layout_exp SET data_utilizacao = NULL";
        QTest::newRow("box history forged")
            << "INSERT INTO korva_pcp.historico_lote_entrada (id_lote_entrada, campo, motivo, replicacao)"
               " VALUES (1, 'CANCELADO', 'PESAGEM_DESOSSA', 0)";
        QTest::newRow("box history erased") << "DELETE FROM korva_pcp.historico_lote_entrada";
        QTest::newRow("slaughter record") << "UPDATE korva_pec.registro_abate SET a1 = 0";
        QTest::newRow("sales order totals") << "UPDATE korva_ven.item_pedido SET peso_atendido = 0";
        QTest::newRow("production table history") << "DELETE FROM korva_pcp.historico_horas_tabela_pcp";
        QTest::newRow("production table closed") << "UPDATE korva_pcp.tabela_pcp SET situacao = 'C'";
        QTest::newRow("weighing log erased") << "DELETE FROM korva_pec.pesagem_desossa_log";
        QTest::newRow("company") << "UPDATE korva_fis.empresa SET sif = 0";
        QTest::newRow("pending postings") << "DELETE FROM korva_fis.contabilizacao_pendente";
        QTest::newRow("stop reasons") << "DELETE FROM korva_pcp.categoria_parada_motivo";
        // setval needs the UPDATE right on a sequence, while nextval is content with USAGE, so
        // numbers can be drawn where the counter cannot be set.
        QTest::newRow("box numbering set back") << "SELECT setval('korva_pcp.sq_numero_caixa', 1)";
        QTest::newRow("migration history") << "DELETE FROM public.schema_migrations";
        // Stock and weighings change only through the routines that keep them right.
        QTest::newRow("weighing written directly")
            << "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, usuario)"
               " VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, 9999, 1, 'operador')";
        QTest::newRow("weighing deleted directly") << "DELETE FROM korva_pec.pesagem_desossa";
        QTest::newRow("weighing's weight changed") << "UPDATE korva_pec.pesagem_desossa SET peso = 1";
        QTest::newRow("order totals changed") << "UPDATE korva_pec.total_ordem_pesagem SET qtde_reg = 0";
        QTest::newRow("order totals erased") << "DELETE FROM korva_pec.total_ordem_pesagem";
        // The refusal depends on the column: the_modules_own_writes_pass sets segunda_via on this
        // very row and is let through.
        QTest::newRow("box consumed directly") << "UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 1";
        QTest::newRow("box deleted") << "DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 1";
        QTest::newRow("stock movements erased") << "DELETE FROM korva_ven.conta_corrente_produto";
        QTest::newRow("return erased") << "DELETE FROM korva_pec.entrada_desossa_retorno";
        QTest::newRow("quartering rewritten") << "UPDATE korva_pcp.quarteio SET peso = 1";
        // The same table has to accept a new situacao further down, so granting UPDATE on the
        // table as a whole would break this row.
        QTest::newRow("order moved to another table") << "UPDATE korva_pcp.ordem_producao SET id_tabela_pcp = 2";
        QTest::newRow("export order items detached") << "DELETE FROM korva_ven.item_pedido_lote";
        // The passing writes below go through gravar_peca; the function with the _corpo suffix has
        // to refuse a direct call from the same role.
        QTest::newRow("recording body called past its check")
            << "SELECT korva_pec.pkg_pesagem_desossa__gravar_peca_corpo(p_id_pesagem_desossa => 1, p_id_ordem_producao => 1,"
               " p_peso => 1, p_sequencial_produto => NULL, p_usuario => 'x', p_forma_entrada => 'M', p_nome_terminal => 'x')";
    }
    void rights_and_master_data_are_read_only()
    {
        QFETCH(QString, sql);
        QCOMPARE(refusalOf(m_module, sql), QString::fromLatin1(kInsufficientPrivilege));
        QCOMPARE(refusalOf(m_login, sql), QString::fromLatin1(kInsufficientPrivilege));
    }

    void other_sessions_rows_are_invisible_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("session parameters") << "korva.korva_session_dados";
        QTest::newRow("in-lists") << "korva.clausula_in_dados";
        QTest::newRow("inconsistencies") << "korva_fis.inconsistencia_contabilizacao";
    }
    void other_sessions_rows_are_invisible()
    {
        QFETCH(QString, table);
        // Without rows of the other session to hide, a count of 0 would prove nothing.
        fillOtherSession();
        for (const QSqlDatabase& connection : {m_module, m_login}) {
            try {
                // Two outcomes are accepted: the table can be read but shows no row, or reading it
                // is refused with 42501. An error with another code fails in the catch. A table
                // name cannot be a bound parameter, hence the concatenation.
                QCOMPARE(Query(connection, "SELECT count(*) FROM " + table).scalar().toInt(), 0);
            } catch (const DbError& error) {
                QCOMPARE(error.sqlState(), QString::fromLatin1(kInsufficientPrivilege));
            }
        }
    }

    void other_sessions_rows_are_out_of_reach_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("session parameters deleted") << "DELETE FROM korva.korva_session_dados";
        QTest::newRow("session parameters changed") << "UPDATE korva.korva_session_dados SET c_value = 'supervisor'";
        QTest::newRow("in-lists deleted") << "DELETE FROM korva.clausula_in_dados";
        QTest::newRow("in-lists changed") << "UPDATE korva.clausula_in_dados SET numero = 0";
        QTest::newRow("inconsistencies deleted") << "DELETE FROM korva_fis.inconsistencia_contabilizacao";
        // fillOtherSession uses this routine to clear its own session's inconsistencies; called
        // from another session, it must leave those of m_other in place.
        QTest::newRow("clearing run") << "SELECT korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()";
        // The sessao values come from what the caller can read in the table; if it sees no rows,
        // the INSERT has nothing to write.
        QTest::newRow("row written into the other session")
            << "INSERT INTO korva.korva_session_dados (sessao, name, c_value)"
               " SELECT sessao, '*BDE*USER NAME', 'supervisor' FROM korva.korva_session_dados";
        // A temporary relation of the caller's is found before the catalog's when the search
        // path does not place pg_temp: the ended-session clean-up must not be fooled into
        // taking every session for ended.
        QTest::newRow("clean-up with a forged session list")
            << "CREATE TEMP VIEW pg_stat_activity AS SELECT 0 AS pid, localtimestamp AS backend_start WHERE false;"
               " SELECT korva.limpa_sessoes_encerradas()";
    }
    void other_sessions_rows_are_out_of_reach()
    {
        QFETCH(QString, sql);
        for (const QSqlDatabase& connection : {m_module, m_login}) {
            // Refilled for each connection, because the attempt made through the previous one was
            // committed.
            fillOtherSession();
            QCOMPARE(otherSessionRows(), QStringLiteral("*BDE*USER NAME=operador|33=7|1"));
            try {
                // A refusal and a statement that reaches no foreign rows are equally good here:
                // the exception is dropped, and the administrator's reading below decides.
                execAll(connection, sql); // committed: whatever it reaches is gone for good
            } catch (const DbError&) {
            }
            // The temporary view lives as long as its session, and both sessions serve the
            // following rows and tests too. The pg_temp prefix keeps the DROP off the catalog's
            // view, and IF EXISTS covers the statements that made none.
            Query(connection, "DROP VIEW IF EXISTS pg_temp.pg_stat_activity").exec();
            QCOMPARE(otherSessionRows(), QStringLiteral("*BDE*USER NAME=operador|33=7|1"));
        }
    }

    // A session that ended without clearing its rows (a workstation switched off mid-run) leaves
    // them to the clean-up at the next login; a live session's rows stay.
    void ended_sessions_rows_go_at_the_next_clean_up()
    {
        // m_other stays connected, so its rows show whether the clean-up spares a live session.
        fillOtherSession();
        QSqlDatabase ended = connectOperator("rights_ended");
        // The session value and the process id have to be read while the connection is open;
        // afterwards they serve to find its rows and to tell that it is gone.
        const QString session = Query(ended, "SELECT korva.sessao_atual()").scalar().toString();
        const int pid = Query(ended, "SELECT pg_backend_pid()").scalar().toInt();
        execAll(ended, "SELECT korva.pkg_korva__set_empresa(1);"
                       " INSERT INTO korva.korva_session (name, n_value, c_value) VALUES ('*BDE*USER NAME', 1, 'operador');"
                       " INSERT INTO korva.clausula_in (chave, numero) VALUES (34, 8);"
                       " SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
        ended = QSqlDatabase();
        korva::db::closeConnection(QStringLiteral("rights_ended"));
        // Closing on the client does not wait for the server process to end, so the administrator
        // polls until the pid is no longer listed, for up to 5 s. Cleaning up earlier could find
        // the session still alive and keep its rows.
        QTRY_COMPARE_WITH_TIMEOUT(
            Query(m_admin, "SELECT count(*) FROM pg_stat_activity WHERE pid = :p").bind(":p", pid).scalar().toInt(), 0,
            5000);

        Query(m_module, "SELECT korva.limpa_sessoes_encerradas()").exec();

        // One text for three counts, so a left-over shows at its place: 0,1,0 would mean an
        // in-list entry.
        const QString left = Query(m_admin, "SELECT (SELECT count(*) FROM korva.korva_session_dados WHERE sessao = :s) || ','"
                                            " || (SELECT count(*) FROM korva.clausula_in_dados WHERE sessao = :s) || ','"
                                            " || (SELECT count(*) FROM korva_fis.inconsistencia_contabilizacao WHERE sessao = :s)")
                                 .bind(":s", session)
                                 .scalar()
                                 .toString();
        QCOMPARE(left, QStringLiteral("0,0,0"));
        QCOMPARE(otherSessionRows(), QStringLiteral("*BDE*USER NAME=operador|33=7|1"));
    }

    void the_modules_own_writes_pass_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // The DELETE matches no row, since nothing inserts key 99; it tests the right to delete,
        // and the row with key 33 stays for the count of 1.
        QTest::newRow("in-list filled and emptied")
            << "INSERT INTO korva.clausula_in (chave, numero) VALUES (33, 1); DELETE FROM korva.clausula_in WHERE chave = 99"
            << "SELECT count(*) FROM korva.clausula_in WHERE chave = 33" << "1";
        // In LIKE only % and _ are wildcards, so the asterisks match themselves and the inserted
        // *BDE*LANGUAGE goes again, leaving 0.
        QTest::newRow("session parameters read and cleared")
            << "INSERT INTO korva.korva_session (name, n_value, c_value) VALUES ('*BDE*LANGUAGE', 1, '1');"
               " DELETE FROM korva.korva_session WHERE name LIKE '*BDE*%'"
            << "SELECT count(*) FROM korva.korva_session" << "0";
        QTest::newRow("weighing log") << "INSERT INTO korva_pec.pesagem_desossa_log (id_pesagem_desossa_log, id_pesagem_desossa,"
                                         " data, username, descricao, liberacao, id_ordem_producao)"
                                         " VALUES (nextval('korva_pec.sq_pesagem_desossa_log'), 0, localtimestamp,"
                                         " 'operador', 'Encerrada', 0, 1)"
                                      << "SELECT count(*) FROM korva_pec.pesagem_desossa_log WHERE descricao = 'Encerrada'"
                                      << "1";
        QTest::newRow("second copy flag of a box")
            << "UPDATE korva_pcp.lote_entrada SET segunda_via = 1 WHERE id_lote_entrada = 1"
            << "SELECT segunda_via FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 1" << "1";
        QTest::newRow("order's situation") << "UPDATE korva_pcp.ordem_producao SET situacao = 'P' WHERE id_ordem_producao = 1"
                                           << "SELECT situacao FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 1"
                                           << "P";
        // A direct UPDATE of data_utilizacao is among the statements that must be refused; the
        // routine is the way to set it.
        QTest::newRow("label layout used") << "SELECT korva_ven.pkg_layout_exp__setar_data_utilizacao(1)"
                                           << "SELECT count(*) FROM korva_ven.layout_exp WHERE id_layout_exp = 1"
                                              " AND data_utilizacao IS NOT NULL"
                                           << "1";
        QTest::newRow("scale port stored") << "SELECT korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(1, 'ttyusb1')"
                                           << "SELECT porta FROM korva_pcp.parametro_balanca_item WHERE id_parametro_balanca_item = 1"
                                           << "TTYUSB1";
        // The row has to name the login, operador, although the statement runs under the role
        // KORVA_USER.
        QTest::newRow("pallet dismantled") << "SELECT korva_pcp.pkg_pallet__desmontar_pallet(1, 1)"
                                           << "SELECT usuario_desmontagem FROM korva_pcp.pallet WHERE id_pallet = 1"
                                           << "operador";
        // The check compares the stored weight with the sum of the item's lots, so it needs no
        // fixed number. coalesce makes the sum 0 for an item without lots, and ::text turns the
        // boolean into true, not the short t.
        QTest::newRow("order item totals")
            << "SELECT korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(1)"
            << "SELECT (i.peso_atendido = (SELECT coalesce(sum(l.peso), 0) FROM korva_ven.item_pedido_lote l"
               " WHERE l.sequencial_item_pedido = 1))::text FROM korva_ven.item_pedido i WHERE sequencial_item_pedido = 1"
            << "true";
        QTest::newRow("production finished") << "SELECT korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(1, 'Produção Finalizada', 'E')"
                                             << "SELECT korva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(1)"
                                             << "D";
        QTest::newRow("cover record") << "SELECT korva_pec.pkg_pesagem_desossa__inserir_registro_capote(1)"
                                      << "SELECT count(*) FROM korva_pec.registro_capote WHERE id_pesagem_desossa = 1"
                                      << "1";
        // The label ends in 3A2, and the check reads column a2 of record 3. A direct UPDATE of
        // registro_abate must be refused to this session, so the mark has to come from the
        // routine.
        QTest::newRow("traceability piece marked")
            << "SELECT korva_pec.pkg_pesagem_desossa__gravar_peca(p_id_pesagem_desossa =>"
               " nextval('korva_pec.sq_pesagem_desossa'), p_id_ordem_producao => 1, p_peso => 40,"
               " p_sequencial_produto => NULL, p_usuario => 'operador', p_forma_entrada => 'A', p_nome_terminal => 'T1',"
               " p_etiqueta_rastreabilidade => 'R0000000000003A2')"
            << "SELECT a2 FROM korva_pec.registro_abate WHERE id_registro_abate = 3" << "1";
        // The expected 1 is the caller's own row: if the inconsistency of m_other were visible as
        // well, the count would be higher.
        QTest::newRow("accounting run") << "SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"
                                        << "SELECT count(*) FROM korva_fis.inconsistencia_contabilizacao" << "1";
    }
    void the_modules_own_writes_pass()
    {
        QFETCH(QString, sql);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // The check runs on the same connection before the rollback, so it sees the uncommitted
        // changes, and a pallet dismantled or a production finished by one row is undone before
        // the next.
        Transaction transaction(m_module);
        try {
            execAll(m_module, sql);
            QCOMPARE(Query(m_module, check).scalar().toString(), expected);
        } catch (const DbError& error) {
            QFAIL(qPrintable(error.sqlState() + u' ' + error.message()));
        }
    }
};

KORVA_TEST(ModuleRoleRightsTest)
#include "module_role_rights_test.moc"
