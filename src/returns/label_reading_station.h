#pragma once

#include <QString>

namespace korva::returns {

// What the label-reading summary asks of the station that opened it.
class LabelReadingStation {
public:
    virtual ~LabelReadingStation() = default;

    // The station's own "F12 - Manual" box is ticked.
    virtual bool manualEntryTicked() const = 0;
    // The station's entry mode is "Leitor" or "Leitor e Balança".
    virtual bool readsLabels() const = 0;
    // The reader type of the workstation's parameters ("L": reader on a line of its own).
    virtual QString tipoLeitor() const = 0;
    // Handles a label as if the reader had sent it; an accepted label adds a row to the summary.
    virtual void LerCodigoBarraAcumulado(const QString& barcode) = 0;
};

} // namespace korva::returns
