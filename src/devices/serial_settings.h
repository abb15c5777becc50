#pragma once

#include "devices/parametrizacao_periferico.h"

#include <QSerialPort>
#include <QString>

namespace korva::devices {

// The basic settings of a serial port, as the port keeps them and as PORT.INI stores them.
struct SerialSettings {
    QString portName; // as the device tables name it (COM1, /dev/ttyUSB0, ...)
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    bool operator==(const SerialSettings&) const = default;

    // Stores into / reads from an INI file; reading keeps the current values of missing keys.
    // False when the file cannot be written or does not exist.
    bool save(const QString& filePath) const;
    bool load(const QString& filePath);
};

// Design defaults of the station's scale port (4800 baud, 7 data bits, even parity, two stop
// bits) and of its reader port (9600 baud, 8 data bits, no parity, one stop bit).
SerialSettings scalePortDefaults();
SerialSettings readerPortDefaults();

// The parameter set applied to a port's current settings: a baud rate or data-bit count outside
// the accepted lists leaves the current value.
SerialSettings scaleSettings(const TParametrizacaoPeriferico& parametros, SerialSettings current);
SerialSettings readerSettings(const TParametrizacaoPeriferico& parametros, SerialSettings current);

QSerialPort::StopBits stopBitsFor(double bitsParada);
QSerialPort::Parity parityFor(TParidadePeriferico paridade);
QSerialPort::FlowControl flowControlFor(TControleFluxo controleFluxo);

} // namespace korva::devices
