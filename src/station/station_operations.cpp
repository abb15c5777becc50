#include "station/station_operations.h"

#include "station/confirm.h"
#include "station/confirm_retry.h"
#include "db/databases.h"
#include "db/log.h"
#include "db/transaction.h"
#include "station/destination_checks.h"
#include "station/label_reading.h"
#include "station/pallet_feeding.h"
#include "station/piece_recording.h"
#include "station/reversal.h"
#include "station/set_confirms.h"
#include "station/station_core.h"
#include "station/station_labels.h"

#include <QScopeGuard>

namespace korva::station {

StationOperations::StationOperations() = default;
StationOperations::~StationOperations() = default;

void StationOperations::attach(StationCore& core)
{
    m_destino = std::make_unique<DestinationChecks>(core);
    m_registros = std::make_unique<PieceRecording>(core, *m_destino);
    m_etiquetas = std::make_unique<StationLabels>(core);
    m_confirm = std::make_unique<Confirm>(core, *m_registros, *m_etiquetas);
    m_retentativa = std::make_unique<ConfirmRetry>(core, *m_confirm);
    m_leitura = std::make_unique<LabelReading>(core, *m_destino);
    m_core = &core;
    attachPallets(core);

    DestinationChecks& destino = *m_destino;
    ConfirmChecks& checks = m_confirm->checks;
    checks.ValidarRecepcaoMateriaPrima = [&destino](const QString& produto, double ordem, double tabela) {
        return destino.ValidarRecepcaoMateriaPrima(produto, ordem, tabela);
    };
    checks.ValidarExigenciasDestino = [&destino](const QString& lado) { return destino.ValidarExigenciasDestino(lado); };
    checks.ValidarDataAbateLote = [&destino] { return destino.ValidarDataAbateLote(); };
    checks.verificaDestino = [&destino] { return destino.destinoOrdemAtual(); };
    checks.reabrirLoteEntrada = [&destino] { destino.reabrirLoteEntrada(); };
    // The pieces of a hook read label by label: their rows in the order read (ID_ETIQUETA from 1);
    // the summary shows the last one read.
    m_registros->resumoLinha = [&destino](int idEtiqueta) {
        for (const Row& linha : destino.etiquetasGancho)
            if (linha.value(QStringLiteral("ID_ETIQUETA")).toInt() == idEtiqueta)
                return linha;
        return Row();
    };
    m_registros->resumoLinhaAtual = [&destino] {
        return destino.etiquetasGancho.isEmpty() ? Row() : destino.etiquetasGancho.constLast();
    };
    m_confirm->liberarResumoLeitura = [&core, &destino] {
        destino.etiquetasGancho.clear();
        if (core.resumoLeituraAberto)
            core.screen().esconderResumoLeitura();
    };
}

// Pallet and grouped-by-lot labels, the confirms of their sets, the reversals.
void StationOperations::attachPallets(StationCore& core)
{
    m_pallets = std::make_unique<PalletFeeding>(core, *m_destino, *m_leitura);
    m_conjuntos = std::make_unique<SetConfirms>(core, *m_registros, *m_leitura, *m_pallets);
    m_estorno = std::make_unique<Reversal>(core, *m_destino);
    PalletFeeding& pallets = *m_pallets;
    SetConfirms& conjuntos = *m_conjuntos;
    m_leitura->lerEtiquetaPallet = [&pallets] { pallets.lerEtiquetaPallet(); };
    m_leitura->lerEtiquetaAgrupadaPorLote = [&pallets] { pallets.lerEtiquetaAgrupadaPorLote(); };
    m_leitura->desmontarPallet = [](double idPallet) { PalletFeeding::desmontarPallet(idPallet); };
    m_confirm->checks.ConfirmarPalletTendal = [&conjuntos](const QString& etiqueta, double peso) {
        conjuntos.ConfirmarPalletTendal(etiqueta, peso);
    };
    m_confirm->checks.ConfirmarAgrupadoPorLote = [&conjuntos](const QString& etiqueta, double peso) {
        conjuntos.ConfirmarAgrupadoPorLote(etiqueta, peso);
    };
    conjuntos.liberarResumoLeitura = m_confirm->liberarResumoLeitura;
}

void StationOperations::estornaUltimaPesagem()
{
    if (m_estorno)
        m_estorno->SpeedButton11Click();
}

void StationOperations::estornaEtiqueta()
{
    if (m_estorno)
        m_estorno->btnEstornarEtiquetasClick();
}

void StationOperations::LerCodigoBarraAcumulado(const QString& etiqueta)
{
    lendo([this, &etiqueta] { m_leitura->LerCodigoBarraAcumulado(etiqueta); });
}

void StationOperations::Edit6Exit()
{
    lendo([this] { m_leitura->Edit6Exit(); });
}

void StationOperations::lendo(const std::function<void()>& leitura)
{
    if (!m_leitura)
        return;
    try {
        leitura();
    } catch (...) {
        etiquetasAposLeitura();
        throw;
    }
    etiquetasAposLeitura();
}

// A hook rack read label by label holds one transaction over its weighings: their labels go to the
// printer once it committed, and are dropped when it rolled back.
void StationOperations::etiquetasAposLeitura()
{
    if (!m_etiquetas->temPendentes() || db::Transaction::isActive(db::database()))
        return;
    if (m_leitura->gancheiraGravada)
        m_etiquetas->enviarPendentes();
    else
        m_etiquetas->descartarPendentes();
}

// A station that cannot reach the outbox while it opens still opens: the labels left are offered
// again before its first weighing.
void StationOperations::etiquetasPendentes()
{
    try {
        m_etiquetas->aoAbrir();
    } catch (const std::exception& erro) {
        qCWarning(db::lcDb) << "labels left unprinted not offered at opening:" << erro.what();
    }
}

void StationOperations::validaProduto()
{
    // The product's exit may switch the entry mode, which validates the product again.
    if (!m_destino || m_validandoProduto)
        return;
    m_validandoProduto = true;
    try {
        m_destino->Edit3Exit();
    } catch (...) {
        m_validandoProduto = false;
        throw;
    }
    m_validandoProduto = false;
}

void StationOperations::B_ConfirmaClick() { confirma(false); }

void StationOperations::B_ConfirmaClickBalanca() { confirma(true); }

// The scale goes on sending frames while a confirm's message is open: a confirm they press then
// is not started, the load under way is the open one's.
void StationOperations::confirma(bool pelaBalanca)
{
    if (!m_confirm || m_confirmando)
        return;
    m_confirmando = true;
    const auto fim = qScopeGuard([this] { m_confirmando = false; });
    m_retentativa->confirma(pelaBalanca);
}

bool StationOperations::confirmaPendente() const { return m_retentativa && m_retentativa->pendente(); }

} // namespace korva::station
