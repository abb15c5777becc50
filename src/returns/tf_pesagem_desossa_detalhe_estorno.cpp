/*
 * Takes a label from a serial reader or from the keyboard, hands it to the reversal rules in
 * `m_regras`, and shows what they found until the operator confirms or cancels. Both ways of entry
 * meet in `receber`, which passes the text to the rules and then redraws through `mostraDetalhes`.
 * The label's details live in the rules and not in the dialog, so a change there must be followed
 * by a redraw, which also sets whether OK is enabled. The reader port opens at the first showing,
 * is closed while its settings are asked or OK works, and closes for good when the dialog ends.
 */
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "forms/readable_fonts.h"

#include "devices/rotinas.h"
#include "forms/exit_handling.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"
#include "services/exception_handler.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::returns {

namespace {

QLabel* valor(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Three decimals with a point whatever the system's language, so 12.5 shows as "12.500". A null
// weight shows as "0.0", which tells it apart from a real zero, "0.000".
QString peso(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("0.0") : QLocale(QLocale::C).toString(value.toDouble(), 'f', 3);
}

// Up to 15 significant digits without trailing zeros, so a code held as the double 1234.0 shows as
// "1234". A whole number of more than 15 digits would turn to exponent form and lose its last
// digits. Null gives an empty text.
QString numero(const QVariant& value)
{
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'g', 15);
}

} // namespace

const QList<station::ControlSpec>& TF_PesagemDesossaDetalheEstorno::controlCatalogue()
{
    using K = station::ControlKind;
    // Built once, on the first call, so the returned reference stays valid. The names of the
    // controls created in the constructor repeat the object names set there; renaming one means
    // changing both places.
    static const QList<station::ControlSpec> catalogue{
        {QStringLiteral("chkLeitor"), K::RadioItem, station::OnClick},
        {QStringLiteral("chkManual"), K::RadioItem, station::OnClick},
        {QStringLiteral("edtEtiqueta"), K::Edit, station::OnExit},
        {QStringLiteral("ComLed3"), K::Display},
        {QStringLiteral("btnConfigurar"), K::Button, station::OnClick},
        {QStringLiteral("SpeedButton2"), K::Button, station::OnClick}, // "<F5> &OK"
        {QStringLiteral("SpeedButton1"), K::Button, station::OnClick}, // "<F4> &Cancel"
        {QStringLiteral("Label4"), K::Display},  // product
        {QStringLiteral("Label6"), K::Display},  // production date
        {QStringLiteral("Label8"), K::Display},  // quantity
        {QStringLiteral("Label10"), K::Display}, // box number
        {QStringLiteral("Label14"), K::Display}, // gross
        {QStringLiteral("Label15"), K::Display}, // tare
        {QStringLiteral("Label16"), K::Display}, // net
        {QStringLiteral("Label18"), K::Display}, // lot
        {QStringLiteral("Label20"), K::Display}, // user
        {QStringLiteral("Label22"), K::Display}, // traceability label
    };
    return catalogue;
}

