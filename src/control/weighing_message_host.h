#pragma once

#include <QString>

namespace korva::control {

// What the weighing message acts on at the station: whether the message was closed without a
// release, and the station's log of the refused weighing (its text in Mensagem).
class WeighingMessageHost {
public:
    virtual ~WeighingMessageHost() = default;
    virtual void setCancelou(bool cancelou) = 0;
    virtual bool cancelou() const = 0;
    virtual void GravaLog() = 0;
};

} // namespace korva::control
