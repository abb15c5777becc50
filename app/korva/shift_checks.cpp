/*
 * Checks the database and the printed label files after a scripted shift and turns each rule into
 * a ShiftCheck holding a name, a verdict and a line of counts. checkShift runs the checks one
 * after another on one connection; they share no state beyond the plan, the report and the label
 * jobs passed in, and they only read. Weighings of the shift are told apart by ids above
 * plan.lastWeighingBefore, its boxes by the number range that kShiftBox and bindBoxes put into a
 * statement. The label jobs come from readLabelJobs, which has to run first because checkShift
 * takes its result. A failed check does not stop the later ones.
 */
#include "shift_checks.h"

#include "db/query.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <numeric>

using korva::db::Query;

namespace {

// Pads to eight digits, so 1234 becomes "00001234". The equal width lets the text comparison in
// kShiftBox order boxes as their numbers would.
QString boxNumber(qint64 number) { return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')); }
QString firstBox(const ShiftPlan& plan) { return boxNumber(plan.firstBox); }
// The range is inclusive, hence the minus one: first box 1001 with 50 boxes ends at 1050. With no
// boxes the last falls below the first and the BETWEEN matches nothing.
QString lastBox(const ShiftPlan& plan) { return boxNumber(plan.firstBox + plan.allBoxes() - 1); }

// The shift's boxes, single and on pallets, as a condition on korva_pcp.lote_entrada `l`.
const QString kShiftBox = QStringLiteral("l.numero_caixa BETWEEN :first AND :last AND length(l.numero_caixa) = 8");

// Fills the two placeholders kShiftBox names, so every statement that embeds it must pass through
// here before it runs. The same query comes back so that exec() can be chained.
Query& bindBoxes(Query& query, const ShiftPlan& plan)
{
    query.bind(QStringLiteral(":first"), firstBox(plan)).bind(QStringLiteral(":last"), lastBox(plan));
    return query;
}

// Writes the ids as a PostgreSQL array literal: 5 and 7 give "{5,7}". An empty list gives "{}",
// which casts to an empty array, so = ANY matches no row.
QString idList(const QList<qint64>& ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts << QString::number(id);
    return QLatin1Char('{') + texts.join(u',') + QLatin1Char('}');
}

// Compares the rows written since the shift began with what the stations reported: 40 weighings
// and 3 reversals must leave 37 rows. The count alone could hide two errors that cancel out, so it
// also demands that none of the reversed ids is still present.
ShiftCheck weighingsRecorded(const QSqlDatabase& admin, const ShiftPlan& plan, const ShiftReport& report)
{
    Query rows(admin, QStringLiteral("SELECT count(*), count(*) FILTER (WHERE id_pesagem_desossa = ANY (CAST(:reversed AS bigint[]))) "
                                     "FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa > :before"));
    rows.bind(QStringLiteral(":before"), plan.lastWeighingBefore)
        .bind(QStringLiteral(":reversed"), idList(report.reversed))
        .exec();
    // An aggregate without GROUP BY gives one row even when nothing matches, so the result of
    // next() needs no test, but the call must come before value().
    rows.next();
    const int count = rows.value(0).toInt();
    const int reversedPresent = rows.value(1).toInt();
    // An id reported as reversed twice lowers the expected count twice although only one row can
    // go. For 5, 5, 7 the list has 3 entries and the set 2, which fails the check.
    const int distinctReversed = int(QSet<qint64>(report.reversed.cbegin(), report.reversed.cend()).size());
    const int expected = report.weighings - int(report.reversed.size());
    return {QStringLiteral("weighings recorded = weighings of the confirms the stations saw recorded - reversals"),
            count == expected && reversedPresent == 0 && distinctReversed == report.reversed.size(),
            QStringLiteral("%1 rows; %2 written, %3 reversed (%4 of them still present, %5 distinct)")
                .arg(count)
                .arg(report.weighings)
                .arg(report.reversed.size())
                .arg(reversedPresent)
                .arg(distinctReversed)};
}

// Consumption as it stands: a box a reversal opened again has no weighing and may be consumed
// again; what counts is the weighings that stay.
QList<ShiftCheck> boxesConsumedOnce(const QSqlDatabase& admin, const ShiftPlan& plan)
{
    // The inner select yields one row per box with its state and number of weighings, and the
    // filters count over those rows. Here cancelado = 1 stands for a consumed box and 0 for a free
    // one. The weighings are not limited to the shift's ids, so an older weighing of the same box
    // counts too.
    Query boxes(admin, QStringLiteral(
                           "SELECT count(*) FILTER (WHERE b.cancelado = 1), "
                           "count(*) FILTER (WHERE b.pesagens > 1), "
                           "count(*) FILTER (WHERE b.cancelado = 1 AND b.pesagens <> 1), "
                           "count(*) FILTER (WHERE b.cancelado = 0 AND b.pesagens > 0) "
                           "FROM (SELECT l.cancelado, (SELECT count(*) FROM korva_pec.pesagem_desossa p "
                           "WHERE p.id_lote_entrada = l.id_lote_entrada) AS pesagens "
                           "FROM korva_pcp.lote_entrada l WHERE ")
                           + kShiftBox + QStringLiteral(") b"));
    bindBoxes(boxes, plan).exec();
    boxes.next();
    const int consumed = boxes.value(0).toInt();
    const int twice = boxes.value(1).toInt();
    const int consumedWithout = boxes.value(2).toInt();
    const int freeButWeighed = boxes.value(3).toInt();
    // One result feeds two checks. A consumed box with two weighings fails both, one with none
    // fails only the second, and so does a free box with one.
    return {{QStringLiteral("every box weighed at most once (weighings that stay)"), twice == 0,
             QStringLiteral("%1 of %2 boxes consumed, %3 weighed more than once").arg(consumed).arg(plan.allBoxes()).arg(twice)},
            {QStringLiteral("every consumed box has exactly one weighing, every free box none"),
             consumedWithout == 0 && freeButWeighed == 0,
             QStringLiteral("%1 consumed without exactly one weighing, %2 free with a weighing")
                 .arg(consumedWithout)
                 .arg(freeButWeighed)}};
}

// The boxes the stations read as bad labels (blocked, expired) are refused at the reading: no
// weighing of the shift may consume one afterwards.
ShiftCheck refusedBoxesNotConsumed(const QSqlDatabase& admin, const ShiftPlan& plan)
{
    // Counts weighings rather than boxes, and only those with ids above the mark taken before the
    // shift, so an earlier weighing of either box does not fail the check.
    const int taken = Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa p "
                                                  "JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = p.id_lote_entrada "
                                                  "WHERE p.id_pesagem_desossa > :before "
                                                  "AND l.numero_caixa IN (:blocked, :expired)"))
                          .bind(QStringLiteral(":before"), plan.lastWeighingBefore)
                          .bind(QStringLiteral(":blocked"), QString::fromLatin1(ShiftPlan::kBlockedBox))
                          .bind(QStringLiteral(":expired"), QString::fromLatin1(ShiftPlan::kExpiredBox))
                          .scalar()
                          .toInt();
    return {QStringLiteral("no box refused at its reading consumed"), taken == 0,
            QStringLiteral("%1 weighings of the blocked or the expired box").arg(taken)};
}