TF_PesagemDesossaDetalheEstorno::TF_PesagemDesossaDetalheEstorno(WeighingReversal& regras,
                                                                 const devices::TParametrizacaoPeriferico& parametros,
                                                                 const QString& usuario, QWidget* parent)
    : forms::TFilter5(parent), m_regras(regras), m_parametros(parametros), m_usuario(usuario)
{
    // The packet signal is connected once for the dialog's life. Closing and reopening the port
    // only detaches and attaches the packet reader, so this connection must not be made again or
    // each label would be handled twice.
    connect(&ComDataPacket3, &devices::PacketReader::packet, this,
            services::guarded(this, [this](const QString& packet) { ComDataPacket3Packet(packet); }));
    setObjectName(QStringLiteral("F_PesagemDesossaDetalheEstorno"));
    setWindowTitle(tr("Informe o Número da Etiqueta...."));
    SpeedButton2->setText(tr("<F5> &OK"));
    SpeedButton1->setText(tr("<F4> &Cancel"));
    btnConfigurar = new QToolButton(this);
    btnConfigurar->setObjectName(QStringLiteral("btnConfigurar"));
    btnConfigurar->setText(tr("<F8> Configurar"));
    ToolBar1->addWidget(btnConfigurar);

    auto* layout = new QVBoxLayout(clientArea());
    auto* forma = new QGroupBox(tr("Forma de Entrada"), clientArea());
    auto* formaLayout = new QHBoxLayout(forma);
    chkLeitor = new QRadioButton(tr("Leitor"), forma);
    chkLeitor->setObjectName(QStringLiteral("chkLeitor"));
    chkManual = new QRadioButton(tr("Manual"), forma);
    chkManual->setObjectName(QStringLiteral("chkManual"));
    ComLed3 = valor(forma, "ComLed3");
    ComLed3->setFixedSize(14, 14);
    formaLayout->addWidget(chkLeitor);
    formaLayout->addWidget(chkManual);
    formaLayout->addWidget(ComLed3);
    layout->addWidget(forma);

    auto* grupoEtiqueta = new QGroupBox(tr("Etiqueta"), clientArea());
    auto* etiquetaLayout = new QHBoxLayout(grupoEtiqueta);
    edtEtiqueta = new QLineEdit(grupoEtiqueta);
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    etiquetaLayout->addWidget(edtEtiqueta);
    layout->addWidget(grupoEtiqueta);

    auto* detalhes = new QGroupBox(tr("Detalhes da Etiqueta"), clientArea());
    auto* d = new QFormLayout(detalhes);
    Label4 = valor(detalhes, "Label4");
    Label6 = valor(detalhes, "Label6");
    Label8 = valor(detalhes, "Label8");
    Label10 = valor(detalhes, "Label10");
    Label14 = valor(detalhes, "Label14");
    Label15 = valor(detalhes, "Label15");
    Label16 = valor(detalhes, "Label16");
    Label18 = valor(detalhes, "Label18");
    Label20 = valor(detalhes, "Label20");
    Label22 = valor(detalhes, "Label22");
    d->addRow(tr("Produto"), Label4);
    d->addRow(tr("Data de Produção"), Label6);
    d->addRow(tr("Quantidade"), Label8);
    d->addRow(tr("Número de Série"), Label10);
    d->addRow(tr("Peso Bruto"), Label14);
    d->addRow(tr("Tara"), Label15);
    d->addRow(tr("Peso Líquido"), Label16);
    d->addRow(tr("Lote"), Label18);
    d->addRow(tr("Usuário"), Label20);
    d->addRow(tr("Etiqueta"), Label22);
    layout->addWidget(detalhes);
    forms::raiseSmallFonts(this);

    forms::setExitHandler(edtEtiqueta, [this](QWidget*) { edtEtiquetaExit(); });
    // The radio buttons answer to `clicked`, which `setChecked` does not emit. Code that selects a
    // mode itself, as `showEvent` does, has to call the click handler too.
    services::connectGuarded(chkLeitor, &QRadioButton::clicked, this, [this] { chkLeitorClick(); });
    services::connectGuarded(chkManual, &QRadioButton::clicked, this, [this] { chkManualClick(); });
    services::connectGuarded(btnConfigurar, &QToolButton::clicked, this, [this] { btnConfigurarClick(); });
    const auto tecla = [this](Qt::Key key, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        services::connectGuarded(shortcut, &QShortcut::activated, this, action);
    };
    // F5 goes through the button, so it does nothing while the rules keep OK disabled.
    tecla(Qt::Key_F5, [this] {
        if (SpeedButton2->isEnabled())
            SpeedButton2->click();
    });
    tecla(Qt::Key_F4, [this] { SpeedButton1->click(); });
    tecla(Qt::Key_F8, [this] { SpeedButton2Click(); }); // OK at once, even while OK is disabled
}

// The LED label that `fechaLeitor` paints still exists here, since child widgets are deleted only
// later, in the base class destructor.
TF_PesagemDesossaDetalheEstorno::~TF_PesagemDesossaDetalheEstorno() { fechaLeitor(); }

// May run more than once in a row, as on cancel, where both `SpeedButton1Click` and `done` call
// it: the port is closed only when connected. The packet reader is detached first, so it no longer
// listens to a port that is closing.
void TF_PesagemDesossaDetalheEstorno::fechaLeitor()
{
    ComDataPacket3.detach();
    if (ComPort3.isConnected())
        devices::FecharPorta(ComPort3);
    ComLed3->setStyleSheet(QStringLiteral("background: red; border-radius: 7px;"));
}

void TF_PesagemDesossaDetalheEstorno::acendeLed()
{
    ComLed3->setStyleSheet(ComPort3.isConnected() ? QStringLiteral("background: green; border-radius: 7px;")
                                                  : QStringLiteral("background: red; border-radius: 7px;"));
}

