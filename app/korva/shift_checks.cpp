#include "shift_checks.h"

#include "db/query.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <numeric>

using korva::db::Query;

namespace {

QString lastBox(const ShiftPlan& plan)
{
    return QStringLiteral("%1").arg(plan.firstBox + plan.boxCount - 1, 8, 10, QLatin1Char('0'));
}

QString firstBox(const ShiftPlan& plan) { return QStringLiteral("%1").arg(plan.firstBox, 8, 10, QLatin1Char('0')); }

ShiftCheck weighingsRecorded(const QSqlDatabase& admin, const ShiftPlan& plan, int recordedByStations)
{
    const int rows = Query(admin, QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa "
                                                 "WHERE id_pesagem_desossa > :before"))
                         .bind(QStringLiteral(":before"), plan.lastWeighingBefore)
                         .scalar()
                         .toInt();
    return {QStringLiteral("weighings recorded = confirms the stations saw recorded"), rows == recordedByStations,
            QStringLiteral("%1 rows, %2 reported").arg(rows).arg(recordedByStations)};
}

QList<ShiftCheck> boxesConsumedOnce(const QSqlDatabase& admin, const ShiftPlan& plan)
{
    Query boxes(admin, QStringLiteral(
                           "SELECT count(*) FILTER (WHERE b.cancelado = 1), "
                           "count(*) FILTER (WHERE b.pesagens > 1), "
                           "count(*) FILTER (WHERE b.cancelado = 1 AND b.pesagens <> 1), "
                           "count(*) FILTER (WHERE b.cancelado = 0 AND b.pesagens > 0) "
                           "FROM (SELECT l.cancelado, (SELECT count(*) FROM korva_pec.pesagem_desossa p "
                           "WHERE p.id_lote_entrada = l.id_lote_entrada) AS pesagens "
                           "FROM korva_pcp.lote_entrada l WHERE l.numero_caixa BETWEEN :first AND :last "
                           "AND length(l.numero_caixa) = 8) b"));
    boxes.bind(QStringLiteral(":first"), firstBox(plan)).bind(QStringLiteral(":last"), lastBox(plan)).exec();
    boxes.next();
    const int consumed = boxes.value(0).toInt();
    const int twice = boxes.value(1).toInt();
    const int consumedWithout = boxes.value(2).toInt();
    const int freeButWeighed = boxes.value(3).toInt();
    return {{QStringLiteral("every box weighed at most once"), twice == 0,
             QStringLiteral("%1 of %2 boxes consumed, %3 weighed more than once").arg(consumed).arg(plan.boxCount).arg(twice)},
            {QStringLiteral("every consumed box has exactly one weighing, every free box none"),
             consumedWithout == 0 && freeButWeighed == 0,
             QStringLiteral("%1 consumed without exactly one weighing, %2 free with a weighing")
                 .arg(consumedWithout)
                 .arg(freeButWeighed)}};
}

ShiftCheck numbersUniquePerOrder(const QSqlDatabase& admin)
{
    const int repeated = Query(admin, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM korva_pec.pesagem_desossa "
                                                     "GROUP BY id_ordem_producao, numero HAVING count(*) > 1) d"))
                             .scalar()
                             .toInt();
    return {QStringLiteral("weighing numbers unique per order"), repeated == 0,
            QStringLiteral("%1 numbers used more than once").arg(repeated)};
}

ShiftCheck labelsMatchWeighings(const QSqlDatabase& admin, const ShiftPlan& plan, const LabelJobs& jobs)
{
    const QString name = QStringLiteral("one label job per weighing, none without its weighing");
    if (!plan.lineLabels)
        return {name, jobs.perWeighing.isEmpty(), QStringLiteral("line 1 prints no label")};
    Query weighings(admin, QStringLiteral("SELECT id_ordem_producao, numero FROM korva_pec.pesagem_desossa "
                                          "WHERE id_pesagem_desossa > :before"));
    weighings.bind(QStringLiteral(":before"), plan.lastWeighingBefore).exec();
    QMap<WeighingKey, int> unlabelled;
    int rows = 0;
    while (weighings.next()) {
        ++rows;
        unlabelled[{weighings.value(0).toLongLong(), weighings.value(1).toLongLong()}] = 0;
    }
    int without = 0;
    int repeated = 0;
    for (auto it = jobs.perWeighing.cbegin(); it != jobs.perWeighing.cend(); ++it) {
        if (!unlabelled.contains(it.key()))
            without += it.value();
        else
            unlabelled.remove(it.key());
        if (it.value() > 1)
            repeated += it.value() - 1;
    }
    const int missing = int(unlabelled.size());
    return {name, missing == 0 && without == 0 && repeated == 0 && jobs.unreadable.isEmpty(),
            QStringLiteral("%1 weighings, %2 jobs; %3 weighings without a job, %4 jobs without a weighing, "
                           "%5 repeated, %6 unreadable")
                .arg(rows)
                .arg(std::accumulate(jobs.perWeighing.cbegin(), jobs.perWeighing.cend(), 0))
                .arg(missing)
                .arg(without)
                .arg(repeated)
                .arg(jobs.unreadable.size())};
}

// The weighing of a plain box writes no stock movement (only composite boxes and automatic
// quartering do, and the shift's boxes are neither): any movement is reported.
ShiftCheck stockMovements(const QSqlDatabase& admin, const ShiftPlan& plan)
{
    Query movements(admin, QStringLiteral(
                               "SELECT count(*), coalesce(sum(c.quantidade), 0) FROM korva_ven.conta_corrente_produto c "
                               "WHERE c.id_pesagem_desossa > :before OR c.id_lote_entrada IN ("
                               "SELECT l.id_lote_entrada FROM korva_pcp.lote_entrada l "
                               "WHERE l.numero_caixa BETWEEN :first AND :last AND length(l.numero_caixa) = 8)"));
    movements.bind(QStringLiteral(":before"), plan.lastWeighingBefore)
        .bind(QStringLiteral(":first"), firstBox(plan))
        .bind(QStringLiteral(":last"), lastBox(plan))
        .exec();
    movements.next();
    const int rows = movements.value(0).toInt();
    return {QStringLiteral("no stock movement for plain boxes weighed"), rows == 0,
            QStringLiteral("%1 movements (quantity %2)").arg(rows).arg(movements.value(1).toString())};
}

} // namespace

LabelJobs readLabelJobs(const QStringList& folders)
{
    static const QRegularExpression label(QStringLiteral(R"(\^FDOP (\d{10}) N (\d{10})\^FS)"));
    LabelJobs jobs;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(entry));
            if (!file.open(QIODevice::ReadOnly)) {
                jobs.unreadable << file.fileName();
                continue;
            }
            const QString text = QString::fromLatin1(file.readAll());
            auto matches = label.globalMatch(text);
            if (!matches.hasNext())
                jobs.unreadable << file.fileName();
            while (matches.hasNext()) {
                const auto match = matches.next();
                ++jobs.perWeighing[{match.captured(1).toLongLong(), match.captured(2).toLongLong()}];
            }
        }
    }
    return jobs;
}

QList<ShiftCheck> checkShift(const QSqlDatabase& admin, const ShiftPlan& plan, int recordedByStations,
                             const LabelJobs& jobs)
{
    QList<ShiftCheck> checks{weighingsRecorded(admin, plan, recordedByStations)};
    checks << boxesConsumedOnce(admin, plan);
    checks << numbersUniquePerOrder(admin) << labelsMatchWeighings(admin, plan, jobs) << stockMovements(admin, plan);
    return checks;
}
