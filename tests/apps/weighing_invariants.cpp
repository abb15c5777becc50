/*
 * Checks with SQL that weighings are whole after a station was disturbed, and helps a test pick
 * the moment to check. The caller notes the last weighing id beforehand, lets the stations work,
 * waits for the other sessions to end and then asks for what is broken. Each check selects or
 * compares rows and returns one readable text per violation, so an empty list means all the rules
 * held. The checks only read; while another session is still open its transaction may yet commit
 * or roll back and change the answer.
 */
#include "weighing_invariants.h"

#include "db/query.h"

#include <QDeadlineTimer>
#include <QThread>

using korva::db::Query;

namespace korva::test {

namespace {

// Pads to eight digits, 42 giving "00000042". At this fixed width the text order of box numbers is
// also their numeric order, which the BETWEEN on numero_caixa relies on.
QString boxNumber(qint64 number) { return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')); }

// Consumed boxes with other than one weighing, free boxes with one, and consumptions not stamped.
QStringList brokenBoxes(const QSqlDatabase& admin, qint64 firstBox, int boxCount)
{
    // The inner query counts the weighings of each box's lot; the outer one keeps only the boxes
    // that break a rule. A consumed box (cancelado = 1) needs exactly one weighing, a date and a
    // user, and a free one (cancelado = 0) must have no weighing. The length test drops shorter or
    // longer numbers that would fall between the bounds as text.
    Query boxes(admin, QStringLiteral(
                           "SELECT b.numero_caixa, b.cancelado, b.pesagens, b.data_cancelamento IS NULL, "
                           "b.usuario_cancelamento IS NULL "
                           "FROM (SELECT l.numero_caixa, l.cancelado, l.data_cancelamento, l.usuario_cancelamento, "
                           "(SELECT count(*) FROM korva_pec.pesagem_desossa p "
                           "WHERE p.id_lote_entrada = l.id_lote_entrada) AS pesagens "
                           "FROM korva_pcp.lote_entrada l WHERE l.numero_caixa BETWEEN :first AND :last "
                           "AND length(l.numero_caixa) = 8) b "
                           "WHERE (b.cancelado = 1 AND (b.pesagens <> 1 OR b.data_cancelamento IS NULL "
                           "OR b.usuario_cancelamento IS NULL)) OR (b.cancelado = 0 AND b.pesagens > 0) "
                           "ORDER BY b.numero_caixa"));
    // Both bounds are included: first box 100 with 5 boxes reads "00000100" to "00000104". A count
    // of 0 puts the last below the first and matches nothing.
    boxes.bind(QStringLiteral(":first"), boxNumber(firstBox))
        .bind(QStringLiteral(":last"), boxNumber(firstBox + boxCount - 1))
        .exec();
    QStringList broken;
    while (boxes.next())
        broken << QStringLiteral("box %1: cancelado=%2, %3 weighings, date missing %4, user missing %5")
                      .arg(boxes.value(0).toString(), boxes.value(1).toString(), boxes.value(2).toString(),
                           boxes.value(3).toString(), boxes.value(4).toString());
    return broken;
}

// The new weighings of each order are numbered on from the order's last number before, without a
// gap or a repeat: a number is taken only by a weighing that stays.
QStringList brokenNumbers(const QSqlDatabase& admin, qint64 lastWeighingBefore)
{
    // Groups the weighings above :before by order and sets beside them the highest number the
    // order had up to that id, or 0 if it had none. count(DISTINCT numero) leaves nulls out, so a
    // missing number shows both there and in sem_numero, which also counts missing or non-positive
    // weights.
    Query numbers(admin, QStringLiteral(
                             "SELECT n.id_ordem_producao, n.quantas, n.distintas, n.menor, n.maior, "
                             "coalesce((SELECT max(p.numero) FROM korva_pec.pesagem_desossa p "
                             "WHERE p.id_ordem_producao = n.id_ordem_producao "
                             "AND p.id_pesagem_desossa <= :before), 0) AS antes, n.sem_numero "
                             "FROM (SELECT id_ordem_producao, count(*) AS quantas, count(DISTINCT numero) AS distintas, "
                             "min(numero) AS menor, max(numero) AS maior, "
                             "count(*) FILTER (WHERE numero IS NULL OR peso IS NULL OR peso <= 0) AS sem_numero "
                             "FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa > :before "
                             "GROUP BY id_ordem_producao) n"));
    numbers.bind(QStringLiteral(":before"), lastWeighingBefore).exec();
    QStringList broken;
    while (numbers.next()) {
        const qint64 count = numbers.value(1).toLongLong();
        const qint64 before = numbers.value(5).toLongLong();
        // Count, distinct count, lowest and highest together prove an unbroken run. After 7, three
        // weighings must be 8, 9, 10: distinct 3, lowest 8, highest 10. With 8, 9, 9 the distinct
        // count is 2, and with 8, 9, 11 the highest is not 7 + 3.
        const bool whole = numbers.value(2).toLongLong() == count && numbers.value(3).toLongLong() == before + 1
                           && numbers.value(4).toLongLong() == before + count && numbers.value(6).toLongLong() == 0;
        if (!whole)
            broken << QStringLiteral("order %1: %2 weighings, %3 distinct numbers %4..%5 after %6, %7 without "
                                     "number or weight")
                          .arg(numbers.value(0).toString())
                          .arg(count)
                          .arg(numbers.value(2).toString(), numbers.value(3).toString(), numbers.value(4).toString())
                          .arg(before)
                          .arg(numbers.value(6).toString());
    }
    return broken;
}

// Orders whose count and weight kept by the database (korva_pec.total_ordem_pesagem) differ from
// their weighings: a weighing rolled back or cut off must leave its order's totals as they were.
QStringList brokenOrderTotals(const QSqlDatabase& admin)
{
    // The FULL JOIN keeps orders found on one side only, and IS DISTINCT FROM compares null as a
    // value. An order with weighings but no kept totals is therefore reported, where a plain <>
    // would give null and drop it.
    Query totals(admin, QStringLiteral(
                            "SELECT coalesce(t.id_ordem_producao, r.id_ordem_producao), t.qtde_reg, t.peso_reg, "
                            "r.qtde_reg, r.peso_reg FROM korva_pec.total_ordem_pesagem t "
                            "FULL JOIN (SELECT id_ordem_producao, count(*) AS qtde_reg, coalesce(sum(peso), 0) AS peso_reg "
                            "             FROM korva_pec.pesagem_desossa GROUP BY id_ordem_producao) r "
                            "  ON r.id_ordem_producao = t.id_ordem_producao "
                            "WHERE t.qtde_reg IS DISTINCT FROM r.qtde_reg OR t.peso_reg IS DISTINCT FROM r.peso_reg"));
    totals.exec();
    QStringList broken;
    while (totals.next())
        broken << QStringLiteral("order %1: totals kept %2 weighings of %3 kg, recounted %4 of %5 kg")
                      .arg(totals.value(0).toString(), totals.value(1).toString(), totals.value(2).toString(),
                           totals.value(3).toString(), totals.value(4).toString());
    return broken;
}

} // namespace

QStringList brokenWeighings(const QSqlDatabase& admin, qint64 lastWeighingBefore, qint64 firstBox, int boxCount)
{
    // The totals check takes no bounds: it recounts every order in the database, so totals that
    // were already off before the test are reported too.
    return brokenBoxes(admin, firstBox, boxCount) + brokenNumbers(admin, lastWeighingBefore) + brokenOrderTotals(admin);
}

int weighingsSince(const QSqlDatabase& admin, qint64 lastWeighingBefore)
{
    return Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa > :before"))
        .bind(QStringLiteral(":before"), lastWeighingBefore)
        .scalar()
        .toInt();
}

bool waitForOtherSessionsToEnd(const QSqlDatabase& admin, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Every other entry for this database counts, not just those of stations, so a second
        // connection held open by the test itself keeps this from reaching zero.
        const int others = Query(admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                       "WHERE datname = current_database() AND pid <> pg_backend_pid()"))
                               .scalar()
                               .toInt();
        if (others == 0)
            return true;
        // Looked at after the count, so even a timeout of 0 asks the server once.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

} // namespace korva::test