// Groups the whole table, not just the shift's rows, so a number the shift reused from an earlier
// weighing of the same order is found. Each pair of order and number counts once however often it
// repeats: a number used three times adds 1.
ShiftCheck numbersUniquePerOrder(const QSqlDatabase& admin)
{
    const int repeated = Query(admin, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM korva_pec.pesagem_desossa "
                                                     "GROUP BY id_ordem_producao, numero HAVING count(*) > 1) d"))
                             .scalar()
                             .toInt();
    return {QStringLiteral("weighing numbers unique per order"), repeated == 0,
            QStringLiteral("%1 numbers used more than once").arg(repeated)};
}

// The totals the database keeps per order as weighings are written equal a recount of every weighing:
// an order missing on either side, or with another count or weight, differs.
ShiftCheck orderTotalsKept(const QSqlDatabase& admin)
{
    // The full join keeps orders found on one side only, with NULLs for the other. IS DISTINCT
    // FROM treats NULL against a value as a difference; with <> the comparison would give NULL and
    // the WHERE would drop exactly those orders.
    const int differing =
        Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.total_ordem_pesagem t "
                                    "FULL JOIN (SELECT id_ordem_producao, count(*) AS qtde_reg, coalesce(sum(peso), 0) AS peso_reg "
                                    "             FROM korva_pec.pesagem_desossa GROUP BY id_ordem_producao) r "
                                    "  ON r.id_ordem_producao = t.id_ordem_producao "
                                    "WHERE t.qtde_reg IS DISTINCT FROM r.qtde_reg OR t.peso_reg IS DISTINCT FROM r.peso_reg"))
            .scalar()
            .toInt();
    return {QStringLiteral("order totals equal a recount of the weighings"), differing == 0,
            QStringLiteral("%1 orders whose kept count or weight differs from their weighings").arg(differing)};
}

