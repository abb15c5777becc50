/*
 * Reads a ZPL printer's host status reply into five flags, writes such a reply back for a
 * simulated printer, and words the first fault for the operator. Parsing first cuts the reply into
 * framed lines of comma-separated fields and then picks flags by position, so the writer has to
 * keep the same field order and counts.
 */
#include "devices/zpl_host_status.h"

#include <QList>

namespace korva::devices {
namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

// The fields of the reply's lines, in order; stops at the first line not yet closed by ETX.
QList<QList<QByteArray>> replyLines(const QByteArray& reply)
{
    QList<QList<QByteArray>> lines;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = reply.indexOf(kStx, from);
        if (start < 0)
            break;
        // An STX without its ETX is a line still arriving; the lines before it are kept.
        const qsizetype end = reply.indexOf(kEtx, start + 1);
        if (end < 0)
            break;
        // split keeps empty fields, so an empty one does not shift the positions after it.
        lines << reply.mid(start + 1, end - start - 1).split(',');
        from = end + 1;
    }
    return lines;
}

bool flag(const QByteArray& field) { return field.trimmed() == "1"; }

} // namespace

std::optional<ZplHostStatus> parseZplHostStatus(const QByteArray& reply)
{
    const QList<QList<QByteArray>> lines = replyLines(reply);
    // The third line is not waited for, as no flag comes from it.
    if (lines.size() < 2 || lines.at(0).size() < 12 || lines.at(1).size() < 11)
        return std::nullopt;
    ZplHostStatus status;
    status.paperOut = flag(lines.at(0).at(1));
    status.paused = flag(lines.at(0).at(2));
    status.bufferFull = flag(lines.at(0).at(5));
    status.headOpen = flag(lines.at(1).at(2));
    status.ribbonOut = flag(lines.at(1).at(3));
    return status;
}

QByteArray zplHostStatusReply(const ZplHostStatus& status)
{
    auto bit = [](bool set) { return set ? QByteArray("1") : QByteArray("0"); };
    QByteArray reply;
    // These are twelve fields, and eleven on the next line, the least parseZplHostStatus accepts.
    reply += kStx + ("030," + bit(status.paperOut) + ',' + bit(status.paused) + ",1218,000," + bit(status.bufferFull)
                     + ",0,0,000,0,0,0")
             + kEtx + "\r\n";
    reply += kStx + ("000,0," + bit(status.headOpen) + ',' + bit(status.ribbonOut) + ",0,2,4,0,00000000,1,000") + kEtx
             + "\r\n";
    // The QByteArray is needed: a char plus a string literal would be pointer arithmetic.
    reply += kStx + QByteArray("1234,0") + kEtx + "\r\n";
    return reply;
}

QString zplFaultText(const ZplHostStatus& status)
{
    // The order ranks the faults: a printer both out of labels and paused is reported as out of
    // labels.
    if (status.paperOut)
        return QStringLiteral("está sem etiquetas");
    if (status.ribbonOut)
        return QStringLiteral("está sem ribbon");
    if (status.headOpen)
        return QStringLiteral("está com a cabeça de impressão aberta");
    if (status.paused)
        return QStringLiteral("está em pausa");
    if (status.bufferFull)
        return QStringLiteral("está com a memória de recepção cheia");
    return QString();
}

} // namespace korva::devices
