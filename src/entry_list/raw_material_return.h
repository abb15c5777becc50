#pragma once

namespace korva::station {
class TF_PesagemDesossaDetalhe;
}

namespace korva::entry_list {

class StationListContext;

// "&Retornar Matéria-Prima" of the station: hands the station's scale and reader over to the
// return screen for the list's current order, shown modally, and takes them back afterwards,
// also when the screen fails.
void retornarMateriaPrima(station::TF_PesagemDesossaDetalhe& station, StationListContext& context);

// Connects the station's button to it.
void ligarRetornoMateriaPrima(station::TF_PesagemDesossaDetalhe& station, StationListContext& context);

} // namespace korva::entry_list
