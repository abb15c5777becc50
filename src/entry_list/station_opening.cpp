#include "entry_list/station_opening.h"

#include "entry_list/label_reading_summary.h"
#include "entry_list/raw_material_return.h"
#include "entry_list/weighing_reversal_dialog.h"
#include "entry_list/station_list_context.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"

namespace korva::entry_list {

void abrirEstacao(TF_PesagemDesossa& list)
{
    StationListContext context(list.list());
    station::TF_PesagemDesossaDetalhe station(context, nullptr, list.paradaProducao(), &list);
    ligarRetornoMateriaPrima(station, context);
    ligarEstornoEtiqueta(station, context);
    ResumoLeituraEtiquetas resumo(station);
    station.exec();
}

} // namespace korva::entry_list