void TF_PesagemDesossaDetalheEstorno::abreLeitor()
{
    services::runGuarded(this, [this] { devices::AbrirPortaLeitor(ComPort3, ComDataPacket3, m_parametros); });
    // The light follows the port's real state and not the outcome of the call above, so a port
    // that did not open shows red.
    acendeLed();
}

// The reader port closed, its settings asked and kept in the port settings file, and opened again
// with them.
void TF_PesagemDesossaDetalheEstorno::btnConfigurarClick()
{
    // Leaves before the port is closed, so without a settings dialog the reader goes on working.
    if (!perguntarPorta)
        return;
    fechaLeitor();
    // A port that has no name yet is offered with the reader port from the parameters; a name
    // already set is kept.
    if (ComPort3.portName().isEmpty())
        ComPort3.setPortName(m_parametros.PortaComunicacaoLeitor);
    // When the settings dialog gives nothing back, nothing is stored and the port reopens below
    // with the settings it had.
    if (const auto escolhidas = perguntarPorta(ComPort3.settings())) {
        ComPort3.setSettings(*escolhidas);
        devices::GravarConfiguracaoPorta(ComPort3, QString(), QString::fromLatin1(devices::kArquivoConfiguracaoPorta));
    }
    religaLeitor();
}

// The reader port opened again with the settings it has.
void TF_PesagemDesossaDetalheEstorno::religaLeitor()
{
    // `fechaLeitor` detached the packet reader, so it is attached again before the port opens,
    // with the start and stop strings that mark out one label.
    ComDataPacket3.attach(&ComPort3);
    ComDataPacket3.setStartString(m_parametros.StringInicioLeitor);
    ComDataPacket3.setStopString(m_parametros.StringFimLeitor);
    // Opening is tried only when the port is available; either failure gives the same warning and
    // leaves the light red.
    if (!devices::PortaSerialDisponivel(ComPort3.portName()) || !ComPort3.open())
        platform::operatorInteraction().warning(
            QStringLiteral("Porta de Comunicação \"%1\" não existe ou está indisponível.").arg(ComPort3.portName()));
    else
        ComPort3.clearBuffers();
    // Reached after success and after failure alike, so the light is right in both cases.
    acendeLed();
}

void TF_PesagemDesossaDetalheEstorno::done(int result)
{
    // Accepting and rejecting both end here, so the port is released before the dialog closes.
    fechaLeitor();
    forms::TFilter5::done(result);
}

void TF_PesagemDesossaDetalheEstorno::showEvent(QShowEvent* event)
{
    forms::TFilter5::showEvent(event);
    // The setup below belongs to the first showing only; hiding and showing the dialog again must
    // not reopen the port or drop the label on show.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const bool serial = m_parametros.TipoLeitor == QLatin1String("S");
    btnConfigurar->setVisible(serial);
    if (serial)
        abreLeitor();
    edtEtiqueta->clear();
    // Starts with the edit locked and the details cleared; without a serial reader the block below
    // then switches to typing.
    chkLeitorClick();
    if (!serial) {
        chkLeitor->setEnabled(false);
        chkManual->setChecked(true);
        chkManualClick();
        edtEtiqueta->setFocus();
    } else {
        chkLeitor->setChecked(true);
        chkLeitor->setFocus();
    }
    // Comes last because the click handlers above redraw the details, which sets OK from the
    // rules; the dialog begins with OK disabled whatever they say.
    SpeedButton2->setEnabled(false);
}

void TF_PesagemDesossaDetalheEstorno::chkLeitorClick()
{
    edtEtiqueta->setReadOnly(true);
    edtEtiqueta->setStyleSheet(QStringLiteral("background: #d4d0c8;"));
    // Changing the way of entry drops the label read so far. The rules are cleared before the
    // redraw, which reads from them.
    m_regras.limparDetalhes();
    mostraDetalhes();
}

void TF_PesagemDesossaDetalheEstorno::chkManualClick()
{
    edtEtiqueta->setReadOnly(false);
    edtEtiqueta->setStyleSheet(QStringLiteral("background: white;"));
    m_regras.limparDetalhes();
    mostraDetalhes();
}

void TF_PesagemDesossaDetalheEstorno::ComDataPacket3Packet(const QString& packet)
{
    QString texto = packet;
    // Null characters are taken out here because the `trimmed` in `receber` removes only white
    // space.
    texto.remove(QChar(u'\0'));
    receber(texto);
}

