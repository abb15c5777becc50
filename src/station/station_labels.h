#pragma once

#include "station/list_context.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korva::station {

class StationCore;

// The station's labels of a confirmed weighing: the slaughter destination's layout and the
// production line's layout. Their text is computed inside the confirm's transaction (the
// layout's statement sees the rows just written); the bytes reach the printer only through
// enviarPendentes(), which the confirm calls once the transaction committed.
class StationLabels {
public:
    explicit StationLabels(StationCore& core);

    // The printer port of the station's labels ("PRN" unless the operator chose another).
    QString porta() const;
    // False (and the operator told) when the label printer does not answer; checked before the
    // transaction so that nothing is written for a label that could not be printed.
    bool impressoraResponde();

    // False when the label could not be prepared (no layout, inactive layout): error flags set.
    // Server errors throw.
    bool ImprimirEtiquetaDestinoAbate(const Row& destino);
    bool ImprimirEtiquetaLinhaProducao();

    // "&Carregar GRF": the layouts whose graphics packages the printer needs go to IN-list key 99:
    // the order's destination layout, the layouts of the materials already weighed under the
    // order, the line's layout.
    void B_CarregarGRFClick();

    // Sends the labels prepared since the last call; false (and the operator told) when the
    // printer refused them. The weighing stays recorded either way.
    bool enviarPendentes();
    void descartarPendentes() { m_pendentes.clear(); }
    bool temPendentes() const { return !m_pendentes.isEmpty(); }

private:
    bool layoutAusente(const QString& texto);
    void marcaErro();

    StationCore& m_core;
    QList<QStringList> m_pendentes;
};

} // namespace korva::station
