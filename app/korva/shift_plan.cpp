/*
 * Sets up the demo plant for a scripted shift and takes the temporary part back.
 * ShiftPlan::prepare adds boxes, pallets, an expired box and a label layout, notes the line's
 * settings and then changes them, in one transaction. The returned plan carries the numbers the
 * stations work with and the settings restore needs, so restore must be called on that same plan.
 * The boxes and the layout stay in the database, which is why box numbering continues from run to
 * run while the layout is added only once.
 */
#include "shift_plan.h"

#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"

using korva::db::Query;

namespace {

// Bounds of the shift's own box numbers, ten million in all. The same range is spelled out in the
// pattern of firstFreeBox and in the message of prepare.
constexpr qint64 kFirstShiftBox = 80000000;
constexpr qint64 kLastShiftBox = 89999999;

// The line's label of a shift: "OP <order> N <weighing number> ID <weighing id>". It is computed
// inside the weighing's transaction, after its row is written and while the order's lock is held,
// so the order's highest number is the weighing's own. The id tells apart weighings that took the
// same number one after the other (a number freed by a reversal is taken again).
void ensureLabelLayout(const QSqlDatabase& admin)
{
    // The LEFT JOIN keeps the order's row even when it has no weighing; number and id are then
    // null.
    const QString statement = QStringLiteral(
        "SELECT o.id_ordem_producao::float8 AS \"ID_ORDEM_PRODUCAO\", t.numero::float8 AS \"NUMERO\", "
        "t.id_pesagem_desossa::float8 AS \"ID_PESAGEM_DESOSSA\" "
        "FROM korva_pcp.ordem_producao o LEFT JOIN LATERAL (SELECT p.numero, p.id_pesagem_desossa "
        "FROM korva_pec.pesagem_desossa p WHERE p.id_ordem_producao = o.id_ordem_producao "
        "ORDER BY p.numero DESC, p.id_pesagem_desossa DESC LIMIT 1) t ON true "
        "WHERE o.id_ordem_producao = :ID_ORDEM_PRODUCAO");
    // The layout stays after a shift, so a later run finds it and leaves it alone. A changed
    // statement here therefore reaches only databases that do not hold the row yet.
    Query(admin, QStringLiteral("INSERT INTO korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, "
                                "layout_etiqueta) VALUES (:id, 'Etiqueta Turno Simulado (pesagem)', 1, 0, :sql, NULL) "
                                "ON CONFLICT (id_layout_exp) DO NOTHING"))
        .bind(QStringLiteral(":id"), ShiftPlan::kLabelLayout)
        .bind(QStringLiteral(":sql"), statement)
        .exec();
    // With a record present the fields are there too, since both are inserted in the same
    // transaction; going on would add them a second time.
    if (Query(admin, QStringLiteral("SELECT count(*) FROM korva_ven.layout_exp_registro WHERE id_layout_exp = :id"))
            .bind(QStringLiteral(":id"), ShiftPlan::kLabelLayout)
            .scalar()
            .toInt()
        > 0)
        return;
    Query(admin, QStringLiteral("INSERT INTO korva_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) "
                                "SELECT coalesce(max(id_layout_exp_registro), 0) + 1, :id, 1, 0 "
                                "FROM korva_ven.layout_exp_registro"))
        .bind(QStringLiteral(":id"), ShiftPlan::kLabelLayout)
        .exec();
    // Ids follow the highest one in the table: with 120 as the highest, the seven fields take 121
    // to 127. The fixed parts (F) and the values (V) join in their order to a text such as "OP
    // 0000000012 N 0000000003 ID 0000000456".
    Query(admin, QStringLiteral(
                     "INSERT INTO korva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, "
                     "tipo, conteudo, formato, tamanho) "
                     "SELECT c.base + f.ordem, r.id_layout_exp_registro, f.ordem, f.nome, f.tipo, f.conteudo, f.formato, "
                     "f.tamanho "
                     "FROM (SELECT coalesce(max(id_layout_exp_campo), 0) AS base FROM korva_ven.layout_exp_campo) c, "
                     "korva_ven.layout_exp_registro r, (VALUES "
                     "(1, 'INICIO', 'F', '^XA^FO40,40^A0N,40,40^FDOP ', NULL, NULL), "
                     "(2, 'ORDEM', 'V', 'ID_ORDEM_PRODUCAO', 'FM0000000000', 10), "
                     "(3, 'SEPARADOR', 'F', ' N ', NULL, NULL), "
                     "(4, 'NUMERO', 'V', 'NUMERO', 'FM0000000000', 10), "
                     "(5, 'SEPARADOR_ID', 'F', ' ID ', NULL, NULL), "
                     "(6, 'ID', 'V', 'ID_PESAGEM_DESOSSA', 'FM0000000000', 10), "
                     "(7, 'FIM', 'F', '^FS^XZ', NULL, NULL)) "
                     "AS f (ordem, nome, tipo, conteudo, formato, tamanho) "
                     "WHERE r.id_layout_exp = :id"))
        .bind(QStringLiteral(":id"), ShiftPlan::kLabelLayout)
        .exec();
}

// Continues after the highest number used, without filling gaps: after 80002411 comes 80002412,
// and with no shift box yet the range starts at its first number. The pattern also keeps numbers
// with other characters away from the cast.
qint64 firstFreeBox(const QSqlDatabase& admin)
{
    const QVariant last = Query(admin, QStringLiteral("SELECT max(numero_caixa::bigint) FROM korva_pcp.lote_entrada "
                                                      "WHERE numero_caixa ~ '^8[0-9]{7}$'"))
                              .scalar();
    return last.isNull() ? kFirstShiftBox : last.toLongLong() + 1;
}

// Copies of the demo plant's box 1, in stock and free, numbered from `first`.
void addBoxes(const QSqlDatabase& admin, qint64 first, int count)
{
    // Moves the sequence up to the highest id in the table and never back, in case rows were
    // inserted without it. At sequence value 50 and highest id 80, the next box gets 81 and not an
    // id already taken.
    Query(admin, QStringLiteral("SELECT setval('korva_pcp.sq_lote_entrada', greatest("
                                "(SELECT last_value FROM korva_pcp.sq_lote_entrada), "
                                "(SELECT coalesce(max(id_lote_entrada), 1) FROM korva_pcp.lote_entrada))::bigint)"))
        .exec();
    // The row of box 1 is overlaid with the named columns and keeps its other values, so columns
    // added to the table later are copied too. First 80000000 and count 3 give 80000000 to
    // 80000002.
    Query(admin, QStringLiteral(
                     "INSERT INTO korva_pcp.lote_entrada "
                     "SELECT (jsonb_populate_record(l, jsonb_build_object("
                     "'id_lote_entrada', nextval('korva_pcp.sq_lote_entrada'), "
                     "'numero_caixa', lpad((CAST(:first AS bigint) + g)::text, 8, '0'), "
                     "'data_validade', current_date + 9, "
                     "'data_criacao', clock_timestamp()::timestamp))).* "
                     "FROM korva_pcp.lote_entrada l, generate_series(0, :count - 1) g "
                     "WHERE l.id_lote_entrada = 1"))
        .bind(QStringLiteral(":first"), first)
        .bind(QStringLiteral(":count"), count)
        .exec();
}

// The expired box: a copy of box 1 whose validity ended yesterday, free and in stock.
void ensureExpiredBox(const QSqlDatabase& admin)
{
    // Inserted once and found again by later shifts. It draws its id from the sequence without
    // adjusting it, so addBoxes has to run earlier, as it does in prepare.
    Query(admin, QStringLiteral(
                     "INSERT INTO korva_pcp.lote_entrada "
                     "SELECT (jsonb_populate_record(l, jsonb_build_object("
                     "'id_lote_entrada', nextval('korva_pcp.sq_lote_entrada'), 'numero_caixa', CAST(:box AS text), "
                     "'data_criacao', clock_timestamp()::timestamp))).* "
                     "FROM korva_pcp.lote_entrada l WHERE l.id_lote_entrada = 1 "
                     "AND NOT EXISTS (SELECT 1 FROM korva_pcp.lote_entrada e WHERE e.numero_caixa = CAST(:box AS text))"))
        .bind(QStringLiteral(":box"), QString::fromLatin1(ShiftPlan::kExpiredBox))
        .exec();
    // Repeated for each shift, because a box left from an earlier run has an older date.
    Query(admin, QStringLiteral("UPDATE korva_pcp.lote_entrada SET data_validade = current_date - 1 "
                                "WHERE numero_caixa = :box"))
        .bind(QStringLiteral(":box"), QString::fromLatin1(ShiftPlan::kExpiredBox))
        .exec();
}

// Pallets of `perPallet` boxes each, numbered from `firstBox` on: new pallets, not dismantled.
qint64 addPallets(const QSqlDatabase& admin, qint64 firstBox, int pallets, int perPallet)
{
    const qint64 first =
        Query(admin, QStringLiteral("SELECT coalesce(max(id_pallet), 0) + 1 FROM korva_pcp.pallet")).scalar().toLongLong();
    Query(admin, QStringLiteral("INSERT INTO korva_pcp.pallet (id_pallet, codigo_empresa, desmontar_automatico) "
                                "SELECT CAST(:first AS bigint) + g, 1, 0 FROM generate_series(0, :count - 1) g"))
        .bind(QStringLiteral(":first"), first)
        .bind(QStringLiteral(":count"), pallets)
        .exec();
    addBoxes(admin, firstBox, pallets * perPallet);
    // The whole-number division spreads the boxes in groups: with first pallet 7, first box
    // 80002400 and three per pallet, boxes 80002400 to 80002402 go to 7 and the next three to 8.
    // The range compares text, which orders like numbers only at equal length, hence the test for
    // 8 characters.
    Query(admin, QStringLiteral("UPDATE korva_pcp.lote_entrada SET id_pallet = CAST(:pallet AS bigint) "
                                "+ (numero_caixa::bigint - CAST(:box AS bigint)) / CAST(:per AS bigint) "
                                "WHERE numero_caixa BETWEEN lpad(CAST(:box AS bigint)::text, 8, '0') "
                                "AND lpad((CAST(:box AS bigint) + CAST(:count AS bigint) * CAST(:per AS bigint) - 1)::text, 8, '0') "
                                "AND length(numero_caixa) = 8"))
        .bind(QStringLiteral(":pallet"), first)
        .bind(QStringLiteral(":box"), firstBox)
        .bind(QStringLiteral(":per"), perPallet)
        .bind(QStringLiteral(":count"), pallets)
        .exec();
    return first;
}

} // namespace

