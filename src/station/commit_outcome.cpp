/*
 * Settles whether a weighing row reached the database by counting it under the order's advisory
 * lock, and tries again after a database error until the patience runs out.
 */
#include "station/commit_outcome.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/log.h"
#include "db/query.h"
#include "db/transaction.h"

#include <QDeadlineTimer>
#include <QThread>

namespace korva::station {
namespace {

using db::Query;

constexpr int kRetryMs = 500;

// The advisory lock the recording routine takes for the order's numbering.
const QString kNumeracaoDaOrdemSql = QStringLiteral(
    "SELECT /*PRG #5107*/ pg_advisory_xact_lock(5107, (CAST(:ID_ORDEM_PRODUCAO AS numeric) % 2147483647)::integer)");

const QString kPesagemGravadaSql = QStringLiteral(
    "SELECT /*PRG #5107*/ count(*) FROM korva_pec.pesagem_desossa "
    "WHERE id_pesagem_desossa = CAST(:ID_PESAGEM_DESOSSA AS numeric)");

bool weighingIsThere(double idPesagem, double idOrdemProducao)
{
    db::Transaction leitura(db::database());
    // Must come before the count: it blocks while another transaction holds the key, so that
    // transaction has ended, either way, by the time the row is looked for.
    Query(kNumeracaoDaOrdemSql).bind(QStringLiteral("ID_ORDEM_PRODUCAO"), idOrdemProducao).exec();
    const bool there =
        Query(kPesagemGravadaSql).bind(QStringLiteral("ID_PESAGEM_DESOSSA"), idPesagem).scalar().toInt() > 0;
    leitura.rollback(); // the lock goes with it
    return there;
}

} // namespace

CommitOutcome readCommitOutcome(double idPesagem, double idOrdemProducao, int patienceMs)
{
    const QDeadlineTimer deadline(patienceMs);
    while (true) {
        try {
            return weighingIsThere(idPesagem, idOrdemProducao) ? CommitOutcome::Recorded : CommitOutcome::NotRecorded;
        } catch (const db::DbError& error) {
            qCWarning(db::lcDb).noquote() << "outcome of weighing" << qint64(idPesagem)
                                          << "not read yet:" << error.message();
        }
        // Gives up when less than one whole pause is left. With a patience of 0 a single failed
        // attempt returns Unknown at once, without sleeping.
        if (deadline.remainingTime() < kRetryMs)
            return CommitOutcome::Unknown;
        QThread::msleep(kRetryMs);
    }
}

} // namespace korva::station
