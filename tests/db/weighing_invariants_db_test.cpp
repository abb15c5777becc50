/*
 * Tries writes that the database must refuse, and close neighbours it must accept, over an
 * administrator's and an operator's connection, and compares the SQLSTATE that comes back with the
 * expected one. The data rows pair a connection name with SQL text or box values; an empty
 * expectation means the server accepts the write. The probes run in transactions that end in a
 * rollback or a refused commit, so the tests can share one demo fixture. The shipped mark and the
 * box number sequence, which the probe's rollback does not restore, are put back by hand.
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

// The first three codes are PostgreSQL's own; those starting with KV are raised by the plant's
// database code.
const QString kUniqueViolation = QStringLiteral("23505");
const QString kCheckViolation = QStringLiteral("23514");
const QString kInsufficientPrivilege = QStringLiteral("42501");
const QString kShippedBox = QStringLiteral("KV004");
const QString kWrongBox = QStringLiteral("KV005");
// Expected for both directions of the rule: a consumed box that no weighing names, and a weighing
// whose box is still open.
const QString kBoxWithoutWeighing = QStringLiteral("KV006");
const QString kBoxNumbersUsedUp = QStringLiteral("KV010");
const QString kAdmin = QStringLiteral("admin");
const QString kOperator = QStringLiteral("operator");

// The SQLSTATE of the statement's refusal, rolled back either way; empty when the server ran it.
QString refusalOf(const QSqlDatabase& connection, const QString& sql)
{
    // Nothing here commits, so both ways out of the function undo the statement and a data row
    // finds the same fixture as the one before it.
    Transaction transaction(connection);
    try {
        Query(connection, sql).exec();
    } catch (const DbError& error) {
        // An empty string already means the server accepted the statement, so an error that
        // carries no SQLSTATE is reported as "?" and cannot pass for a success.
        return error.sqlState().isEmpty() ? QStringLiteral("?") : error.sqlState();
    }
    return {};
}

// A weighing of the demo's order 1 with the given number, weight and date.
QString weighing(const QString& numero, const QString& peso, const QString& data = QStringLiteral("localtimestamp"))
{
    // The arguments are pasted in as SQL text, not bound, so a caller can pass a subselect, a
    // quoted 'NaN' or an expression such as localtimestamp. Strings must come with their own
    // quotes.
    return QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso,"
                          " usuario, forma_entrada, data_movimento)"
                          " VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, %1, %2, 'operador', 'M', %3)")
        .arg(numero, peso, data);
}

// Runs the statements in one transaction, then the checks left for the commit: the SQLSTATE of
// the refusal, or empty when the server accepted it all. A refused transaction is committed, to
// show the commit refuses it; an accepted one is rolled back, leaving the fixture as it was.
QString commitRefusalOf(const QSqlDatabase& connection, const QStringList& statements)
{
    Transaction transaction(connection);
    try {
        // A statement refused on the spot, for lack of a right for example, jumps straight to the
        // outer catch, and the deferred checks are not reached.
        for (const QString& sql : statements)
            Query(connection, sql).exec();
        try {
            // SET CONSTRAINTS ALL IMMEDIATE runs the deferred checks at once. The savepoint
            // confines their failure: unwinding it leaves the outer transaction usable with the
            // checks pending again, so the commit below is a real one and not the commit of an
            // already aborted transaction.
            Transaction checks(connection, Transaction::Savepoint);
            Query(connection, "SET CONSTRAINTS ALL IMMEDIATE").exec();
        } catch (const DbError&) {
            // Expected to throw, as the same checks run again at the commit; the outer catch then
            // returns their SQLSTATE.
            transaction.commit();
        }
    } catch (const DbError& error) {
        return error.sqlState().isEmpty() ? QStringLiteral("?") : error.sqlState();
    }
    return {};
}

// The update that cancels a box counts as consumption while this flag is 1, and as a cancellation
// for another reason while it is 0. The cast is needed because PostgreSQL does not narrow an
// integer argument to smallint when it looks up a function.
const QString kConsumptionFlagOn =
    QStringLiteral("SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(CAST(1 AS smallint))");
const QString kConsumptionFlagOff =
    QStringLiteral("SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(CAST(0 AS smallint))");

// A weighing of the demo's order 1 through the recording routine, of the given weight and box.
QString recording(const QString& peso, const QString& caixa = QStringLiteral("NULL"))
{
    // Weight and box are pasted in as SQL text, which lets the box default to NULL and the weight
    // be a quoted 'NaN'.
    return QStringLiteral("SELECT korva_pec.pkg_pesagem_desossa__gravar_peca(p_id_pesagem_desossa =>"
                          " nextval('korva_pec.sq_pesagem_desossa'), p_id_ordem_producao => 1, p_peso => %1,"
                          " p_sequencial_produto => NULL, p_usuario => 'operador', p_forma_entrada => 'L',"
                          " p_nome_terminal => 'T1', p_id_lote_entrada => %2)")
        .arg(peso, caixa);
}

} // namespace

// What the database refuses whoever writes: the operator's own session with the module's rights and
// the administrator both meet the same rules.
class WeighingInvariantsDbTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    // Also prepares and restores the fixture for the operator's rows, since the operator has no
    // right to write these tables directly.
    QSqlDatabase m_admin;
    QSqlDatabase m_operator;

    // Any name other than kAdmin selects the operator's connection, so a data row must use one of
    // the two constants.
    const QSqlDatabase& connection(const QString& who) const { return who == kAdmin ? m_admin : m_operator; }
    QVariant adminScalar(const QString& sql) { return Query(m_admin, sql).scalar(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin("invariants_admin");
        m_operator = m_database->connectOperator("invariants_operator");
        // Run outside a transaction on purpose: a rollback would undo SET ROLE, and the tests rely
        // on the role lasting for the whole session.
        Query(m_operator, "SET ROLE KORVA_USER").exec();
        Query(m_operator, "SELECT KORVA.PKG_KORVA__SET_EMPRESA(1)").exec();
    }
    void cleanupTestCase()
    {
        m_admin = m_operator = QSqlDatabase();
        korva::db::closeConnection(QStringLiteral("invariants_admin"));
        korva::db::closeConnection(QStringLiteral("invariants_operator"));
        m_database.reset();
    }

    void weighings_break_no_rule_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        // Both subselects are evaluated when the INSERT runs. If the order held numbers 1 to 5,
        // this one would give 1, which is taken, and the next one 6, which is free, so the other
        // rows can fail only for the value they test.
        const QString taken = QStringLiteral("(SELECT min(numero) FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 1)");
        const QString next = QStringLiteral("(SELECT max(numero) + 1 FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 1)");
        const QString returned = QStringLiteral(
            "INSERT INTO korva_pec.entrada_desossa_retorno (id_entrada_desossa_retorno, id_ordem_producao,"
            " id_lote_entrada_lido, id_lote_entrada_retorno, peso_retorno, data) VALUES (-1, 1, 1, 1, %1, %2)");
        // The helper has already streamed the first column, so a row adds just its SQL and its
        // expected refusal.
        auto admin = [](const char* name) -> QTestData& { return QTest::addRow("admin: %s", name) << kAdmin; };
        admin("a sound weighing") << weighing(next, QStringLiteral("12.5")) << QString();
        admin("a number the order already has") << weighing(taken, QStringLiteral("12.5")) << kUniqueViolation;
        // PostgreSQL orders NaN above every other number, so a check for a weight greater than
        // zero would not stop it; it needs a rule of its own.
        admin("weight NaN") << weighing(next, QStringLiteral("'NaN'")) << kCheckViolation;
        admin("weight zero") << weighing(next, QStringLiteral("0")) << kCheckViolation;
        admin("weight below zero") << weighing(next, QStringLiteral("-3")) << kCheckViolation;
        // The server accepts 'infinity' as a valid timestamp, so the refusal has to come from a
        // constraint and not from parsing.
        admin("date infinity") << weighing(next, QStringLiteral("1"), QStringLiteral("'infinity'")) << kCheckViolation;
        admin("date -infinity") << weighing(next, QStringLiteral("1"), QStringLiteral("'-infinity'")) << kCheckViolation;
        admin("return of NaN kg") << returned.arg(QStringLiteral("'NaN'"), QStringLiteral("localtimestamp")) << kCheckViolation;
        admin("return dated infinity") << returned.arg(QStringLiteral("1"), QStringLiteral("'infinity'")) << kCheckViolation;
        // The operator writes weighings only through the recording routine, which takes the number.
        auto operatorRow = [](const char* name) -> QTestData& { return QTest::addRow("operator: %s", name) << kOperator; };
        operatorRow("a sound weighing") << recording(QStringLiteral("12.5")) << QString();
        operatorRow("weight NaN") << recording(QStringLiteral("'NaN'")) << kCheckViolation;
        operatorRow("weight zero") << recording(QStringLiteral("0")) << kCheckViolation;
        operatorRow("weight below zero") << recording(QStringLiteral("-3")) << kCheckViolation;
        // The same number and weight succeed for the administrator, which shows that the refusal
        // is about the right to write and not about the values.
        operatorRow("a weighing written directly") << weighing(next, QStringLiteral("12.5")) << kInsufficientPrivilege;
    }
    void weighings_break_no_rule()
    {
        QFETCH(QString, who);
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf(connection(who), sql), refusal);
    }

    // A shipped box is never consumed by a weighing: not by the recording routine, nor by a direct
    // update with the consumption flag set as the routine sets it. It may still be cancelled for
    // another reason, and an open box is consumed.
    void a_shipped_box_is_never_consumed_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("expedido");
        // Read in the administrator's branch alone; the operator's rows go through the recording
        // routine, which is called without it.
        QTest::addColumn<int>("consumo");
        QTest::addColumn<QString>("refusal");
        QTest::addRow("operator: shipped box weighed") << kOperator << 1 << 1 << kShippedBox;
        QTest::addRow("operator: open box weighed") << kOperator << 0 << 1 << QString();
        QTest::addRow("admin: shipped box consumed") << kAdmin << 1 << 1 << kShippedBox;
        QTest::addRow("admin: shipped box cancelled otherwise") << kAdmin << 1 << 0 << QString();
        QTest::addRow("admin: open box consumed") << kAdmin << 0 << 1 << QString();
    }
    void a_shipped_box_is_never_consumed()
    {
        QFETCH(QString, who);
        QFETCH(int, expedido);
        QFETCH(int, consumo);
        QFETCH(QString, refusal);
        // Committed at once, before the transaction below opens, because the operator's session
        // could not see an uncommitted change made by the administrator's.
        Query(m_admin, "UPDATE korva_pcp.lote_entrada SET expedido = :e WHERE id_lote_entrada = 1").bind(":e", expedido).exec();
        const QSqlDatabase& db = connection(who);
        QString state;
        {
            Transaction transaction(db);
            try {
                if (who == kOperator) {
                    Query(db, recording(QStringLiteral("4.5"), QStringLiteral("1"))).exec();
                } else {
                    // With consumo 0 the update that follows is an ordinary cancellation, which
                    // even a shipped box accepts; with 1 it is a consumption.
                    Query(db, "SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(CAST(:v AS smallint))")
                        .bind(":v", consumo)
                        .exec();
                    Query(db, "UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 1").exec();
                }
            } catch (const DbError& error) {
                state = error.sqlState();
            }
        } // rolled back, the flag with it
        // Must come after the block above: while that transaction is open it may hold a lock on
        // the box's row, and this update on the other connection would wait for it forever. It
        // must also come before QCOMPARE, which leaves the function on a failure and would skip
        // the restore.
        Query(m_admin, "UPDATE korva_pcp.lote_entrada SET expedido = 0 WHERE id_lote_entrada = 1").exec();
        QCOMPARE(state, refusal);
    }

    // A reversal names a weighing and the box it consumed, or it is refused and changes nothing:
    // the demo's weighing of box 00000011 with box 1 (free) is refused.
    void a_reversal_names_the_box_of_its_weighing_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("refusal");
        // Gives six rows, three for each session. The box is kept as text because one of its
        // values is NULL.
        for (const QString& who : {kOperator, kAdmin}) {
            QTest::addRow("%s: another box", qPrintable(who)) << who << "1" << kWrongBox;
            QTest::addRow("%s: no box for a box weighing", qPrintable(who)) << who << "NULL" << kWrongBox;
            QTest::addRow("%s: its own box", qPrintable(who)) << who << "11" << QString();
        }
    }
    void a_reversal_names_the_box_of_its_weighing()
    {
        QFETCH(QString, who);
        QFETCH(QString, box);
        QFETCH(QString, refusal);
        // The demo's return from that box would stop the reversal on its own.
        Query(m_admin, "DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = 11").exec();
        const QSqlDatabase& db = connection(who);
        // Stays open until the end of the test, so the queries after the reversal must use the
        // same connection to see its uncommitted result.
        Transaction transaction(db);
        QString state;
        try {
            Query(db, "SELECT korva_pec.pkg_pesagem_desossa__estornar_etiqueta(3, " + box
                          + ", '00000011', 0::smallint, 'E', 80.5, 1, 110, '00000011', 1, 1, 1, 10)")
                .exec();
        } catch (const DbError& error) {
            state = error.sqlState();
        }
        QCOMPARE(state, refusal);
        // After a refusal the transaction is aborted and the server would reject these queries, so
        // the outcome is read only when the reversal went through: weighing 3 is gone and box 11
        // is open again.
        if (refusal.isEmpty()) {
            QCOMPARE(Query(db, "SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = 3")
                         .scalar()
                         .toInt(),
                     0);
            QCOMPARE(Query(db, "SELECT cancelado FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 11").scalar().toInt(), 0);
        }
    }

    // A box and the weighings that consumed it are checked together at commit: the demo's box 11
    // (consumed by weighing 3) and its free box 1. The routines' own order of writes passes.
    void a_consumed_box_keeps_its_weighings_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("refusal");
        const QString consumeFreeBox = QStringLiteral("UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 1");
        const QString weighingOfFreeBox = QStringLiteral(
            "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, usuario,"
            " forma_entrada, data_movimento, id_lote_entrada) VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1,"
            " (SELECT max(numero) + 1 FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 1), 4.5, 'operador',"
            " 'L', localtimestamp, 1)");
        // Works on a copy, since replace changes the string in place. The number is a subselect,
        // so the second piece takes the number after the first one's.
        const QString secondPieceOfFreeBox = QString(weighingOfFreeBox).replace(QStringLiteral("4.5"), QStringLiteral("3.5"));
        const QString reopenBox11 = QStringLiteral("UPDATE korva_pcp.lote_entrada SET cancelado = 0 WHERE id_lote_entrada = 11");
        const QString deleteWeighing3 = QStringLiteral("DELETE FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = 3");
        const QString dropReturnsOfBox11 =
            QStringLiteral("DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = 11");
        auto row = [](const char* name) -> QTestData& { return QTest::addRow("admin: %s", name) << kAdmin; };
        // Differs from the next row in the flag alone: the same update without it is a
        // cancellation that needs no weighing.
        row("free box consumed without a weighing")
            << QStringList{kConsumptionFlagOn, consumeFreeBox, kConsumptionFlagOff} << kBoxWithoutWeighing;
        row("box cancelled for another reason") << QStringList{consumeFreeBox} << QString();
        row("consumed box reopened under its weighing") << QStringList{reopenBox11} << kBoxWithoutWeighing;
        // The returns that refer to box 11 go first, so that the box rule is what refuses the
        // deletion of the weighing.
        row("weighing deleted from under its box") << QStringList{dropReturnsOfBox11, deleteWeighing3} << kBoxWithoutWeighing;
        // Breaks the rule on both sides at once: box 11 stays consumed without its weighing, and
        // open box 1 gains one.
        row("weighing moved to a free box")
            << QStringList{QStringLiteral("UPDATE korva_pec.pesagem_desossa SET id_lote_entrada = 1 WHERE id_pesagem_desossa = 3")}
            << kBoxWithoutWeighing;
        row("weighing of a box left open") << QStringList{weighingOfFreeBox} << kBoxWithoutWeighing;
        // Between the first and third statements the weighing names an open box, the very state
        // the row above is refused for. It passes here because the check waits for the end of the
        // transaction.
        row("weighing, then its box consumed")
            << QStringList{weighingOfFreeBox, kConsumptionFlagOn, consumeFreeBox, kConsumptionFlagOff} << QString();
        row("two pieces of one box")
            << QStringList{weighingOfFreeBox, kConsumptionFlagOn, consumeFreeBox, kConsumptionFlagOff, secondPieceOfFreeBox}
            << QString();
        // The reverse order of work: box 11 is briefly consumed without a weighing, but by the end
        // it is open and nothing names it.
        row("weighing deleted, then its box opened") << QStringList{dropReturnsOfBox11, deleteWeighing3, reopenBox11} << QString();
        QTest::addRow("operator: two pieces of one box, recorded")
            << kOperator << QStringList{recording(QStringLiteral("4.5"), QStringLiteral("1")),
                                        recording(QStringLiteral("3.5"), QStringLiteral("1"))}
            << QString();
        // The operator's session meets the probes one step earlier: it has no right to write them.
        QTest::addRow("operator: free box consumed without a weighing")
            << kOperator << QStringList{kConsumptionFlagOn, consumeFreeBox} << kInsufficientPrivilege;
        QTest::addRow("operator: consumed box reopened under its weighing") << kOperator << QStringList{reopenBox11}
                                                                           << kInsufficientPrivilege;
        QTest::addRow("operator: weighing deleted from under its box") << kOperator << QStringList{deleteWeighing3}
                                                                      << kInsufficientPrivilege;
        QTest::addRow("admin: box deleted from under its weighing")
            << kAdmin << QStringList{QStringLiteral("DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 11")}
            << kBoxWithoutWeighing;
    }
    void a_consumed_box_keeps_its_weighings()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        // Condenses both tables into one string, weighings before the slash and boxes after it:
        // weighing 3 of box 11 gives "3:11", and that box, consumed, gives "11:1". A weighing
        // without a box is written with 0, as a NULL would make its whole entry vanish from the
        // aggregate.
        const QString state = "SELECT (SELECT string_agg(id_pesagem_desossa || ':' || coalesce(id_lote_entrada, 0), ',' ORDER BY 1)"
                              " FROM korva_pec.pesagem_desossa) || '/' || (SELECT string_agg(id_lote_entrada || ':' || cancelado,"
                              " ',' ORDER BY 1) FROM korva_pcp.lote_entrada)";
        const QString before = adminScalar(state).toString();
        QCOMPARE(commitRefusalOf(connection(who), statements), refusal);
        // Read after commitRefusalOf has ended its transaction, so it shows that neither the
        // refused commit nor the rollback left a change behind.
        QCOMPARE(adminScalar(state).toString(), before);
    }

    // The checked reversal is the only way in: its body cannot be called past the check.
    void the_unchecked_reversal_is_out_of_reach()
    {
        // PostgreSQL checks the right to execute a function before running its body, so the
        // argument values play no part in this refusal.
        QCOMPARE(refusalOf(m_operator, "SELECT korva_pec.pkg_pesagem_desossa__estornar_etiqueta_da_caixa(3, 1, '', "
                                       "0::smallint, 'E', 1, 1, 1, '', 1, 1, 1, 10)"),
                 QStringLiteral("42501"));
    }

    // Past the last number the company's format holds, the generators refuse with a clear message
    // instead of handing out "########", and no box is stored with such a number.
    void box_numbers_never_overflow_the_format_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("sql");
        // There is no refusal column, because all five rows expect the same code and message.
        for (const QString& who : {kOperator, kAdmin}) {
            QTest::addRow("%s: production box number", qPrintable(who))
                << who << QStringLiteral("SELECT korva_pcp.pkg_lote_entrada__gera_numero_caixa(1)");
            QTest::addRow("%s: receipt box number", qPrintable(who))
                << who << QStringLiteral("SELECT korva_ven.pkg_item_recepcao_produto__gera_numero_caixa(1)");
        }
        QTest::addRow("admin: a box stored with an overflowed number")
            << kAdmin
            << QStringLiteral("UPDATE korva_pcp.lote_entrada SET numero_caixa = '########' WHERE id_lote_entrada = 1");
    }
    void box_numbers_never_overflow_the_format()
    {
        QFETCH(QString, who);
        QFETCH(QString, sql);
        const QVariant before = adminScalar("SELECT last_value FROM korva_pcp.sq_numero_caixa");
        // The next number after 99999999 would be 100000000, nine digits where the format holds
        // eight. A rollback does not undo setval, hence the value saved above.
        Query(m_admin, "SELECT setval('korva_pcp.sq_numero_caixa', 99999999)").exec();
        QString refusal;
        QString message;
        {
            // The block ends the probe's transaction before the sequence is restored.
            Transaction transaction(connection(who));
            try {
                Query(connection(who), sql).exec();
            } catch (const DbError& error) {
                refusal = error.sqlState();
                message = error.message();
            }
        }
        // Restored before the comparisons, since a failing one returns from the test and would
        // leave the sequence at its limit for the tests that follow.
        Query(m_admin, "SELECT setval('korva_pcp.sq_numero_caixa', :v)").bind(":v", before).exec();
        QCOMPARE(refusal, kBoxNumbersUsedUp);
        QVERIFY2(message.contains(u"faixa de numeração de caixas esgotada"), qPrintable(message));
    }

    // Below the limit the numbers come out as before.
    void box_numbers_keep_their_format()
    {
        const QVariant before = adminScalar("SELECT last_value FROM korva_pcp.sq_numero_caixa");
        // With two arguments setval marks the value as used, so the next call yields 99999998,
        // which still fits in eight digits.
        Query(m_admin, "SELECT setval('korva_pcp.sq_numero_caixa', 99999997)").exec();
        const QString numero = Query(m_operator, "SELECT korva_ven.pkg_item_recepcao_produto__gera_numero_caixa(1)")
                                   .scalar()
                                   .toString();
        Query(m_admin, "SELECT setval('korva_pcp.sq_numero_caixa', :v)").bind(":v", before).exec();
        QCOMPARE(numero, QStringLiteral("99999998"));
    }
};

KORVA_TEST(WeighingInvariantsDbTest)
#include "weighing_invariants_db_test.moc"
