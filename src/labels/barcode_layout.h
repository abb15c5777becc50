#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace korva::labels {

// The items of the barcode layout (KORVA_PCP.PARAMETRO_CODIGO_BARRAS) for labels of `comprimento`
// characters: the item of one related column (COLUNA_RELACIONADA), or every item when `coluna`
// is empty, ordered by position. Each row holds the item's columns with the layout's DESCRICAO
// and CAMPO_CHAVE, names in upper case (POSICAO: the first character, from 1; QTD_DIGITOS: the length).
QList<QVariantMap> itensLayoutCodigoBarras(const QString& coluna, int comprimento);

} // namespace korva::labels
