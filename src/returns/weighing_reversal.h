#pragma once

#include "station/list_context.h"
#include "station/station_state.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace korva::returns {

using station::Row;

// The weighing reversal dialog without its widgets: a label read or typed is told by its first
// character (hook rack "G", traceability "R", else a box label cut by its barcode layout), looked
// up among the boxes the current order's weighings consumed, and shown; OK confirms the station's
// record for the station to reverse, or reverses every box of a hook rack here. Refusals reach
// the operator through the message window at font 27.
class WeighingReversal {
public:
    WeighingReversal(station::TEtiqueta& registro, double idOrdemProducao, double codigoEmpresa);

    // A label from the reader or typed. True when a box or a hook rack is shown (OK enabled).
    bool receber(const QString& texto);
    bool okHabilitado() const { return m_ok; }
    const Row& detalhes() const { return m_detalhes; } // Q_Etiqueta's or Q_EtiquetaGancheira's row
    const QString& etiquetaGancheira() const { return m_gancheira; }
    void limparDetalhes();

    // OK: true when the dialog closes with OK; false when a hook rack's box was not found (the
    // boxes before it stay reversed) and the dialog stays open.
    bool ok();
    void cancelar();

    // The box number inside a box label: the layout's NUMERO_CAIXA item for the label's length,
    // widened by the factory code when the company prints it. Empty when it cannot be cut.
    QString numeroCaixa(const QString& etiqueta) const;

    // The station's hook-rack queries and its reversal.
    std::function<double(const QString& numeroCaixa)> gancheiraDaCaixa;
    std::function<QStringList(double idGancheira)> etiquetasGancheira;
    std::function<void(station::TEtiqueta)> estornarEtiquetas;

private:
    bool temLayout(int comprimento) const;
    bool mostraCaixa(const QString& tipo, const QString& etiqueta);
    bool mostraGancheira(const QString& id);
    Row etiqueta(const QString& tipo, const QString& texto) const;
    void preencheRegistro(const Row& linha);
    void recusa(const QString& mensagem);

    station::TEtiqueta& m_registro;
    double m_idOrdemProducao;
    double m_codigoEmpresa;
    Row m_detalhes;
    QString m_gancheira;
    bool m_ok = false;
};

} // namespace korva::returns
