#pragma once

#include "station/list_context.h"
#include "station/station_state.h"

#include <QList>
#include <QString>
#include <functional>

namespace korva::station {

class DestinationChecks;
class StationCore;

// Reversing what a weighing consumed: the last weighing of the selected order (F10) or the label
// a dialog names (Alt+F10). One server call per box undoes the weighings of the box, their stock
// movements, a composed product's exit and the automatic quartering, and opens the box again; it
// commits by itself. A weighing is reversed once: the second attempt is told and changes nothing.
class Reversal {
public:
    Reversal(StationCore& core, DestinationChecks& destino);

    void SpeedButton11Click();         // F10: the last weighing
    void btnEstornarEtiquetasClick();  // Alt+F10: the reversal dialog, then the station's record
    // Reverses the record when its reversal was confirmed; clears the station's record always.
    void estornarEtiquetas(TEtiqueta Etiqueta);

    // Q_VerificaEtqGancheira: the hook rack a box number stands on, 0 when none.
    static double gancheiraDaCaixa(const QString& numeroCaixa);
    // Q_EtiquetasGancheira: the box numbers of a hook rack.
    static QStringList etiquetasGancheira(double idGancheira);
    // The record of a box consumed by a weighing: the box's own fields.
    static TEtiqueta registroDaCaixa(const Row& caixa);
    // The box a weighing consumed (cancelled or not), by its id or else its number.
    Row caixaConsumida(double idLoteEntrada, const QString& numeroCaixa) const;

private:
    void estornaCaixa(const Row& caixa, const Row& pesagem);
    void limparEtiqueta();
    void recusa(const QString& texto);
    static QString descricaoPesagem(const Row& pesagem);
    static bool pesagemExiste(double idPesagem);

    StationCore& m_core;
    DestinationChecks& m_destino;
};

} // namespace korva::station