// The inner pieces of the hooks (every piece but the last): they have no label of their own.
// Returns their ids; `broken` counts hooks whose pieces are not all there.
QSet<qint64> innerHookPieces(const QSqlDatabase& admin, const ShiftPlan& plan, const QList<HookRecord>& hooks,
                             int& broken)
{
    // The caller must set `broken` to zero beforehand, since it is only ever incremented here.
    QSet<qint64> pieces;
    for (const HookRecord& hook : hooks) {
        Query query(admin, QStringLiteral("SELECT id_pesagem_desossa, numero FROM korva_pec.pesagem_desossa "
                                          "WHERE id_ordem_producao = :order AND numero BETWEEN :low AND :high "
                                          "AND id_pesagem_desossa > :before"));
        // A hook's pieces carry consecutive numbers within its order and the report keeps only the
        // last: last number 12 with 3 pieces spans 10 to 12, of which 10 and 11 are inner. A hook
        // of one piece has no inner piece.
        query.bind(QStringLiteral(":order"), hook.order)
            .bind(QStringLiteral(":low"), hook.lastNumber - hook.pieces + 1)
            .bind(QStringLiteral(":high"), hook.lastNumber)
            .bind(QStringLiteral(":before"), plan.lastWeighingBefore)
            .exec();
        int rows = 0;
        while (query.next()) {
            ++rows;
            if (query.value(1).toLongLong() != hook.lastNumber)
                pieces.insert(query.value(0).toLongLong());
        }
        // Any other row count marks the hook as broken, too many as well as too few. The inner
        // pieces that were found are still returned, so they are not reported as lacking a label
        // too.
        if (rows != hook.pieces)
            ++broken;
    }
    return pieces;
}

