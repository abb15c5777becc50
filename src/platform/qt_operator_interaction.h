#pragma once

#include "platform/operator_interaction.h"

namespace korva::platform {

// Shows messages in Qt message boxes. The library's own message windows (large print, standard
// message, error dialog) replace this default when the library installs its service.
class QtOperatorInteraction : public OperatorInteraction {
public:
    Answer show(const Message& message) override;
    std::optional<QString> prompt(const QString& title, const QString& label, const QString& initial,
                                  bool secret) override;
    void play(Sound sound) override;
};

} // namespace korva::platform
