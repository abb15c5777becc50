#pragma once

#include "platform/qt_operator_interaction.h"

namespace korva::services {

// The library's operator interaction: its own message window (TF_Mensagem), standard message
// (TF_MensagemPadrao) and error dialog (TF_Erro), the platform boxes for the rest, and the WAV
// sounds. Every dialog is released after its modal display, also when showing it fails.
class LibraryOperatorInteraction : public platform::QtOperatorInteraction {
public:
    platform::Answer show(const platform::Message& message) override;
    void play(platform::Sound sound) override;

private:
    platform::Answer showMessageWindow(const platform::Message& message);
    platform::Answer showStandardMessage(const platform::Message& message);
    platform::Answer showErrorDialog(const platform::Message& message);
};

// Installs the library's service unless another one (a test's scripted operator) is installed.
void installLibraryOperatorInteraction();

} // namespace korva::services
