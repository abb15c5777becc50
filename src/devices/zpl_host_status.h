#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace korva::devices {

// The host status a ZPL printer sends back for "~HS": three lines, each <STX>...<ETX><CR><LF>.
// Line 1 "aaa,b,c,dddd,eee,f,g,h,iii,j,k,l": b paper out, c paused, f receive buffer full.
// Line 2 "mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www": o head up (open), p ribbon out.
// Line 3 "xxxx,y": not used here.
struct ZplHostStatus {
    bool paperOut = false;
    bool paused = false;
    bool bufferFull = false;
    bool headOpen = false;
    bool ribbonOut = false;

    bool ready() const { return !paperOut && !paused && !bufferFull && !headOpen && !ribbonOut; }
    bool operator==(const ZplHostStatus&) const = default;
};

inline constexpr char kHostStatusRequest[] = "~HS";

// The reply's fields; nullopt while the two first lines are not complete or do not have their
// fields (a reply still arriving, or bytes of something else).
std::optional<ZplHostStatus> parseZplHostStatus(const QByteArray& reply);

// The reply a printer in that state sends (the simulated printer's answer).
QByteArray zplHostStatusReply(const ZplHostStatus& status);

// The operator's words for the first fault of the status ("está sem etiquetas", ...); empty when
// the printer is ready.
QString zplFaultText(const ZplHostStatus& status);

} // namespace korva::devices