void TF_PesagemDesossaDetalheEstorno::edtEtiquetaExit()
{
    // A read-only edit can still gain and lose focus, hence the check of the mode. Leaving it
    // empty keeps the label on show.
    if (chkManual->isChecked() && !edtEtiqueta->text().trimmed().isEmpty())
        receber(edtEtiqueta->text());
}

void TF_PesagemDesossaDetalheEstorno::receber(const QString& texto)
{
    DadosEntrada = texto.trimmed();
    // Emptied before the lookup, so that leaving the edit again, even while the rules are still
    // working, does not send the same text twice.
    edtEtiqueta->clear();
    // The label before this one is gone from the rules even when looking this one up fails (a
    // lost session): the screen follows, so that OK cannot stand for a label no longer on show.
    const auto mostra = qScopeGuard([this] {
        mostraDetalhes();
        DadosEntrada.clear();
    });
    m_regras.receber(DadosEntrada);
}

void TF_PesagemDesossaDetalheEstorno::mostraDetalhes()
{
    const Row& r = m_regras.detalhes();
    const bool mostrado = !r.isEmpty();
    // A label with `etiquetaGancheira` set takes its date, net weight and label number from other
    // columns than a box does, and shows no box number or lot.
    const bool gancheira = !m_regras.etiquetaGancheira().isEmpty();
    Label4->setText(mostrado ? numero(r.value(QStringLiteral("CODIGO_PRODUTO"))) + QStringLiteral(" - ")
                                   + r.value(QStringLiteral("DESCRICAO_PRODUTO")).toString()
                             : QString());
    const QString dataColuna = gancheira ? QStringLiteral("DATA_CRIACAO") : QStringLiteral("DATA_PRODUCAO");
    Label6->setText(mostrado ? platform::Formats::dateText(r.value(dataColuna).toDate()) : QString());
    // Rounded to a whole number and filled with zeros to four digits: 12.5 becomes 13 and shows as
    // "0013". Longer numbers are not cut, so 12345 stays "12345".
    Label8->setText(mostrado ? QStringLiteral("%1").arg(qRound64(r.value(QStringLiteral("QUANTIDADE")).toDouble()), 4, 10,
                                                        QLatin1Char('0'))
                             : QString());
    Label10->setText(gancheira ? QString() : r.value(QStringLiteral("NUMERO_CAIXA")).toString());
    Label14->setText(peso(r.value(QStringLiteral("PESO_BRUTO"))));
    Label15->setText(peso(r.value(QStringLiteral("TARA_TOTAL"))));
    Label16->setText(peso(gancheira ? r.value(QStringLiteral("PESO_LIQUIDO")) : r.value(QStringLiteral("PESO"))));
    Label18->setText(gancheira ? QString() : numero(r.value(QStringLiteral("NUMERO_LOTE"))));
    // The user given to the constructor, not one stored with the label.
    Label20->setText(mostrado ? m_usuario : QString());
    Label22->setText(r.value(gancheira ? QStringLiteral("NUMERO_GANCHEIRA") : QStringLiteral("ETIQUETA_RASTREABILIDADE"))
                         .toString());
    SpeedButton2->setEnabled(m_regras.okHabilitado());
}

// No label is read while OK works; when the dialog stays open (a hook rack's box refused, a
// lost session) its reader reads again.
void TF_PesagemDesossaDetalheEstorno::SpeedButton2Click()
{
    // Remembered before closing, since the port's state is lost afterwards. The reader comes back
    // only if it was open, so keyboard entry does not bring up the port warning after a refused
    // OK.
    const bool leitorAberto = ComPort3.isConnected();
    fechaLeitor();
    bool fecha = false;
    try {
        fecha = m_regras.ok();
    } catch (...) {
        // The reader is restored before the error goes on to the caller, because the dialog stays
        // open.
        if (leitorAberto)
            religaLeitor();
        throw;
    }
    if (fecha)
        done(QDialog::Accepted);
    else if (leitorAberto)
        religaLeitor();
}

void TF_PesagemDesossaDetalheEstorno::SpeedButton1Click()
{
    // Closed before the rules cancel, so no further packet can bring in a label after that.
    fechaLeitor();
    m_regras.cancelar();
    done(QDialog::Rejected);
}

} // namespace korva::returns
