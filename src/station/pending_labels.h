#pragma once

#include "labels/label_outbox.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace korva::station {

class StationCore;

// The labels of the workstation left unprinted in the outbox: the jobs of a station killed after
// its commit, of a printer that refused them, of a connection lost before they were marked. When
// the station opens and when its connection comes back they are sent and the operator is told
// which weighings they belong to; a job older than the station's opening is shown first, and the
// operator prints or discards it.
class PendingLabels {
public:
    explicit PendingLabels(StationCore& core);

    // The station opened: its start is taken from the server's clock and the jobs left are offered.
    void aoAbrir(const QString& porta);
    // Before a weighing, with the printer answering: after a reconnection or a job that did not
    // print, the jobs left are sent.
    void antesDaPesagem(const QString& porta);

    // The printer took the job: it is marked; when the connection is gone, the mark waits for it.
    void impressa(double id, const QString& porta);
    // A job of this session did not reach the printer: it is sent again before the next weighing.
    void naoImpressa() { m_reenviar = true; }

private:
    void enviarDaEstacao(const QString& porta);
    QList<labels::outbox::PendingJob> imprimir(const QList<labels::outbox::PendingJob>& escolhidas,
                                               const QString& porta);
    void marcaImpressasSemMarca();
    bool reconectou();

    StationCore& m_core;
    QDateTime m_inicio;
    quint64 m_geracao = 0;
    bool m_reenviar = false;
    QList<QPair<double, QString>> m_semMarca; // printed while the connection was gone
};

} // namespace korva::station
