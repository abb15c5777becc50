#pragma once

#include "devices/zpl_host_status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QFile;
class QProcess;
class QTcpSocket;

namespace korva::labels {

// A printer port that could not be written.
class PrinterError : public std::runtime_error {
public:
    explicit PrinterError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Where a port name sends the bytes. "TSPRN" is the default print queue (CUPS, through `lp`, or
// the program named by KORVA_LP_COMMAND; never a shell). "tcp://HOST:PORT" is a raw network
// printer. Other names go through the port map (KORVA_PORT_MAP: "LPT1=/dev/usb/lp0;PRN=..."),
// whose entries may name a device, a file or a network printer; PRN, LPTn, COMn, AUX and NUL
// without an entry name no device here (COMn defaults to /dev/ttyS(n-1)); anything else is a file
// path, relative to the working folder.
struct PrinterPort {
    enum Kind { DefaultQueue, Network, File, Absent };
    Kind kind = Absent;
    QString name;   // the name as given, trimmed
    QString target; // the file or device path, or the network printer's host
    quint16 tcpPort = 0;
};

// `prnIsDefaultQueue`: the print-file sender sends PRN to the default queue as well.
PrinterPort resolvePrinterPort(const QString& porta, bool prnIsDefaultQueue = false);

// The program that prints on the default queue (the text on its standard input).
QString defaultQueueProgram();

// One job written to a port: opened from the start (a file is truncated), written, closed. Each
// step reports whether it worked; errorString() says why not.
class PrinterOutput {
public:
    explicit PrinterOutput(PrinterPort port);
    ~PrinterOutput();
    PrinterOutput(const PrinterOutput&) = delete;
    PrinterOutput& operator=(const PrinterOutput&) = delete;

    bool open();
    bool write(const QByteArray& bytes);
    bool close();
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& why);

    PrinterPort m_port;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<QProcess> m_queue;
    bool m_open = false;
    QString m_error;
};

// "Problemas ao abrir conexão com a porta " + porta + " da impressora !"
QString portConnectionMessage(const QString& porta);

// Sends a text to the port in UTF-8, followed by a line break; an empty (blank) text touches
// nothing. Throws PrinterError with portConnectionMessage on any failure.
void EnviarTextoImpressora(const QString& texto, const QString& porta, bool unicode = false);

// Writes a layout's lines to the port from the start, each ended by CR LF. Throws PrinterError
// with portConnectionMessage when the port cannot be opened, written or closed.
void writeLayoutLines(const QString& porta, const QStringList& lines);

// Whether the port will take a job, asked before a transaction: a network printer must accept a
// connection (briefly), a device or file must open for writing (nothing is truncated or written),
// the default queue's program must exist. `why` gets the operator's message when it will not.
bool printerAnswers(const QString& porta, QString* why = nullptr);

// Ports whose printer can say what is wrong with it: a network printer and a serial device.
bool canAskHostStatus(const QString& porta);
// The printer's ZPL host status ("~HS"), asked briefly: nullopt when the port cannot be asked,
// cannot be reached, or nothing that reads as a status came back within `replyMs`.
std::optional<devices::ZplHostStatus> askHostStatus(const QString& porta, int replyMs = 300);

// Sends a job's bytes as they are: the port opened from the start, written, closed. Throws
// PrinterError with portConnectionMessage on any failure.
void sendJob(const QString& porta, const QByteArray& bytes);

} // namespace korva::labels
