#pragma once

#include "devices/serial_settings.h"
#include "services/form_dialog.h"

#include <optional>

class QComboBox;
class QPushButton;

namespace korva::station {

// The serial port's set-up ("Porta Serial"): port, speed, data bits, parity, stop bits and flow
// control, for a reader or scale on a serial line.
class SerialPortDialog : public services::FormDialog {
    Q_OBJECT
public:
    explicit SerialPortDialog(const devices::SerialSettings& current, QWidget* parent = nullptr);

    devices::SerialSettings settings() const;

    // The settings chosen, or nothing when the operator cancels.
    static std::optional<devices::SerialSettings> ask(const devices::SerialSettings& current, QWidget* parent);

    QComboBox* cmbPorta = nullptr;
    QComboBox* cmbVelocidade = nullptr;
    QComboBox* cmbBitsDados = nullptr;
    QComboBox* cmbParidade = nullptr;
    QComboBox* cmbBitsParada = nullptr;
    QComboBox* cmbControleFluxo = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

private:
    QComboBox* addChoice(const QString& objectName);
};

} // namespace korva::station
