/*
 * Exercises the outbox routines on PostgreSQL from several sessions: registering a job, marking it
 * printed or discarded, and listing what a workstation may send. A job is bound to the session
 * that registered it, so the connection that makes a call decides the outcome as much as its
 * arguments do. The static helpers take the connection for that reason, and an administrator's
 * session reads the stored row. The last test ends the supervisor's session on the server, so a
 * test added after it cannot use that connection.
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

// The label outbox as the module role meets it: read as every table, written only through its
// routines, which record who did what, act for a permitted company only, and hand a workstation
// the jobs nobody else is sending.
class LabelOutboxDbTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_database;
    QSqlDatabase m_admin;
    QSqlDatabase m_operator;
    QSqlDatabase m_supervisor;

    static QString refusalOf(const QSqlDatabase& connection, const QString& sql)
    {
        // The statement runs in a transaction that is never committed, so the permitted
        // registration leaves no job behind for the tests that follow.
        Transaction transaction(connection);
        try {
            Query(connection, sql).exec();
        } catch (const DbError& error) {
            return error.sqlState();
        }
        return {};
    }
    static double record(const QSqlDatabase& connection, int company, const QString& terminal, int secondCopy = 0)
    {
        // The casts fix the arguments as numeric for the function lookup, whatever type the driver
        // gives the bound integers; the label is bound as a QByteArray so that it passes as
        // binary. A copy of 1 makes it a second copy, which the row later shows in
        // segunda_via_por.
        return Query(connection, "SELECT korva_pec.pkg_etiqueta_pendente__registrar(CAST(:company AS numeric), "
                                 ":terminal, 'tcp://127.0.0.1:9100', :bytes, NULL, NULL, '00000001', "
                                 "CAST(:copy AS numeric))")
            .bind(":company", company)
            .bind(":terminal", terminal)
            .bind(":bytes", QByteArray("^XA^FDlabel^FS^XZ\r\n"))
            .bind(":copy", secondCopy)
            .scalar()
            .toDouble();
    }
    // Ids come back in the order the server lists them, and the tests compare that order too.
    // Listing also locks the rows for the surrounding transaction; outside one, the locks end with
    // the statement.
    static QList<double> pendingFor(const QSqlDatabase& connection, const QString& terminal)
    {
        Query pending(connection, "SELECT id_etiqueta_pendente FROM korva_pec.pkg_etiqueta_pendente__pendentes(:terminal)");
        pending.bind(":terminal", terminal).exec();
        QList<double> ids;
        while (pending.next())
            ids << pending.value(0).toDouble();
        return ids;
    }
    QString adminText(const QString& sql, double id)
    {
        return Query(m_admin, sql).bind(":id", id).scalar().toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<TestDatabase>();
        m_admin = m_database->connectAdmin("outbox_admin");
        m_operator = m_database->connectOperator("outbox_operator");
        m_supervisor = korva::db::openConnection(
            m_database->settingsFor(TestDatabase::kSupervisor, TestDatabase::kSupervisorPassword), "outbox_supervisor");
        for (const QSqlDatabase& connection : {m_operator, m_supervisor})
            Query(connection, "SET ROLE KORVA_USER").exec();
    }
    void cleanupTestCase()
    {
        m_admin = m_operator = m_supervisor = QSqlDatabase();
        for (const char* name : {"outbox_admin", "outbox_operator", "outbox_supervisor"})
            korva::db::closeConnection(QString::fromLatin1(name));
        m_database.reset();
    }

    void the_table_is_written_only_through_its_routines_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("read") << "SELECT count(*) FROM korva_pec.etiqueta_pendente" << "";
        QTest::newRow("delete") << "DELETE FROM korva_pec.etiqueta_pendente" << "42501";
        // The values need not be valid: PostgreSQL checks the right to the table before it builds
        // a row.
        QTest::newRow("insert") << "INSERT INTO korva_pec.etiqueta_pendente (id_etiqueta_pendente, codigo_empresa, "
                                   "nome_terminal, porta, conteudo, sessao, criada_em, criada_por) VALUES (1, 1, 'X', "
                                   "'PRN', 'x', 's', now(), 'someone')"
                                << "42501";
        QTest::newRow("mark by hand") << "UPDATE korva_pec.etiqueta_pendente SET impressa_em = now()" << "42501";
        QTest::newRow("company without permission") << "SELECT korva_pec.pkg_etiqueta_pendente__registrar(2, 'X', "
                                                       "'PRN', 'x', NULL, NULL, NULL, 0)"
                                                    << "42501";
        QTest::newRow("no port") << "SELECT korva_pec.pkg_etiqueta_pendente__registrar(1, 'X', ' ', 'x', NULL, NULL, "
                                    "NULL, 0)"
                                 << "22023";
        // 23514 is PostgreSQL's check_violation, the code of a broken check constraint, unlike the
        // 22023 of the row above.
        QTest::newRow("empty job") << "SELECT korva_pec.pkg_etiqueta_pendente__registrar(1, 'X', 'PRN', '', NULL, "
                                      "NULL, NULL, 0)"
                                   << "23514";
        QTest::newRow("a generator's label without its layout") << "SELECT korva_pec.pkg_etiqueta_pendente__registrar_pedido("
                                                                   "1, 'X', 'PRN', '00000001', NULL, NULL, NULL, NULL, NULL)"
                                                                << "22023";
        QTest::newRow("a generator's label for a company without permission")
            << "SELECT korva_pec.pkg_etiqueta_pendente__registrar_pedido(2, 'X', 'PRN', '00000001', 1, 1, NULL, NULL, NULL)"
            << "42501";
        // Counterpart of the "company without permission" row: the arguments differ in the company
        // alone, so the refusal there is due to it.
        QTest::newRow("permitted company") << "SELECT korva_pec.pkg_etiqueta_pendente__registrar(1, 'X', 'PRN', 'x', "
                                              "NULL, NULL, NULL, 0)"
                                           << "";
    }
    void the_table_is_written_only_through_its_routines()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf(m_operator, sql), refusal);
    }

    // Printed once, discarded once, each with its time; the user who discarded a job, and the one
    // who asked for a second copy, are the session's.
    void marks_and_discards_are_logged_once()
    {
        const double printed = record(m_operator, 1, "DESOSSA07");
        const double discarded = record(m_operator, 1, "DESOSSA07", 1);
        // Of the two routines used here, marcar_impressa alone takes a port, which %2 adds: its
        // call ends in (CAST(:id AS numeric), 'LPT1'), that of descartar in (CAST(:id AS
        // numeric)). The result tells whether this call changed the job.
        auto call = [this](const char* routine, double id) {
            return Query(m_operator, QStringLiteral("SELECT korva_pec.pkg_etiqueta_pendente__%1(CAST(:id AS numeric)%2)")
                                         .arg(QString::fromLatin1(routine),
                                              QString::fromLatin1(qstrcmp(routine, "marcar_impressa") == 0 ? ", 'LPT1'" : "")))
                .bind(":id", id)
                .scalar()
                .toBool();
        };
        // The order matters: the first mark wins, a repeat and a later discard get false, and for
        // the other job the discard comes first and shuts out the mark.
        QVERIFY(call("marcar_impressa", printed));
        QVERIFY(!call("marcar_impressa", printed));
        QVERIFY(!call("descartar", printed));
        QVERIFY(call("descartar", discarded));
        QVERIFY(!call("marcar_impressa", discarded));
        // concat_ws drops NULLs, while the IS NOT NULL tests always give t or f. The printed job
        // has no discarding user and no second-copy user, so six columns shrink to
        // operador|LPT1|t|f; the discarded one lacks just the port and gives five parts.
        const QString row = "SELECT concat_ws('|', criada_por, porta_impressa, impressa_em IS NOT NULL, descartada_por, "
                            "descartada_em IS NOT NULL, segunda_via_por) FROM korva_pec.etiqueta_pendente "
                            "WHERE id_etiqueta_pendente = :id";
        QCOMPARE(adminText(row, printed), QStringLiteral("operador|LPT1|t|f"));
        QCOMPARE(adminText(row, discarded), QStringLiteral("operador|f|operador|t|operador"));
    }

    // A workstation gets its own session's jobs and those of ended sessions; a live station's job
    // is that station's, and a job another transaction holds is passed over.
    void a_workstation_gets_the_jobs_nobody_else_is_sending()
    {
        const double own = record(m_operator, 1, "DESOSSA08");
        const double others = record(m_supervisor, 1, "DESOSSA08");
        record(m_operator, 1, "DESOSSA09");
        QCOMPARE(pendingFor(m_operator, "DESOSSA08"), QList<double>{own});

        // pg_backend_pid answers for the session that asks, so it has to run on the supervisor's
        // connection before the administrator ends it.
        const int pid = Query(m_supervisor, "SELECT pg_backend_pid()").scalar().toInt();
        // The second argument makes PostgreSQL wait up to 5000 ms for the process to exit; a bare
        // signal could leave the session alive when the list is read.
        Query(m_admin, "SELECT pg_terminate_backend(:pid, 5000)").bind(":pid", pid).exec();
        QCOMPARE(pendingFor(m_operator, "DESOSSA08"), (QList<double>{own, others}));

        Transaction holding(m_operator);
        QCOMPARE(pendingFor(m_operator, "DESOSSA08").size(), 2); // locked for this transaction now
        QSqlDatabase second = m_database->connectOperator("outbox_operator_2");
        Query(second, "SET ROLE KORVA_USER").exec();
        // Empty for two reasons: one job belongs to the first session, which is alive, and the
        // other is locked by it and is skipped without waiting.
        QVERIFY(pendingFor(second, "DESOSSA08").isEmpty());
        holding.rollback();
        QCOMPARE(pendingFor(second, "DESOSSA08"), QList<double>{others}); // the first session's own job is its
        second = QSqlDatabase();
        korva::db::closeConnection(QStringLiteral("outbox_operator_2"));
    }
};

KORVA_TEST(LabelOutboxDbTest)
#include "label_outbox_db_test.moc"
