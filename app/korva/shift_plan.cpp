#include "shift_plan.h"

#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"

using korva::db::Query;

namespace {

constexpr qint64 kFirstShiftBox = 80000000;
constexpr qint64 kLastShiftBox = 89999999;

// The line's label of a shift: "OP <order> N <weighing number>". It is computed inside the
// weighing's transaction, after its row is written and while the order's lock is held, so the
// order's highest number is the weighing's own.
void ensureLabelLayout(const QSqlDatabase& admin)
{
    const QString statement = QStringLiteral(
        "SELECT o.id_ordem_producao::float8 AS \"ID_ORDEM_PRODUCAO\", "
        "(SELECT max(p.numero) FROM korva_pec.pesagem_desossa p "
        "WHERE p.id_ordem_producao = o.id_ordem_producao)::float8 AS \"NUMERO\" "
        "FROM korva_pcp.ordem_producao o WHERE o.id_ordem_producao = :ID_ORDEM_PRODUCAO");
    Query(admin, QStringLiteral("INSERT INTO korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, "
                                "layout_etiqueta) VALUES (:id, 'Etiqueta Turno Simulado', 1, 0, :sql, NULL) "
                                "ON CONFLICT (id_layout_exp) DO NOTHING"))
        .bind(QStringLiteral(":id"), ShiftPlan::kLabelLayout)
        .bind(QStringLiteral(":sql"), statement)
        .exec();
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
                     "(5, 'FIM', 'F', '^FS^XZ', NULL, NULL)) "
                     "AS f (ordem, nome, tipo, conteudo, formato, tamanho) "
                     "WHERE r.id_layout_exp = :id"))
        .bind(QStringLiteral(":id"), ShiftPlan::kLabelLayout)
        .exec();
}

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
    Query(admin, QStringLiteral("SELECT setval('korva_pcp.sq_lote_entrada', greatest("
                                "(SELECT last_value FROM korva_pcp.sq_lote_entrada), "
                                "(SELECT coalesce(max(id_lote_entrada), 1) FROM korva_pcp.lote_entrada))::bigint)"))
        .exec();
    Query(admin, QStringLiteral(
                     "INSERT INTO korva_pcp.lote_entrada "
                     "SELECT (jsonb_populate_record(l, jsonb_build_object("
                     "'id_lote_entrada', nextval('korva_pcp.sq_lote_entrada'), "
                     "'numero_caixa', lpad((CAST(:first AS bigint) + g)::text, 8, '0'), "
                     "'data_criacao', clock_timestamp()::timestamp))).* "
                     "FROM korva_pcp.lote_entrada l, generate_series(0, :count - 1) g "
                     "WHERE l.id_lote_entrada = 1"))
        .bind(QStringLiteral(":first"), first)
        .bind(QStringLiteral(":count"), count)
        .exec();
}

} // namespace

ShiftPlan ShiftPlan::prepare(const QSqlDatabase& admin, int boxCount)
{
    korva::db::Transaction transaction(admin);
    ShiftPlan plan;
    plan.lastWeighingBefore =
        Query(admin, QStringLiteral("SELECT coalesce(max(id_pesagem_desossa), 0) FROM korva_pec.pesagem_desossa"))
            .scalar()
            .toLongLong();
    plan.firstBox = firstFreeBox(admin);
    plan.boxCount = int(std::min<qint64>(boxCount, kLastShiftBox - plan.firstBox + 1));
    if (plan.boxCount <= 0)
        throw korva::db::DbError(QStringLiteral("No box numbers left for a shift (80000000 to 89999999 are taken)."));
    addBoxes(admin, plan.firstBox, plan.boxCount);
    ensureLabelLayout(admin);
    Query line(admin, QStringLiteral("SELECT id_layout_etq_entrada_desossa, localiza_op_said_prod_codbarra "
                                     "FROM korva_pcp.linha_producao WHERE id_linha_producao = :line"));
    line.bind(QStringLiteral(":line"), kLine).exec();
    if (line.next()) {
        plan.previousLineLayout = line.value(0);
        plan.lineLabels = line.value(1).toInt() == 1;
    }
    Query(admin, QStringLiteral("UPDATE korva_pcp.linha_producao SET id_layout_etq_entrada_desossa = :layout "
                                "WHERE id_linha_producao = :line"))
        .bind(QStringLiteral(":layout"), kLabelLayout)
        .bind(QStringLiteral(":line"), kLine)
        .exec();
    transaction.commit();
    return plan;
}

void ShiftPlan::restore(const QSqlDatabase& admin) const
{
    Query(admin, QStringLiteral("UPDATE korva_pcp.linha_producao SET id_layout_etq_entrada_desossa = :layout "
                                "WHERE id_linha_producao = :line"))
        .bind(QStringLiteral(":layout"), previousLineLayout)
        .bind(QStringLiteral(":line"), kLine)
        .exec();
}
