#pragma once

#include "station/list_context.h"

#include <QList>
#include <QString>

namespace korva::returns {

using station::Row;

// The reversal of a raw-material return without a screen: the returns of an order, the one a
// label names (or the newest), and its removal with the box it created. Every statement runs on
// "Data_Base"; refusals reach the operator through the operator-interaction service.
class ReturnReversal {
public:
    ReturnReversal(double idOrdemProducao, double codigoEmpresa);

    // Q_DadosEtiqueta: every return of the order, newest first.
    QList<Row> retornos() const;

    // Finds the return of the label, or the newest with an empty label, and makes it current.
    // Returns its box number; empty (with the not-found message) when the order has no such
    // return. `okHabilitado` follows.
    QString localizaRetorno(const QString& etiqueta = {});
    const Row& atual() const { return m_atual; }
    void limpa() { m_atual.clear(); }
    bool okHabilitado = false;

    // OK: reverses the return of the label after the checks; true when it was reversed. A
    // database failure raises DbError with nothing removed.
    bool estorna(const QString& etiqueta);

private:
    double m_idOrdemProducao;
    double m_codigoEmpresa;
    Row m_atual;
};

} // namespace korva::returns
