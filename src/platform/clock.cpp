/*
 * Answers with the system's local time unless a replacement function is set, which is then called
 * anew for each request.
 */
#include "platform/clock.h"

namespace korva::platform {
namespace {

std::function<QDateTime()>& override()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

QDateTime workstationNow() { return override() ? override()() : QDateTime::currentDateTime(); }

void setWorkstationClock(std::function<QDateTime()> clock) { override() = std::move(clock); }

} // namespace korva::platform