ShiftPlan ShiftPlan::prepare(const QSqlDatabase& admin, int boxCount, int pallets, int boxesPerPallet)
{
    // All changes below become visible together at the commit, so no station can see boxes without
    // the line's settings.
    korva::db::Transaction transaction(admin);
    ShiftPlan plan;
    // Read before any station starts; 0 when the table is empty.
    plan.lastWeighingBefore =
        Query(admin, QStringLiteral("SELECT coalesce(max(id_pesagem_desossa), 0) FROM korva_pec.pesagem_desossa"))
            .scalar()
            .toLongLong();
    plan.firstBox = firstFreeBox(admin);
    plan.pallets = std::max(0, pallets);
    plan.boxesPerPallet = plan.pallets > 0 ? std::max(1, boxesPerPallet) : 0;
    // Room for the pallets' boxes is set aside before the loose boxes are counted. Starting at
    // 89999000 with four pallets of three, 1000 numbers are left and at most 988 become loose
    // boxes. A full range gives zero or less and ends in the error below.
    plan.boxCount = int(std::min<qint64>(boxCount, kLastShiftBox - plan.firstBox + 1 - plan.pallets * plan.boxesPerPallet));
    if (plan.boxCount <= 0)
        throw korva::db::DbError(QStringLiteral("No box numbers left for a shift (80000000 to 89999999 are taken)."));
    addBoxes(admin, plan.firstBox, plan.boxCount);
    // The pallets' boxes take the numbers right after the loose ones, outside the range given to
    // the stations as boxes.
    if (plan.pallets > 0)
        plan.firstPallet = addPallets(admin, plan.firstBox + plan.boxCount, plan.pallets, plan.boxesPerPallet);
    ensureExpiredBox(admin);
    ensureLabelLayout(admin);
    // Must be read before the update below overwrites these values, since restore has no other
    // source for them.
    Query line(admin, QStringLiteral("SELECT id_layout_etq_entrada_desossa, localiza_op_said_prod_codbarra, "
                                     "bloqueia_materia_prima_vencida "
                                     "FROM korva_pcp.linha_producao WHERE id_linha_producao = :line"));
    line.bind(QStringLiteral(":line"), kLine).exec();
    if (line.next()) {
        plan.previousLineLayout = line.value(0);
        plan.lineLabels = line.value(1).toInt() == 1;
        plan.previousExpiredBlock = line.value(2);
    }
    // Sets the shift's label and makes the line refuse expired raw material, which the expired box
    // is there to meet.
    Query(admin, QStringLiteral("UPDATE korva_pcp.linha_producao SET id_layout_etq_entrada_desossa = :layout, "
                                "bloqueia_materia_prima_vencida = 1 WHERE id_linha_producao = :line"))
        .bind(QStringLiteral(":layout"), kLabelLayout)
        .bind(QStringLiteral(":line"), kLine)
        .exec();
    transaction.commit();
    return plan;
}

