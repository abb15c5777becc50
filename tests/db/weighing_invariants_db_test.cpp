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

const QString kUniqueViolation = QStringLiteral("23505");
const QString kCheckViolation = QStringLiteral("23514");
const QString kShippedBox = QStringLiteral("KV004");
const QString kWrongBox = QStringLiteral("KV005");
const QString kBoxNumbersUsedUp = QStringLiteral("KV010");
const QString kAdmin = QStringLiteral("admin");
const QString kOperator = QStringLiteral("operator");

// The SQLSTATE of the statement's refusal, rolled back either way; empty when the server ran it.
QString refusalOf(const QSqlDatabase& connection, const QString& sql)
{
    Transaction transaction(connection);
    try {
        Query(connection, sql).exec();
    } catch (const DbError& error) {
        return error.sqlState().isEmpty() ? QStringLiteral("?") : error.sqlState();
    }
    return {};
}

// A weighing of the demo's order 1 with the given number, weight and date.
QString weighing(const QString& numero, const QString& peso, const QString& data = QStringLiteral("localtimestamp"))
{
    return QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso,"
                          " usuario, forma_entrada, data_movimento)"
                          " VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, %1, %2, 'operador', 'M', %3)")
        .arg(numero, peso, data);
}

} // namespace

// What the database refuses whoever writes: the operator's own session with the module's rights and
// the administrator both meet the same rules.
class WeighingInvariantsDbTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_admin;
    QSqlDatabase m_operator;

    const QSqlDatabase& connection(const QString& who) const { return who == kAdmin ? m_admin : m_operator; }
    QVariant adminScalar(const QString& sql) { return Query(m_admin, sql).scalar(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin("invariants_admin");
        m_operator = m_database->connectOperator("invariants_operator");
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
        const QString taken = QStringLiteral("(SELECT min(numero) FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 1)");
        const QString next = QStringLiteral("(SELECT max(numero) + 1 FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 1)");
        const QString returned = QStringLiteral(
            "INSERT INTO korva_pec.entrada_desossa_retorno (id_entrada_desossa_retorno, id_ordem_producao,"
            " id_lote_entrada_lido, id_lote_entrada_retorno, peso_retorno, data) VALUES (-1, 1, 1, 1, %1, %2)");
        for (const QString& who : {kOperator, kAdmin}) {
            auto row = [&who](const char* name) -> QTestData& { return QTest::addRow("%s: %s", qPrintable(who), name) << who; };
            row("a sound weighing") << weighing(next, QStringLiteral("12.5")) << QString();
            row("a number the order already has") << weighing(taken, QStringLiteral("12.5")) << kUniqueViolation;
            row("weight NaN") << weighing(next, QStringLiteral("'NaN'")) << kCheckViolation;
            row("weight zero") << weighing(next, QStringLiteral("0")) << kCheckViolation;
            row("weight below zero") << weighing(next, QStringLiteral("-3")) << kCheckViolation;
            row("date infinity") << weighing(next, QStringLiteral("1"), QStringLiteral("'infinity'")) << kCheckViolation;
            row("date -infinity") << weighing(next, QStringLiteral("1"), QStringLiteral("'-infinity'")) << kCheckViolation;
        }
        // The operator writes returns only through the return routine.
        QTest::addRow("admin: return of NaN kg")
            << kAdmin << returned.arg(QStringLiteral("'NaN'"), QStringLiteral("localtimestamp")) << kCheckViolation;
        QTest::addRow("admin: return dated infinity")
            << kAdmin << returned.arg(QStringLiteral("1"), QStringLiteral("'infinity'")) << kCheckViolation;
    }
    void weighings_break_no_rule()
    {
        QFETCH(QString, who);
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf(connection(who), sql), refusal);
    }

    // A shipped box is never consumed by a weighing (the consumption flag set, as the recording
    // routine sets it); it may still be cancelled for another reason, and an open box is consumed.
    void a_shipped_box_is_never_consumed_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("expedido");
        QTest::addColumn<int>("consumo");
        QTest::addColumn<QString>("refusal");
        for (const QString& who : {kOperator, kAdmin}) {
            QTest::addRow("%s: shipped box consumed", qPrintable(who)) << who << 1 << 1 << kShippedBox;
            QTest::addRow("%s: shipped box cancelled otherwise", qPrintable(who)) << who << 1 << 0 << QString();
            QTest::addRow("%s: open box consumed", qPrintable(who)) << who << 0 << 1 << QString();
        }
    }
    void a_shipped_box_is_never_consumed()
    {
        QFETCH(QString, who);
        QFETCH(int, expedido);
        QFETCH(int, consumo);
        QFETCH(QString, refusal);
        const QSqlDatabase& db = connection(who);
        Transaction transaction(db);
        Query(db, "UPDATE korva_pcp.lote_entrada SET expedido = :e WHERE id_lote_entrada = 1").bind(":e", expedido).exec();
        Query(db, "SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(CAST(:v AS smallint))")
            .bind(":v", consumo)
            .exec();
        QString state;
        try {
            Query(db, "UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 1").exec();
        } catch (const DbError& error) {
            state = error.sqlState();
        }
        QCOMPARE(state, refusal); // the flag goes back with the transaction
    }

    // A reversal names a weighing and the box it consumed, or it is refused and changes nothing:
    // the demo's weighing of box 00000011 with box 1 (free) is refused.
    void a_reversal_names_the_box_of_its_weighing_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("refusal");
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
        const QSqlDatabase& db = connection(who);
        Transaction transaction(db);
        // The demo's return from that box would stop the reversal on its own.
        Query(db, "DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = 11").exec();
        QString state;
        try {
            Query(db, "SELECT korva_pec.pkg_pesagem_desossa__estornar_etiqueta(3, " + box
                          + ", '00000011', 0::smallint, 'E', 80.5, 1, 110, '00000011', 1, 1, 1, 10)")
                .exec();
        } catch (const DbError& error) {
            state = error.sqlState();
        }
        QCOMPARE(state, refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(Query(db, "SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = 3")
                         .scalar()
                         .toInt(),
                     0);
            QCOMPARE(Query(db, "SELECT cancelado FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 11").scalar().toInt(), 0);
        }
    }

    // The checked reversal is the only way in: its body cannot be called past the check.
    void the_unchecked_reversal_is_out_of_reach()
    {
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
        Query(m_admin, "SELECT setval('korva_pcp.sq_numero_caixa', 99999999)").exec();
        QString refusal;
        QString message;
        {
            Transaction transaction(connection(who));
            try {
                Query(connection(who), sql).exec();
            } catch (const DbError& error) {
                refusal = error.sqlState();
                message = error.message();
            }
        }
        Query(m_admin, "SELECT setval('korva_pcp.sq_numero_caixa', :v)").bind(":v", before).exec();
        QCOMPARE(refusal, kBoxNumbersUsedUp);
        QVERIFY2(message.contains(u"faixa de numeração de caixas esgotada"), qPrintable(message));
    }

    // Below the limit the numbers come out as before.
    void box_numbers_keep_their_format()
    {
        const QVariant before = adminScalar("SELECT last_value FROM korva_pcp.sq_numero_caixa");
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
