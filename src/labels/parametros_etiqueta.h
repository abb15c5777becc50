#pragma once

#include "labels/etiqueta_zpl.h"
#include "labels/t_etiqueta.h"

#include <QString>

namespace korva::labels {

// Which layouts a parameter list is for: template layouts receive the whole catalogue and the
// additional parameters; field-list layouts receive neither DATA, RASTREABILIDADE, ID_TABELA_PCP,
// ID_ITEM_TABELA_PCP nor the additional parameters, and DATA_VALIDADE as a date.
enum class UsoParametros { Modelo, ListaDeCampos };

// The catalogue's parameters that the statement names, valued from the label request, the
// workstation and the session on `databaseName`.
TParametrosEtiquetaList parametrosDoCatalogo(const TEtiqueta& etiqueta, const QString& statement,
                                             const QString& databaseName, UsoParametros uso);

} // namespace korva::labels
