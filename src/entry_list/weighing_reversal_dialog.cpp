/*
 * Gives the station window the action that opens the label reversal dialog, joining the station's
 * label state, devices and reversal operations with the order and company of the list.
 */
#include "entry_list/weighing_reversal_dialog.h"

#include "entry_list/station_list_context.h"
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "returns/weighing_reversal.h"
#include "station/reversal.h"
#include "station/station_core.h"
#include "station/station_devices.h"
#include "station/screen/serial_port_dialog.h"
#include "station/station_operations.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"

namespace korva::entry_list {

void ligarEstornoEtiqueta(station::TF_PesagemDesossaDetalhe& station, StationListContext& context)
{
    station::StationOperations* operacoes = station.operations();
    // A station without operations has nothing to reverse with, and its handler is left as it was.
    if (!operacoes)
        return;
    station::Reversal& estorno = operacoes->estorno();
    // All three captures are references, so the context and the operations must live as long as
    // the handler can be called.
    station.abrirDialogoEstorno = [&station, &context, &estorno] {
        station::StationCore& core = station.core();
        // Label, order and company are read when the dialog is opened, not when the handler is
        // set, so each opening works on the current ones.
        returns::WeighingReversal regras(core.state().Etiqueta, context.idOrdemProducao(), context.codigoEmpresa());
        regras.gancheiraDaCaixa = [](const QString& caixa) { return station::Reversal::gancheiraDaCaixa(caixa); };
        regras.etiquetasGancheira = [](double id) { return station::Reversal::etiquetasGancheira(id); };
        regras.estornarEtiquetas = [&estorno](station::TEtiqueta e) { estorno.estornarEtiquetas(e); };
        returns::TF_PesagemDesossaDetalheEstorno dialogo(regras, station.devices().parametros(),
                                                         core.state().Usuario_conectado, &station);
        dialogo.perguntarPorta = [&dialogo](const devices::SerialSettings& atuais) {
            return station::SerialPortDialog::ask(atuais, &dialogo);
        };
        dialogo.ShowModal();
    };
}

} // namespace korva::entry_list
