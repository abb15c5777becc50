/*
 * Runs the plant's server rules through plain SQL and compares what the database ends up holding
 * with short expected texts. One database copy and one admin connection are set up before the
 * first case and shared until the last. Cases that change data open a Transaction on that
 * connection, make the change, call a stored function where the rule needs one, and read the
 * outcome back before the rollback. Functions ending in _data supply rows, and Qt Test runs the
 * matching case once per row.
 */
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::Query;
using korva::db::Transaction;

// Server rules on boxes, carcass pieces and sales order items, on a copy of the demo plant. Every
// case works inside a transaction that is rolled back.
class PlantRulesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    // Helpers and transactions must share this connection, because uncommitted rows are invisible
    // to another session.
    QSqlDatabase m_admin;

    // An SQL null reads as empty text after toString(), which is what the rows with an empty
    // expected value compare against.
    QVariant scalar(const QString& sql) { return Query(m_admin, sql).scalar(); }
    // Takes finished SQL without bindings, so callers pass fixed texts or join in fragments from
    // their own test rows.
    void exec(const QString& sql) { Query(m_admin, sql).exec(); }

    // One reader weighing of order 1 carrying the given label; returns its id.
    qlonglong insertWeighing(const QString& etiqueta, const QVariant& idRegistroAbate)
    {
        // The id is drawn before the insert so the caller can later delete exactly this weighing.
        // PostgreSQL does not give sequence values back on rollback, so ids differ between runs.
        const qlonglong id = scalar("SELECT nextval('korva_pec.sq_pesagem_desossa')").toLongLong();
        // The number continues from the highest one in order 1. With no weighing there, max() and
        // therefore numero would be null, so the demo order needs at least one. A null
        // idRegistroAbate is stored as SQL null.
        Query(m_admin, "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso,"
                       " usuario, forma_entrada, etiqueta_rastreabilidade, id_registro_abate)"
                       " VALUES (:id, 1, (SELECT max(numero) + 1 FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = 1),"
                       " 40, 'operador', 'A', :etiqueta, :registro)")
            .bind(":id", id)
            .bind(":etiqueta", etiqueta)
            .bind(":registro", idRegistroAbate)
            .exec();
        return id;
    }
    // Shows the six piece marks as one text, side a before the slash and side b after it: only a2
    // set gives 010/000. concat() skips nulls, so a null mark would shorten the text instead of
    // emptying it.
    QString pieceFlags(int idRegistroAbate)
    {
        return Query(m_admin, "SELECT concat(a1, a2, a3, '/', b1, b2, b3) FROM korva_pec.registro_abate"
                              " WHERE id_registro_abate = :id")
            .bind(":id", idRegistroAbate)
            .scalar()
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin("rules_admin");
    }
    void cleanupTestCase()
    {
        // Qt treats a connection as in use while a QSqlDatabase copy refers to it, so the member
        // is emptied before the name is closed, and the database object goes last.
        m_admin = QSqlDatabase();
        korva::db::closeConnection("rules_admin");
        m_database.reset();
    }

    // The demo's export item 1 holds one box of 2 pieces / 20 kg; the totals follow its boxes.
    void order_item_totals_follow_its_boxes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as loaded") << QString() << "2.000/20.000";
        // The loaded box plus this one: 2 + 3 = 5 pieces and 20 + 31.5 = 51.5 kg.
        QTest::newRow("second box") << "INSERT INTO korva_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido,"
                                       " id_lote_entrada, peso, quantidade) VALUES (2, 1, 1, 31.5, 3)"
                                    << "5.000/51.500";
        // With no box left the totals must become zero, not null; a null on either side would make
        // the whole joined text null.
        QTest::newRow("all boxes gone") << "DELETE FROM korva_ven.item_pedido_lote WHERE sequencial_item_pedido = 1"
                                        << "0.000/0.000";
    }
    void order_item_totals_follow_its_boxes()
    {
        QFETCH(QString, change);
        Transaction transaction(m_admin);
        if (!change.isEmpty())
            exec(change);
        // Item 1 is recalculated after the change, and also in the row without one, where the
        // loaded totals must come out unchanged.
        exec("SELECT korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(1)");
        QTEST(scalar("SELECT quantidade_atendida || '/' || peso_atendido FROM korva_ven.item_pedido"
                     " WHERE sequencial_item_pedido = 1").toString(), "expected");
    }

    void order_item_totals_leave_other_items_alone()
    {
        Transaction transaction(m_admin);
        // Item 2 gets totals with no boxes behind them. A recalculation that reached it would
        // therefore show up as zeros instead of 7 and 70.
        exec("INSERT INTO korva_ven.item_pedido (sequencial_item_pedido, id_ordem_venda, sequencial_produto, quantidade,"
             " quantidade_atendida, peso_atendido) VALUES (2, 1, 4, 5, 7, 70)");
        exec("SELECT korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(1)");
        // A number that belongs to neither item used here must not raise an error or spill over to
        // item 2.
        exec("SELECT korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(999)");
        QCOMPARE(scalar("SELECT quantidade_atendida || '/' || peso_atendido FROM korva_ven.item_pedido"
                        " WHERE sequencial_item_pedido = 2").toString(), QString("7.000/70.000"));
    }

    // Every change of a box's cancelled or shipped state is recorded with its reason: the deboning
    // recording (package variable set) or any other change; replication mode is kept.
    void box_state_history_data()
    {
        QTest::addColumn<int>("variavel");
        QTest::addColumn<bool>("replicacao");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("expected");
        // Expected texts read field, old>new value, reason, replication flag. Here variable 1
        // gives PESAGEM_DESOSSA and replication on gives the final 1.
        QTest::newRow("weighing cancels") << 1 << true << "cancelado = 1" << "CANCELADO 0>1 PESAGEM_DESOSSA 1";
        QTest::newRow("other cancel") << 0 << false << "cancelado = 1" << "CANCELADO 0>1 ALTERACAO 0";
        QTest::newRow("shipped") << 0 << false << "expedido = 1" << "EXPEDIDO 0>1 ALTERACAO 0";
        // One update of both columns leaves two history rows, joined by a semicolon in field name
        // order.
        QTest::newRow("both") << 1 << false << "cancelado = 1, expedido = 1"
                              << "CANCELADO 0>1 PESAGEM_DESOSSA 0;EXPEDIDO 0>1 PESAGEM_DESOSSA 0";
        // An update that changes neither state leaves no history row, so string_agg returns null
        // and the text is empty.
        QTest::newRow("other column") << 1 << false << "peso = peso + 1" << QString();
        QTest::newRow("same value") << 0 << false << "cancelado = 0" << QString();
    }
    void box_state_history()
    {
        QFETCH(int, variavel);
        QFETCH(bool, replicacao);
        QFETCH(QString, update);
        Transaction transaction(m_admin);
        // The variable must be set before the update, since the recorded reason depends on its
        // value at that moment.
        Query(m_admin, "SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(CAST(:v AS smallint))")
            .bind(":v", variavel)
            .exec();
        // Replication is switched explicitly in both directions, so a row does not depend on what
        // the session was set to before.
        exec(replicacao ? "SELECT korva.pkg_rpl__enable_replication_mode()" : "SELECT korva.pkg_rpl__disable_replication_mode()");
        exec("UPDATE korva_pcp.lote_entrada SET " + update + " WHERE id_lote_entrada = 1");
        // Variable and replication mode go back to off, because the next rows run on the same
        // connection.
        exec("SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(0::smallint)");
        exec("SELECT korva.pkg_rpl__disable_replication_mode()");
        // Reads the whole history of box 1 without further filter, so the demo data must not
        // already hold entries for it.
        QTEST(scalar("SELECT string_agg(campo || ' ' || valor_anterior || '>' || valor_novo || ' ' || motivo || ' ' || replicacao,"
                     " ';' ORDER BY campo) FROM korva_pcp.historico_lote_entrada WHERE id_lote_entrada = 1")
                  .toString(),
              "expected");
    }

    void box_state_history_names_the_user()
    {
        Transaction transaction(m_admin);
        exec("UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 2");
        // session_user stays the login name even inside a function that runs with its owner's
        // rights, so the history must name who connected.
        QCOMPARE(scalar("SELECT usuario = session_user::text FROM korva_pcp.historico_lote_entrada"
                        " WHERE id_lote_entrada = 2").toBool(), true);
    }

    // A weighing of a traceability label marks its piece as read on the slaughter record; the
    // reversal of the last weighing of the piece clears the mark.
    void traceability_weighing_marks_its_piece_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QVariant>("registro");
        QTest::addColumn<QString>("expected");
        // The last character is the piece, 1 to 3, and the one before it the side: A or 1 for side
        // a, B or 2 for side b. A2 therefore sets a2.
        QTest::newRow("side A shoulder") << "R0000000000001A2" << QVariant(1) << "010/000";
        QTest::newRow("side 2 forequarter") << "R000000000000123" << QVariant(1) << "000/001";
        // Without a record id the digits before the side give it, here record 1.
        QTest::newRow("record from the label") << "R0000000000001B1" << QVariant() << "000/100";
        QTest::newRow("box label") << "00000001" << QVariant(1) << "000/000";
        // Piece 4 has no mark; the weighing is still accepted and leaves all six at 0.
        QTest::newRow("piece type out of range") << "R0000000000001A4" << QVariant(1) << "000/000";
    }
    void traceability_weighing_marks_its_piece()
    {
        QFETCH(QString, etiqueta);
        QFETCH(QVariant, registro);
        Transaction transaction(m_admin);
        // The insert alone has to set the mark; no stored function is called before the marks are
        // read.
        insertWeighing(etiqueta, registro);
        QTEST(pieceFlags(1), "expected");
    }

    void reversal_clears_the_mark_of_the_last_weighing_of_a_piece()
    {
        Transaction transaction(m_admin);
        // Both labels name the same piece, record 2, side a, piece 1, once with A and once with 1
        // as the side. Deleting one must leave a1 set, because the other weighing still counts.
        const qlonglong first = insertWeighing("R0000000000002A1", 2);
        const qlonglong second = insertWeighing("R000000000000211", 2);
        Query(m_admin, "DELETE FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = :id").bind(":id", first).exec();
        QCOMPARE(pieceFlags(2), QString("100/000"));
        Query(m_admin, "DELETE FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = :id").bind(":id", second).exec();
        QCOMPARE(pieceFlags(2), QString("000/000"));
    }

    // What the return screen and its reversal need from the demo: today's order 1 consumed box
    // 00000011 (80.5 kg) and 5 kg of it came back as box 00000012.
    void demo_return_of_todays_order()
    {
        // The condition on r.cancelado drops rows without a return box, so despite the left joins
        // an order with nothing returned yields no row. The order must also be dated today by the
        // server's clock.
        Query query(m_admin,
                    "SELECT p.peso || ' ' || coalesce(sum(e.peso_retorno), 0) || ' ' || string_agg(r.numero_caixa, ',')"
                    "  FROM korva_pcp.lote_entrada l"
                    "  JOIN korva_pec.pesagem_desossa p ON p.id_lote_entrada = l.id_lote_entrada"
                    "  JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = p.id_ordem_producao"
                    "  LEFT JOIN korva_pec.entrada_desossa_retorno e ON e.id_lote_entrada_lido = l.id_lote_entrada"
                    "  LEFT JOIN korva_pcp.lote_entrada r ON r.id_lote_entrada = e.id_lote_entrada_retorno"
                    " WHERE l.numero_caixa = :caixa AND o.data = current_date AND r.cancelado = 0"
                    " GROUP BY p.peso");
        query.bind(":caixa", "00000011");
        QCOMPARE(query.scalar().toString(), QString("80.500 5.000 00000012"));
    }
};

KORVA_TEST(PlantRulesTest)
#include "plant_rules_test.moc"
