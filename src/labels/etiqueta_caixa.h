#pragma once

#include "labels/t_etiqueta.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace korva::labels {

// The label request of a recorded box (the newest one of that number, cancelled ones last):
// its product, weights, tares, dates, lot, line, company, pallet and hook, printed with
// `idLayout`. nullopt when no box has that number.
std::optional<TEtiqueta> etiquetaDaCaixa(const QString& numeroCaixa, double idLayout, const QString& databaseName);

// The request's template layout filled as the label generator fills it for the printer: the
// request's fixed statement or the layout's, the catalogue's parameters, the template of the
// resolution ("1" 203 dpi, "2" 300 dpi, "3" 600 dpi). Reads only; throws db::DbError with the
// layout's messages, also when the layout is a field-list layout.
QStringList etiquetasDoModelo(const TEtiqueta& etiqueta, const QString& resolucao, const QString& databaseName);

// The files of the layout's graphics packages (~DG downloads), as the package sender sends them.
QStringList graficosDoLayout(double idLayout, const QString& databaseName);

} // namespace korva::labels
