#pragma once

#include "station/pallet_feeding.h"

#include <QList>
#include <QString>
#include <functional>

namespace korva::station {

class LabelReading;
class PieceRecording;
class StationCore;

// The confirms of a set of boxes loaded by pallet feeding, each in one transaction that a refusal
// or an error rolls back whole: a hook-rail pallet's weight shared among its boxes, each share
// recorded against its box and the pallet dismantled; a grouped set's weight taken from its boxes
// in order, the boxes reached split on the server into a box of the weighed weight (recorded) and
// a box of the rest.
class SetConfirms {
public:
    SetConfirms(StationCore& core, PieceRecording& registros, LabelReading& leitura, PalletFeeding& pallets);

    void ConfirmarPalletTendal(const QString& etiqueta, double peso);
    void ConfirmarAgrupadoPorLote(const QString& etiqueta, double peso);

    // Each box's share of the weight, in proportion to its own weight, to the gram (halves to the
    // even gram); the last box takes what the others left, so the shares add up to the weight.
    static QList<double> partilhas(double peso, const QList<double>& pesosDasCaixas);

    // The boxes of a grouped set a weight takes: the one box of exactly that weight, whole; or the
    // boxes from the first until their sum reaches the weight, to be split, with the pallets they
    // complete. Nothing when the set does not reach the weight.
    struct Selecao {
        int inteira = -1;           // index of the box weighed whole
        QList<double> ids;          // lot entries to split (ID_ETIQUETA)
        QList<double> palletsCompletos;
    };
    static Selecao selecionar(const QList<CaixaDoConjunto>& caixas, double peso);

    std::function<void()> liberarResumoLeitura; // frees the label-reading summary (the confirm's)

    static constexpr int kChaveCaixasDivididas = 43; // IN-list key of the boxes to split

private:
    struct Produto {
        double idPesagem = 0;
        double sequencialProduto = 0;
        double minimo = 0;
        double maximo = 0;
    };
    Produto produtoEId();
    bool registra(const Produto& produto, double peso, double idLoteEntrada);
    bool divide(const QString& tipo, const QList<double>& ids, double peso);
    void mostraErro(const std::exception& erro);

    StationCore& m_core;
    PieceRecording& m_registros;
    LabelReading& m_leitura;
    PalletFeeding& m_pallets;
};

} // namespace korva::station
