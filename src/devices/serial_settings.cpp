/*
 * Turns a device parameter set into serial port settings and keeps such settings in an INI file.
 * scaleSettings and readerSettings take the port's current settings, overwrite them from the
 * parameters and return the result; no port is opened or changed here, so the caller has to apply
 * it. A baud rate or data-bit count that is not accepted leaves the current value, while stop
 * bits, parity and flow control fall back to a fixed choice. save and load must keep using the
 * same group and key names.
 */
#include "devices/serial_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <array>

namespace korva::devices {
namespace {

constexpr std::array kScaleBaudRates{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                     19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Shorter than the scale list: a reader port at 9600 that is asked for 115200 stays at 9600, while
// a scale port would take 115200.
constexpr std::array kReaderBaudRates{2400, 4800, 9600, 14400, 19200, 38400};
constexpr auto kGroup = "Porta";

template <std::size_t N>
qint32 acceptedBaud(int wanted, const std::array<int, N>& accepted, qint32 current)
{
    return std::find(accepted.begin(), accepted.end(), wanted) != accepted.end() ? wanted : current;
}

QSerialPort::DataBits acceptedDataBits(int wanted, QSerialPort::DataBits current)
{
    // The DataBits enumerators have the values 5 to 8, so a number that passes the range check
    // casts straight to a named one.
    return wanted >= 5 && wanted <= 8 ? QSerialPort::DataBits(wanted) : current;
}

} // namespace

QSerialPort::StopBits stopBitsFor(double bitsParada)
{
    if (bitsParada == 1)
        return QSerialPort::OneStop;
    // Comparing doubles for equality works here because 1 and 1.5 are exact in binary.
    if (bitsParada == 1.5)
        return QSerialPort::OneAndHalfStop;
    // Every other number, 0 included, ends as two stop bits.
    return QSerialPort::TwoStop;
}

QSerialPort::Parity parityFor(TParidadePeriferico paridade)
{
    switch (paridade) {
    case ppNenhum:
        return QSerialPort::NoParity;
    case ppPar:
        return QSerialPort::EvenParity;
    case ppImpar:
        return QSerialPort::OddParity;
    case ppMarca:
        return QSerialPort::MarkParity;
    // An unlisted value gives space parity, not "no parity".
    default:
        return QSerialPort::SpaceParity;
    }
}

QSerialPort::FlowControl flowControlFor(TControleFluxo controleFluxo)
{
    switch (controleFluxo) {
    case cfHardware:
        return QSerialPort::HardwareControl;
    case cfSoftware:
        return QSerialPort::SoftwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}

SerialSettings scalePortDefaults()
{
    SerialSettings s;
    s.baudRate = 4800;
    s.dataBits = QSerialPort::Data7;
    s.parity = QSerialPort::EvenParity;
    s.stopBits = QSerialPort::TwoStop;
    return s;
}

SerialSettings readerPortDefaults()
{
    return SerialSettings{};
}

SerialSettings scaleSettings(const TParametrizacaoPeriferico& p, SerialSettings current)
{
    current.portName = p.PortaComunicacao;
    current.baudRate = acceptedBaud(p.BitsSegundos, kScaleBaudRates, current.baudRate);
    current.dataBits = acceptedDataBits(p.BitsDados, current.dataBits);
    current.stopBits = stopBitsFor(p.BitsParada);
    current.parity = parityFor(p.Paridade);
    current.flowControl = flowControlFor(p.ControleFluxo);
    return current;
}

SerialSettings readerSettings(const TParametrizacaoPeriferico& p, SerialSettings current)
{
    current.portName = p.PortaComunicacaoLeitor;
    current.baudRate = acceptedBaud(p.BitsSegundosLeitor, kReaderBaudRates, current.baudRate);
    current.dataBits = acceptedDataBits(p.BitsDadosLeitor, current.dataBits);
    current.stopBits = stopBitsFor(p.BitsParadaLeitor);
    current.parity = parityFor(p.ParidadeLeitor);
    current.flowControl = flowControlFor(p.ControleFluxoLeitor);
    return current;
}

bool SerialSettings::save(const QString& filePath) const
{
    QSettings ini(filePath, QSettings::IniFormat);
    ini.beginGroup(QString::fromLatin1(kGroup));
    ini.setValue(QStringLiteral("Port"), portName);
    ini.setValue(QStringLiteral("BaudRate"), baudRate);
    // The enums are stored by their Qt numbers, not as readable counts: one and a half stop bits
    // is written as 3.
    ini.setValue(QStringLiteral("DataBits"), int(dataBits));
    ini.setValue(QStringLiteral("StopBits"), int(stopBits));
    ini.setValue(QStringLiteral("Parity"), int(parity));
    ini.setValue(QStringLiteral("FlowControl"), int(flowControl));
    ini.endGroup();
    // QSettings writes lazily; without the sync, status() would be read before a failed write
    // could show in it.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool SerialSettings::load(const QString& filePath)
{
    // QSettings reports no error for a missing file, so without this test load would return true
    // having read nothing.
    if (!QFileInfo(filePath).isFile())
        return false;
    QSettings ini(filePath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return false;
    ini.beginGroup(QString::fromLatin1(kGroup));
    portName = ini.value(QStringLiteral("Port"), portName).toString();
    baudRate = ini.value(QStringLiteral("BaudRate"), baudRate).toInt();
    dataBits = QSerialPort::DataBits(ini.value(QStringLiteral("DataBits"), int(dataBits)).toInt());
    stopBits = QSerialPort::StopBits(ini.value(QStringLiteral("StopBits"), int(stopBits)).toInt());
    parity = QSerialPort::Parity(ini.value(QStringLiteral("Parity"), int(parity)).toInt());
    flowControl = QSerialPort::FlowControl(
        ini.value(QStringLiteral("FlowControl"), int(flowControl)).toInt());
    return true;
}

} // namespace korva::devices
