#pragma once

#include "services/mensagens.h"
#include "station/station_core.h"
#include "station/station_screen.h"

#include <QThread>
#include <functional>

namespace korva::station {

// The screen of a station that runs without one (the shift simulation, the benches). The weighing
// message reaches the operator-interaction service in the large-print window and is taken as
// closed with its cancel button (Cancelou set, Mensagem logged); a lookup is cancelled; the
// reversal dialog does what the caller put in `dialogoEstorno`; the rest has nothing to show.
class HeadlessScreen : public StationScreen {
public:
    StationCore* core = nullptr; // set once the core exists
    std::function<void()> dialogoEstorno;

    void mostrarMensagemPesagem(const QString& texto, int fonte) override
    {
        services::ExibirMensagem(texto, fonte);
        if (core) {
            core->state().Cancelou = true;
            core->GravaLog();
        }
    }
    void iniciarTimer1() override {}
    void mensagemParada() override {}
    void esperar(int ms) override { QThread::msleep(ulong(ms)); }
    void processarMensagens() override {}
    void mostrarResumoLeitura(const QList<Row>&, int) override {}
    void esconderResumoLeitura() override {}
    void desabilitarEstacao() override {}
    void informaParada(double) override {}
    void abrirParada(double) override {}
    void pesagensMudaram() override {}
    QVariant pesquisar(const QString&, const Parametros&, int, int, int) override { return {}; }
    void mostrarImpressora() override {}
    void mostrarDialogoEstorno() override
    {
        if (dialogoEstorno)
            dialogoEstorno();
    }
};

} // namespace korva::station