// Matches jobs and weighings in both directions by weighing id: first each id found on a label is
// sorted into live, reversed or unknown, then each live weighing is looked up among the jobs.
// Inner hook pieces are the exception both ways, as they must have no job.
ShiftCheck labelsMatchWeighings(const QSqlDatabase& admin, const ShiftPlan& plan, const ShiftReport& report,
                                const LabelJobs& jobs)
{
    const QString name = QStringLiteral("one label job per weighing (a hook's on its last piece), none without its "
                                        "weighing but the reversed ones'");
    // Without line labels the expectation turns round: a single job read from the folders fails
    // the check, and no weighing is looked up.
    if (!plan.lineLabels)
        return {name, jobs.perWeighing.isEmpty(), QStringLiteral("line 1 prints no label")};
    Query weighings(admin, QStringLiteral("SELECT id_pesagem_desossa, id_ordem_producao, numero "
                                          "FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa > :before"));
    weighings.bind(QStringLiteral(":before"), plan.lastWeighingBefore).exec();
    // Weighings of the shift that are still in the table, by id, with the order and number their
    // label has to show.
    QMap<qint64, WeighingKey> live;
    while (weighings.next())
        live.insert(weighings.value(0).toLongLong(), {weighings.value(1).toLongLong(), weighings.value(2).toLongLong()});
    int brokenHooks = 0;
    const QSet<qint64> inner = innerHookPieces(admin, plan, report.hooks, brokenHooks);
    // As a set, so an id reported twice does not ask for two jobs further down.
    const QSet<qint64> reversed(report.reversed.cbegin(), report.reversed.cend());

    int without = 0;       // jobs naming no weighing of the shift, nor a reversed one
    int repeated = 0;
    int wrongKey = 0;      // the job's order and number are not its weighing's
    int innerLabelled = 0; // a hook's inner piece with a label of its own
    int reversedLabels = 0;
    for (auto it = jobs.perId.cbegin(); it != jobs.perId.cend(); ++it) {
        // Only the jobs beyond the first are repeats: three jobs for one weighing add 2. This
        // applies to reversed and unknown ids as well.
        if (it.value() > 1)
            repeated += it.value() - 1;
        // Live is tested before reversed. An id reported as reversed whose row is still there
        // therefore adds nothing to reversedLabels and shows up below as a reversed weighing
        // without its job.
        if (live.contains(it.key())) {
            if (inner.contains(it.key()))
                ++innerLabelled;
            // keyOfId holds one key per id, the one read last. When an id has several jobs only
            // that key is compared, but the repeat already fails the check.
            if (live.value(it.key()) != jobs.keyOfId.value(it.key()))
                ++wrongKey;
        } else if (reversed.contains(it.key())) {
            // Counts ids, not jobs, so that it can be subtracted from the number of distinct
            // reversed ids.
            ++reversedLabels;
        } else {
            // Adds every job of the unknown id, not just one: two such jobs give 2 here and 1 in
            // `repeated`.
            without += it.value();
        }
    }
    // The opposite direction, which the loop over the jobs cannot see: a weighing no label names
    // has no entry in perId.
    int missing = 0;
    for (auto it = live.cbegin(); it != live.cend(); ++it)
        if (!inner.contains(it.key()) && !jobs.perId.contains(it.key()))
            ++missing;
    // A reversal removes the weighing but not the label printed before it, so each reversed id is
    // expected to have a job. With 3 reversed ids and 2 found on labels, 1 is reported.
    const int reversedWithout = int(reversed.size()) - reversedLabels;
    // readLabelJobs counts every label in perWeighing but only those with an id in perId, so the
    // difference is the labels lacking one: 40 labels, 38 with an id, gives 2.
    const int withoutId = std::accumulate(jobs.perWeighing.cbegin(), jobs.perWeighing.cend(), 0)
                          - std::accumulate(jobs.perId.cbegin(), jobs.perId.cend(), 0);
    // Every kind of mismatch must be zero on its own, so that a missing job and a surplus one
    // cannot balance out. Unreadable files fail the check as well, because their labels could not
    // be counted.
    return {name,
            missing == 0 && without == 0 && repeated == 0 && wrongKey == 0 && innerLabelled == 0 && brokenHooks == 0
                && reversedWithout == 0 && withoutId == 0 && jobs.unreadable.isEmpty(),
            QStringLiteral("%1 weighings (%2 inner hook pieces), %3 jobs (%4 of reversed weighings); %5 weighings "
                           "without a job, %6 jobs without a weighing, %7 repeated, %8 naming the wrong number, "
                           "%9 on inner hook pieces, %10 hooks not whole, %11 reversed weighings without their job, "
                           "%12 without a weighing id, %13 unreadable")
                .arg(live.size())
                .arg(inner.size())
                .arg(std::accumulate(jobs.perWeighing.cbegin(), jobs.perWeighing.cend(), 0))
                .arg(reversedLabels)
                .arg(missing)
                .arg(without)
                .arg(repeated)
                .arg(wrongKey)
                .arg(innerLabelled)
                .arg(brokenHooks)
                .arg(reversedWithout)
                .arg(withoutId)
                .arg(jobs.unreadable.size())};
}

