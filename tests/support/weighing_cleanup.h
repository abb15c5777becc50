#pragma once

#include <QString>

namespace korva::test {

// Deletes the weighings the condition selects and opens their boxes again, as a reversal does: the
// database keeps a box the deboning consumed together with its weighings.
inline QString deleteWeighingsWhere(const QString& condition)
{
    return QStringLiteral("WITH apagadas AS (DELETE FROM korva_pec.pesagem_desossa WHERE %1 RETURNING id_lote_entrada) "
                          "UPDATE korva_pcp.lote_entrada SET cancelado = 0 "
                          "WHERE id_lote_entrada IN (SELECT id_lote_entrada FROM apagadas)")
        .arg(condition);
}

} // namespace korva::test
