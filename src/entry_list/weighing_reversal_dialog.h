#pragma once

namespace korva::station {
class TF_PesagemDesossaDetalhe;
}

namespace korva::entry_list {

class StationListContext;

// "Alt+F10-Et&iq." of the station: the weighing reversal dialog for the list's current order,
// over the station's label record and reversal; the station's reader port closed meanwhile and
// opened again afterwards for a serial reader.
void ligarEstornoEtiqueta(station::TF_PesagemDesossaDetalhe& station, StationListContext& context);

} // namespace korva::entry_list