// Undoes the line's settings and removes unused pallets. Pallets with a dismantling date are kept
// as part of the shift's record.
void ShiftPlan::restore(const QSqlDatabase& admin) const
{
    if (pallets > 0) {
        // Pallets no station read are taken back; their boxes stay, as single boxes.
        korva::db::Transaction transaction(admin);
        // Has to come before the delete, because it finds the boxes through the pallet rows. First
        // pallet 7 and four pallets cover 7 to 10.
        Query(admin, QStringLiteral("UPDATE korva_pcp.lote_entrada SET id_pallet = NULL "
                                    "WHERE id_pallet IN (SELECT id_pallet FROM korva_pcp.pallet "
                                    "WHERE id_pallet BETWEEN :first AND :last AND data_desmontagem IS NULL)"))
            .bind(QStringLiteral(":first"), firstPallet)
            .bind(QStringLiteral(":last"), firstPallet + pallets - 1)
            .exec();
        Query(admin, QStringLiteral("DELETE FROM korva_pcp.pallet WHERE id_pallet BETWEEN :first AND :last "
                                    "AND data_desmontagem IS NULL"))
            .bind(QStringLiteral(":first"), firstPallet)
            .bind(QStringLiteral(":last"), firstPallet + pallets - 1)
            .exec();
        transaction.commit();
    }
    // Runs with or without pallets. The layout goes back as it was, null included, while an expiry
    // rule that was null is written as 0.
    Query(admin, QStringLiteral("UPDATE korva_pcp.linha_producao SET id_layout_etq_entrada_desossa = :layout, "
                                "bloqueia_materia_prima_vencida = coalesce(CAST(:block AS smallint), 0) "
                                "WHERE id_linha_producao = :line"))
        .bind(QStringLiteral(":layout"), previousLineLayout)
        .bind(QStringLiteral(":block"), previousExpiredBlock)
        .bind(QStringLiteral(":line"), kLine)
        .exec();
}
