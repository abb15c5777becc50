#pragma once

#include "labels/layout_query.h"
#include "station/list_context.h"
#include "station/pending_labels.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace korva::station {

class StationCore;

// The station's labels of a confirmed weighing: the slaughter destination's layout and the
// production line's layout. Their text is computed inside the confirm's transaction (the
// layout's statement sees the rows just written) and written there to the label outbox; the bytes
// reach the printer only through enviarPendentes(), which the confirm calls once the transaction
// committed, and the job is marked printed once the printer took it.
class StationLabels {
public:
    explicit StationLabels(StationCore& core);

    // The printer port of the station's labels ("PRN" unless the operator chose another).
    QString porta() const;
    // False (and the operator told) when the label printer does not answer, or says it cannot
    // print (out of labels or ribbon, head open, paused, buffer full); checked before the
    // transaction so that nothing is written for a label that could not be printed. A printer that
    // answers sends first what the workstation left unprinted, when there is any.
    bool impressoraResponde();

    // The station opened: the labels its workstation left unprinted are offered to the operator.
    void aoAbrir();

    // False when the label could not be prepared (no layout, inactive layout): error flags set.
    // Server errors throw. `idPesagem`: the weighing the label is of (the last piece's).
    bool ImprimirEtiquetaDestinoAbate(const Row& destino, double idPesagem = 0);
    bool ImprimirEtiquetaLinhaProducao(double idPesagem = 0);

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
    struct Trabalho {
        double id = 0; // in the label outbox
        QByteArray bytes;
    };

    bool layoutAusente(const QString& texto);
    void marcaErro();
    void recusaImpressora(const QString& motivo);
    bool estadoPermite();
    void registra(const QStringList& linhas, double idPesagem);
    QStringList linhasDoLayout(double layout, const labels::LayoutParameters& parametros);

    StationCore& m_core;
    PendingLabels m_daEstacao;
    QList<Trabalho> m_pendentes;
    // The layouts are read once per order: only the label's own statement runs in the confirm's
    // transaction, under the order's numbering lock.
    labels::LayoutCache m_layouts;
    double m_ordemDosLayouts = -1;
    // Ports that answered a status request once, and ports whose printer gives no status.
    QSet<QString> m_portasComEstado;
    QSet<QString> m_portasSemEstado;
};

} // namespace korva::station