// The weighing of a plain box writes no stock movement (only composite boxes and automatic
// quartering do, and the shift's boxes are neither), nor does a return (it makes a new box of
// what came back) or a reversal of a plain box: any movement of the shift's weighings, its boxes
// or the boxes its returns made is reported.
ShiftCheck stockMovements(const QSqlDatabase& admin, const ShiftPlan& plan)
{
    // Finds a movement by any of three routes: its weighing, a box of the shift, or the new box a
    // return made. The routes are joined with OR, so a movement reached by two of them counts
    // once. Both inner selects must name the box table `l`, because kShiftBox is written for that
    // alias.
    Query movements(admin, QStringLiteral(
                               "SELECT count(*), coalesce(sum(c.quantidade), 0) FROM korva_ven.conta_corrente_produto c "
                               "WHERE c.id_pesagem_desossa > :before OR c.id_lote_entrada IN ("
                               "SELECT l.id_lote_entrada FROM korva_pcp.lote_entrada l WHERE ")
                               + kShiftBox
                               + QStringLiteral(" UNION SELECT r.id_lote_entrada_retorno FROM korva_pec.entrada_desossa_retorno r "
                                                "JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = r.id_lote_entrada_lido "
                                                "WHERE ")
                               + kShiftBox + QStringLiteral(")"));
    // Only the weighing route is limited by this mark; a movement on one of the boxes counts
    // whenever it was written. kShiftBox stands in the statement twice, and the single bindBoxes
    // call below has to serve both places.
    movements.bind(QStringLiteral(":before"), plan.lastWeighingBefore);
    bindBoxes(movements, plan).exec();
    movements.next();
    // The verdict rests on the number of rows, not on the quantity: movements of +5 and -5 sum to
    // 0 but are still two movements.
    const int rows = movements.value(0).toInt();
    return {QStringLiteral("no stock movement for plain boxes weighed, reversed or returned from"), rows == 0,
            QStringLiteral("%1 movements (quantity %2)").arg(rows).arg(movements.value(1).toString())};
}

