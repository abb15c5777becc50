/*
 * Shows six serial-line choices in a modal form and turns what was picked back into a settings
 * value. The constructor fills each combo from the current settings. Apart from the port, every
 * item carries its number or QSerialPort value as item data beside the visible text. settings()
 * reads that data and casts it back, so the translated captions never influence the result. ask()
 * runs the whole round and hands the settings out only when the dialog was accepted.
 */
#include "station/screen/serial_port_dialog.h"

#include "devices/port_map.h"
#include "services/exception_handler.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace korva::station {
namespace {

// A value that is not among the items leaves the combo where it stands, on the first item added: a
// current speed of 14400 shows as 1200. The match is made on the item data, not on the visible
// text.
void select(QComboBox* combo, const QVariant& value)
{
    const int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

SerialPortDialog::SerialPortDialog(const devices::SerialSettings& current, QWidget* parent)
    : services::FormDialog(parent)
{
    setObjectName(QStringLiteral("F_PortaSerial"));
    setWindowTitle(tr("Porta Serial"));
    QFont readable = font();
    readable.setPointSize(14); // read at arm's length in the cold room
    setFont(readable);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    cmbPorta = addChoice(QStringLiteral("cmbPorta"));
    cmbPorta->setEditable(true); // a device the system does not list can still be typed
    // A device path as the device tables hold it (upper-cased) is shown as the system names it.
    const QString currentPort = current.portName.startsWith(u'/') ? devices::portMap().devicePath(current.portName)
                                                                  : current.portName;
    // The ports are listed by full system location. The configured one is put in front when the
    // system does not report it, for instance while it is unplugged, so it can be picked again
    // after another was tried.
    QStringList ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        ports << port.systemLocation();
    if (!currentPort.isEmpty() && !ports.contains(currentPort))
        ports.prepend(currentPort);
    cmbPorta->addItems(ports);
    // On an editable combo this writes the text itself, so an empty current port leaves an empty
    // field instead of the first port of the list.
    cmbPorta->setCurrentText(currentPort);
    form->addRow(tr("Porta"), cmbPorta);

    cmbVelocidade = addChoice(QStringLiteral("cmbVelocidade"));
    for (int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        cmbVelocidade->addItem(QString::number(baud), baud);
    select(cmbVelocidade, current.baudRate);
    form->addRow(tr("Velocidade"), cmbVelocidade);

    cmbBitsDados = addChoice(QStringLiteral("cmbBitsDados"));
    for (int bits : {5, 6, 7, 8})
        cmbBitsDados->addItem(QString::number(bits), bits);
    // The cast gives findData() an int, the same type the items were stored with; the enum choices
    // below follow the same pattern.
    select(cmbBitsDados, int(current.dataBits));
    form->addRow(tr("Bits de dados"), cmbBitsDados);

    cmbParidade = addChoice(QStringLiteral("cmbParidade"));
    cmbParidade->addItem(tr("Nenhuma"), int(QSerialPort::NoParity));
    cmbParidade->addItem(tr("Par"), int(QSerialPort::EvenParity));
    cmbParidade->addItem(tr("Ímpar"), int(QSerialPort::OddParity));
    cmbParidade->addItem(tr("Marca"), int(QSerialPort::MarkParity));
    cmbParidade->addItem(tr("Espaço"), int(QSerialPort::SpaceParity));
    select(cmbParidade, int(current.parity));
    form->addRow(tr("Paridade"), cmbParidade);

    cmbBitsParada = addChoice(QStringLiteral("cmbBitsParada"));
    cmbBitsParada->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
    // Caption and data differ here: the enum value of one and a half stop bits is 3, while 2
    // stands for two. Deriving the value from the text would therefore pick the wrong setting.
    cmbBitsParada->addItem(QStringLiteral("1,5"), int(QSerialPort::OneAndHalfStop));
    cmbBitsParada->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));
    select(cmbBitsParada, int(current.stopBits));
    form->addRow(tr("Bits de parada"), cmbBitsParada);

    cmbControleFluxo = addChoice(QStringLiteral("cmbControleFluxo"));
    cmbControleFluxo->addItem(tr("Nenhum"), int(QSerialPort::NoFlowControl));
    cmbControleFluxo->addItem(tr("Hardware (RTS/CTS)"), int(QSerialPort::HardwareControl));
    cmbControleFluxo->addItem(tr("Software (XON/XOFF)"), int(QSerialPort::SoftwareControl));
    select(cmbControleFluxo, int(current.flowControl));
    form->addRow(tr("Controle de fluxo"), cmbControleFluxo);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(tr("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(tr("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancelar);
    layout->addLayout(buttons);
    services::connectGuarded(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    services::connectGuarded(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The combo's parent is the dialog, which deletes it; the member pointers only refer to it.
QComboBox* SerialPortDialog::addChoice(const QString& objectName)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(objectName);
    combo->setMinimumHeight(44); // a gloved finger
    combo->setMinimumWidth(260);
    return combo;
}

devices::SerialSettings SerialPortDialog::settings() const
{
    devices::SerialSettings chosen;
    // The port is the one choice taken from the text, because it can be typed; surrounding blanks
    // are cut off and the name is not checked further.
    chosen.portName = cmbPorta->currentText().trimmed();
    chosen.baudRate = cmbVelocidade->currentData().toInt();
    chosen.dataBits = QSerialPort::DataBits(cmbBitsDados->currentData().toInt());
    chosen.parity = QSerialPort::Parity(cmbParidade->currentData().toInt());
    chosen.stopBits = QSerialPort::StopBits(cmbBitsParada->currentData().toInt());
    chosen.flowControl = QSerialPort::FlowControl(cmbControleFluxo->currentData().toInt());
    return chosen;
}

// Blocks until the dialog closes. Cancelling gives nullopt, which the caller can tell apart from
// an OK that left all the settings unchanged.
std::optional<devices::SerialSettings> SerialPortDialog::ask(const devices::SerialSettings& current, QWidget* parent)
{
    SerialPortDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

} // namespace korva::station
