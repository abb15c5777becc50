#pragma once

#include <QString>

namespace korva::labels {

// The borderless message of the label dialogs: a text with "&Sim", "&Não" and "&OK" as the caller
// makes them visible (Esc answers "&Não"); it plays the error sound. Shown through the
// operator-interaction service as the large-print message window.
class TF_ImpressaoEtiquetasMensagem {
public:
    static constexpr int kSim = 6;
    static constexpr int kNao = 7;
    static constexpr int kOk = 1;

    QString Panel1;             // the message
    bool SpeedButton2 = false;  // "&Sim"
    bool SpeedButton3 = false;  // "&Não"
    bool SpeedButton1 = true;   // "&OK"
    int resultado = 0;          // 6 Sim, 7 Não, 1 OK

    // Shows the message modally; true for "&Sim" and "&OK".
    bool ShowModal();
};

} // namespace korva::labels