// What came back is in stock once: every return of the shift's boxes made a free box of exactly
// the returned weight, no box gave back more than its weighing consumed, and a box something was
// returned from keeps its weighing (a reversal of it is refused).
ShiftCheck returnsBalanced(const QSqlDatabase& admin, const ShiftPlan& plan, const ShiftReport& report)
{
    // The inner join keeps only returns read from a box of the shift. The left join keeps a return
    // whose new box does not exist, which then counts as bad through the NULL id instead of
    // vanishing from both counts.
    Query returns(admin, QStringLiteral(
                             "SELECT count(*), count(*) FILTER (WHERE n.id_lote_entrada IS NULL OR n.cancelado <> 0 "
                             "OR n.peso <> r.peso_retorno) "
                             "FROM korva_pec.entrada_desossa_retorno r "
                             "JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = r.id_lote_entrada_lido "
                             "LEFT JOIN korva_pcp.lote_entrada n ON n.id_lote_entrada = r.id_lote_entrada_retorno WHERE ")
                             + kShiftBox);
    bindBoxes(returns, plan).exec();
    returns.next();
    const int rows = returns.value(0).toInt();
    const int badNewBoxes = returns.value(1).toInt();
    // Returns are summed per box before the comparison, since each could fit alone: 12 and 9
    // returned from a weighing of 20 make 21 and are reported. The lateral sum gives one row even
    // without weighings, with NULL as its value, which is how a box that lost its weighing is
    // caught.
    Query boxes(admin, QStringLiteral(
                           "SELECT count(*) FROM (SELECT r.id_lote_entrada_lido AS lido, sum(r.peso_retorno) AS devolvido "
                           "FROM korva_pec.entrada_desossa_retorno r GROUP BY r.id_lote_entrada_lido) d "
                           "JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = d.lido "
                           "LEFT JOIN LATERAL (SELECT sum(p.peso) AS consumido FROM korva_pec.pesagem_desossa p "
                           "WHERE p.id_lote_entrada = d.lido) w ON true WHERE ")
                           + kShiftBox
                           + QStringLiteral(" AND (w.consumido IS NULL OR d.devolvido > w.consumido OR l.cancelado <> 1)"));
    bindBoxes(boxes, plan).exec();
    boxes.next();
    const int badBoxes = boxes.value(0).toInt();
    // The number of returns must also equal what the stations reported, so a return that was never
    // written fails even if all the others balance.
    return {QStringLiteral("returns balanced: each made a free box of what came back, none gave back more than its "
                           "box's weighing, every box returned from keeps its weighing"),
            rows == report.returns && badNewBoxes == 0 && badBoxes == 0,
            QStringLiteral("%1 returns, %2 reported; %3 new boxes not free or not of the returned weight, %4 boxes "
                           "returned from without their weighing or giving back more")
                .arg(rows)
                .arg(report.returns)
                .arg(badNewBoxes)
                .arg(badBoxes)};
}

// A pallet is consumed whole or not at all: a dismantled pallet of the shift has every box
// consumed, a pallet still standing none.
ShiftCheck palletsWhole(const QSqlDatabase& admin, const ShiftPlan& plan)
{
    const QString name = QStringLiteral("every pallet consumed whole or not at all");
    // Passes without asking the database; the statement below also divides by the boxes per
    // pallet.
    if (plan.pallets == 0)
        return {name, true, QStringLiteral("no pallet")};
    // A box's pallet is worked out from its number, not read from a link. With first pallet 500,
    // first pallet box 1041 and 4 boxes each, 1041 to 1044 belong to 500 and 1045 to 501. The
    // lower bound on the number is needed because integer division truncates toward zero: the
    // single box 1040 gives -1 / 4 = 0 and would otherwise be counted on pallet 500.
    Query pallets(admin, QStringLiteral(
                             "SELECT count(*) FILTER (WHERE b.desmontado), "
                             "count(*) FILTER (WHERE b.desmontado AND b.consumidas <> CAST(:per AS bigint)), "
                             "count(*) FILTER (WHERE NOT b.desmontado AND b.consumidas <> 0) "
                             "FROM (SELECT pl.id_pallet, pl.data_desmontagem IS NOT NULL AS desmontado, "
                             "(SELECT count(*) FROM korva_pcp.lote_entrada l WHERE ")
                             + kShiftBox
                             + QStringLiteral(" AND l.cancelado = 1 AND CAST(:firstPallet AS bigint) + (l.numero_caixa::bigint "
                                              "- CAST(:palletBox AS bigint)) / CAST(:per AS bigint) = pl.id_pallet "
                                              "AND l.numero_caixa::bigint >= CAST(:palletBox AS bigint)) AS consumidas "
                                              "FROM korva_pcp.pallet pl WHERE pl.id_pallet BETWEEN CAST(:firstPallet AS bigint) "
                                              "AND CAST(:firstPallet AS bigint) + CAST(:pallets AS bigint) - 1) b"));
    // The pallet boxes are numbered straight after the single ones: first box 1001 with 40 single
    // boxes puts the first pallet box at 1041.
    pallets.bind(QStringLiteral(":per"), plan.boxesPerPallet)
        .bind(QStringLiteral(":firstPallet"), plan.firstPallet)
        .bind(QStringLiteral(":palletBox"), plan.firstBox + plan.boxCount)
        .bind(QStringLiteral(":pallets"), plan.pallets);
    bindBoxes(pallets, plan).exec();
    pallets.next();
    // Reported only, not judged: a shift that dismantled no pallet passes as long as no standing
    // pallet has a consumed box.
    const int dismantled = pallets.value(0).toInt();
    const int partly = pallets.value(1).toInt();
    const int standingButConsumed = pallets.value(2).toInt();
    return {name, partly == 0 && standingButConsumed == 0,
            QStringLiteral("%1 of %2 pallets dismantled; %3 of them not wholly consumed, %4 standing pallets with a "
                           "consumed box")
                .arg(dismantled)
                .arg(plan.pallets)
                .arg(partly)
                .arg(standingButConsumed)};
}

} // namespace

