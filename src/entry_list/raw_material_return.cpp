#include "entry_list/raw_material_return.h"

#include "devices/rotinas.h"
#include "entry_list/station_list_context.h"
#include "forms/tnum_edit.h"
#include "returns/tf_pesagem_desossa_retorno.h"
#include "services/exception_handler.h"
#include "station/controls.h"
#include "station/station_core.h"
#include "station/station_devices.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"

#include <QPushButton>
#include <QScopeGuard>

namespace korva::entry_list {

void retornarMateriaPrima(station::TF_PesagemDesossaDetalhe& station, StationListContext& context)
{
    station::StationDevices& aparelhos = station.devices();
    devices::StationScales& balancas = aparelhos.scales();
    devices::TParametrizacaoPeriferico parametros = aparelhos.parametros();
    const bool leitorSerial = parametros.TipoLeitor == QLatin1String("S");
    if (leitorSerial)
        aparelhos.fecharLeitor();
    aparelhos.emprestarBalanca(true);
    balancas.ComDataPacketBalanca().detach();
    devices::FecharPorta(balancas.ssClientBalanca());
    if (balancas.ComPortBalanca())
        devices::FecharPorta(*balancas.ComPortBalanca());
    const auto devolve = qScopeGuard([&] {
        if (leitorSerial)
            aparelhos.abrirLeitor();
        balancas.ConfigurarCanalBalanca(parametros);
        aparelhos.emprestarBalanca(false);
    });

    auto* taraCarrinho = station.findChild<forms::TNumEdit*>(station::ctl::NumEdit1);
    returns::TF_PesagemDesossaRetorno retorno(context, parametros, taraCarrinho ? taraCarrinho->Value() : 0,
                                              station.core().state().portaImpressora, &station);
    retorno.ShowModal();
}

void ligarRetornoMateriaPrima(station::TF_PesagemDesossaDetalhe& station, StationListContext& context)
{
    auto* botao = station.findChild<QPushButton*>(station::ctl::btnRetornarMateriaPrima);
    if (!botao)
        return;
    services::connectGuarded(botao, &QPushButton::clicked, &station, [&station, &context, botao] {
        if (botao->isEnabled())
            retornarMateriaPrima(station, context);
    });
}

} // namespace korva::entry_list
