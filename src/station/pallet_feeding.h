#pragma once

#include <QList>
#include <QString>

namespace korva::station {

class DestinationChecks;
class LabelReading;
class StationCore;

// One box of a set loaded by a pallet or grouped-by-lot label.
struct CaixaDoConjunto {
    QString CODIGO_PRODUTO;
    QString CODBAR_ETIQUETA;    // the box number
    double PESO_LOTE_ENTRADA = 0;
    double PESO_TOTAL = 0;       // the set's total
    double ID_ETIQUETA = 0;      // the box's lot entry
    double ID_PALLET = 0;        // the pallet, or the receipt of a receipt-kind grouped set
    double PESO_TOTAL_PALLET = 0; // grouped sets: the total of the rows of the same ID_PALLET
};

// Pallet feeding: a single label standing for many boxes. An ordinary pallet label ("P" + id) read
// in reader mode consumes every pending box of the pallet in one transaction and dismantles the
// pallet, or writes nothing; a pallet of hook-rail products read in "Leitor e Balança" and a
// grouped-by-lot label ("OP"/"RP") load their boxes for one scale weighing that the set confirms
// share among them.
class PalletFeeding {
public:
    PalletFeeding(StationCore& core, DestinationChecks& destino, LabelReading& leitura);

    // The label reading's hooks for "P" and "OP"/"RP" labels (the label in CodBarra).
    void lerEtiquetaPallet();
    void lerEtiquetaAgrupadaPorLote();

    bool alimentarPalletTendal();
    bool alimentarPalletAgrupadoPorLote();
    // KORVA_PCP.PKG_PALLET.DESMONTAR_PALLET(id, 1) in the caller's transaction; raises its error.
    static void desmontarPallet(double idPallet);

    QList<CaixaDoConjunto> cdsPalletTendal;
    QList<CaixaDoConjunto> cdsPalletAgrupadoPorLote;

private:
    // `ordemAnterior`: the order selected when the pallet label was read, selected again when the
    // pallet is refused for its family.
    void leituraPalletComum(double ordemAnterior);
    void reiniciaEntrada();
    void recusaConjunto(const QString& mensagem);
    void selecionaOrdem(double idOrdemProducao);

    StationCore& m_core;
    DestinationChecks& m_destino;
    LabelReading& m_leitura;
};

} // namespace korva::station
