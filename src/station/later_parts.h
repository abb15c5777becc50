#pragma once

#include <QString>

namespace korva::station {

// Operations of the station that later parts of the work fill: confirming a weighing, reversals,
// label reading and the product validation that comes with it. Until then they do nothing: the
// keys and handlers that reach them are wired, the operations are empty placeholders.
class LaterParts {
public:
    virtual ~LaterParts() = default;

    virtual void B_ConfirmaClick() {}                        // F5: confirm the weighing
    // Confirm pressed by the scale's packet (the request-driven protocol's answer).
    virtual void B_ConfirmaClickBalanca() { B_ConfirmaClick(); }
    // A confirm the database server's going away left undone waits for F5.
    virtual bool confirmaPendente() const { return false; }
    virtual void estornaUltimaPesagem() {}                   // F10: reverse the last weighing
    virtual void estornaEtiqueta() {}                        // Alt+F10: reverse a label's weighing
    virtual void LerCodigoBarraAcumulado(const QString&) {}  // a label read by the reader or typed
    virtual void validaProduto() {}                          // product accepted: tares, limits, mode
    virtual void etiquetasPendentes() {}                     // opened: labels the workstation left unprinted
};

} // namespace korva::station
