/*
 * Reads a barcode layout's items from the database and hands each row over as a map from column
 * name to value, so callers pick fields by name.
 */
#include "labels/barcode_layout.h"

#include "db/query.h"

#include <QSqlRecord>

namespace korva::labels {

QList<QVariantMap> itensLayoutCodigoBarras(const QString& coluna, int comprimento)
{
    db::Query query(QStringLiteral(
        "SELECT /*PRG #7843*/ I.*, P.DESCRICAO, P.CAMPO_CHAVE\n"
        "  FROM KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS I\n"
        "  JOIN KORVA_PCP.PARAMETRO_CODIGO_BARRAS P ON P.ID_PARAMETRO_CODIGO_BARRAS = I.ID_PARAMETRO_CODIGO_BARRAS\n"
        " WHERE P.CAMPO_CHAVE = CAST(:CAMPO_CHAVE AS numeric)\n"
        "   AND (COALESCE(CAST(:COLUNA_RELACIONADA AS varchar), '') = ''\n"
        "        OR I.COLUNA_RELACIONADA = CAST(:COLUNA_RELACIONADA AS varchar))\n"
        " ORDER BY I.POSICAO"));
    query.bind(QStringLiteral("CAMPO_CHAVE"), comprimento).bind(QStringLiteral("COLUNA_RELACIONADA"), coluna);
    QList<QVariantMap> itens;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap item;
        // PostgreSQL reports unquoted names in lower case, so they are raised here for callers to
        // look up POSICAO. A name selected twice keeps its later value, that of P.
        for (int i = 0; i < record.count(); ++i)
            item.insert(record.fieldName(i).toUpper(), record.value(i));
        itens.append(item);
    }
    return itens;
}

} // namespace korva::labels
