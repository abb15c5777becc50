/*
 * Gathers the station's operations behind the LaterParts interface, through which StationCore and
 * StationWeighing ask for a confirm or a product validation without naming this class. Each
 * concern is an object of its own, held by a unique_ptr, and the getters lend references to it.
 * The core is pointed to but not owned, so it has to outlive its use here.
 */
#pragma once

#include "station/later_parts.h"

#include <functional>
#include <memory>

namespace korva::station {

class Confirm;
class ConfirmRetry;
class DestinationChecks;
class LabelReading;
class PalletFeeding;
class PieceRecording;
class Reversal;
class SetConfirms;
class StationCore;
class StationLabels;

// The station's operations over its core: the carcass and destination checks, the confirm with
// its piece recording and labels. Attached to the core once the core exists.
class StationOperations : public LaterParts {
public:
    StationOperations();
    // Declared here and defined elsewhere, because destroying the unique_ptr members needs their
    // complete types and this header has only forward declarations.
    ~StationOperations() override;

    void attach(StationCore& core);

private:
    void lendo(const std::function<void()>& leitura);
    void confirma(bool pelaBalanca);
    void etiquetasAposLeitura();
    void attachPallets(StationCore& core);

public:
    void B_ConfirmaClick() override;
    void B_ConfirmaClickBalanca() override;
    bool confirmaPendente() const override;
    void LerCodigoBarraAcumulado(const QString& etiqueta) override;
    void estornaUltimaPesagem() override;
    void estornaEtiqueta() override;
    void validaProduto() override;
    void etiquetasPendentes() override;
    // The label field's exit (a typed label).
    void Edit6Exit();

    // The getters dereference their pointers without a check, so a part must have been created
    // before it is asked for.
    Confirm& confirm() { return *m_confirm; }
    DestinationChecks& destino() { return *m_destino; }
    PieceRecording& registros() { return *m_registros; }
    StationLabels& etiquetas() { return *m_etiquetas; }
    LabelReading& leitura() { return *m_leitura; }
    PalletFeeding& pallets() { return *m_pallets; }
    SetConfirms& conjuntos() { return *m_conjuntos; }
    Reversal& estorno() { return *m_estorno; }

private:
    std::unique_ptr<DestinationChecks> m_destino;
    std::unique_ptr<PieceRecording> m_registros;
    std::unique_ptr<StationLabels> m_etiquetas;
    std::unique_ptr<Confirm> m_confirm;
    std::unique_ptr<ConfirmRetry> m_retentativa;
    std::unique_ptr<LabelReading> m_leitura;
    std::unique_ptr<PalletFeeding> m_pallets;
    std::unique_ptr<SetConfirms> m_conjuntos;
    std::unique_ptr<Reversal> m_estorno;
    // Borrowed, not owned, and null until a core is set.
    StationCore* m_core = nullptr;
    bool m_validandoProduto = false;
    bool m_confirmando = false;
};

} // namespace korva::station