// Reads every file of the folders and counts the labels in two ways, by order and number and,
// where the label carries one, by weighing id. Files that cannot be used are listed rather than
// dropped. A folder with no files adds nothing, not even to that list.
LabelJobs readLabelJobs(const QStringList& folders)
{
    // Matches text such as "^FDOP 0000000123 N 0000000045 ID 0000000678^FS", where the ID part may
    // be absent. Each number must have exactly ten digits, and ten digits can exceed 32 bits,
    // hence the toLongLong conversions below.
    static const QRegularExpression label(QStringLiteral(R"(\^FDOP (\d{10}) N (\d{10})(?: ID (\d{10}))?\^FS)"));
    LabelJobs jobs;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // Sorting by name fixes the reading order within a folder, and with it which key survives
        // when an id occurs more than once.
        for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(entry));
            if (!file.open(QIODevice::ReadOnly)) {
                jobs.unreadable << file.fileName();
                continue;
            }
            // Latin-1 turns each byte into one character and cannot fail, so other bytes in a job
            // do not disturb the search for the plain ASCII label text.
            const QString text = QString::fromLatin1(file.readAll());
            auto matches = label.globalMatch(text);
            // A file that opens but holds no matching label is listed as unreadable too; otherwise
            // a damaged job would go unnoticed here.
            if (!matches.hasNext())
                jobs.unreadable << file.fileName();
            // One file may hold several labels, and each counts as a job of its own.
            while (matches.hasNext()) {
                const auto match = matches.next();
                const WeighingKey key{match.captured(1).toLongLong(), match.captured(2).toLongLong()};
                ++jobs.perWeighing[key];
                // Without this test a label lacking the ID would convert an empty capture to 0,
                // and all such labels would pile up under weighing id 0.
                if (match.hasCaptured(3)) {
                    const qint64 id = match.captured(3).toLongLong();
                    ++jobs.perId[id];
                    jobs.keyOfId.insert(id, key);
                }
            }
        }
    }
    return jobs;
}

// Runs all the checks and returns ten results in a fixed order. Each check sends its own
// statements and nothing here opens a transaction around them, so the stations must have finished:
// a weighing written in between could make one check contradict another.
QList<ShiftCheck> checkShift(const QSqlDatabase& admin, const ShiftPlan& plan, const ShiftReport& report,
                             const LabelJobs& jobs)
{
    QList<ShiftCheck> checks{weighingsRecorded(admin, plan, report)};
    // boxesConsumedOnce returns a list, which the operator appends entry by entry, while the other
    // calls add a single check.
    checks << boxesConsumedOnce(admin, plan) << refusedBoxesNotConsumed(admin, plan);
    checks << numbersUniquePerOrder(admin) << orderTotalsKept(admin) << labelsMatchWeighings(admin, plan, report, jobs)
           << stockMovements(admin, plan) << returnsBalanced(admin, plan, report) << palletsWhole(admin, plan);
    return checks;
}
