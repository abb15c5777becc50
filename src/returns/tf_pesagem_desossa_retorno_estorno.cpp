/*
 * Lets an operator pick one return of the current order and reverse it. Entry is by reader or
 * typed, and the target is either the newest return or a given label. The handlers put a label in
 * edtEtiqueta and have m_reversal locate it, then mostraDetalhes() redraws the panel and OK button
 * from what m_reversal holds. The serial port is opened on the first show and closed when the
 * dialog ends. While OK runs, flags on the return screen's core are switched and then set back.
 */
#include "returns/tf_pesagem_desossa_retorno_estorno.h"

#include "devices/rotinas.h"
#include "forms/exit_handling.h"
#include "platform/formats.h"
#include "returns/return_weighing.h"
#include "services/exception_handler.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::returns {

namespace {

// The object name is set along with the label so that style sheets and findChild() can address it.
QLabel* valor(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A null or absent column gives an empty text rather than 0, so a panel without a return stays
// blank. Fractions are rounded: 2.6 shows as 3.
QString inteiro(const QVariant& value)
{
    return value.isNull() ? QString() : QLocale(QLocale::C).toString(qRound64(value.toDouble()));
}

// The C locale fixes the decimal point whatever the workstation's settings: 12.5 shows as 12.500,
// and null as an empty text.
QString peso(const QVariant& value)
{
    return value.isNull() ? QString() : QLocale(QLocale::C).toString(value.toDouble(), 'f', 3);
}

} // namespace

// The order number is taken from the return screen's list once, here, so the dialog stays on that
// order for its whole life. `tela` is kept by reference and must outlive the dialog.
TF_PesagemDesossaRetornoEstorno::TF_PesagemDesossaRetornoEstorno(ReturnWeighing& tela,
                                                                 const devices::TParametrizacaoPeriferico& parametros,
                                                                 double codigoEmpresa, QWidget* parent)
    : forms::TFilter5(parent), m_tela(tela), m_parametros(parametros), m_tipoLeitor(parametros.TipoLeitor),
      m_reversal(tela.list().idOrdemProducao(), codigoEmpresa)
{
    // Connected before showEvent() opens the port, so the first packet already finds its handler.
    connect(&ComDataPacketLeitor, &devices::PacketReader::packet, this,
            services::guarded(this, [this](const QString& packet) { ComDataPacketLeitorPacket(packet); }));
    setObjectName(QStringLiteral("F_PesagemDesossaRetornoEstorno"));
    setWindowTitle(tr("Estorno Pesagem"));
    SpeedButton2->setText(tr("<F5> &OK"));
    SpeedButton1->setText(tr("<F4> &Cancel"));
    btnConfigurar = new QToolButton(this);
    btnConfigurar->setObjectName(QStringLiteral("btnConfigurar"));
    btnConfigurar->setText(tr("<F8> Con&figurar"));
    ToolBar1->addWidget(btnConfigurar);

    auto* layout = new QVBoxLayout(clientArea());
    auto* forma = new QGroupBox(tr("Forma de Entrada"), clientArea());
    auto* formaLayout = new QHBoxLayout(forma);
    rdbEntradaLeitor = new QRadioButton(tr("Leitor"), forma);
    rdbEntradaLeitor->setObjectName(QStringLiteral("rdbEntradaLeitor"));
    rdbEntradaManual = new QRadioButton(tr("Manual"), forma);
    rdbEntradaManual->setObjectName(QStringLiteral("rdbEntradaManual"));
    formaLayout->addWidget(rdbEntradaLeitor);
    formaLayout->addWidget(rdbEntradaManual);
    layout->addWidget(forma);

    // Qt makes radio buttons exclusive among siblings of one parent. This separate widget keeps
    // the last/label pair independent of the reader/manual pair above.
    auto* escolha = new QWidget(clientArea());
    auto* escolhaLayout = new QHBoxLayout(escolha);
    rdbUltimaPesagem = new QRadioButton(tr("<F2> Última Pesagem"), escolha);
    rdbUltimaPesagem->setObjectName(QStringLiteral("rdbUltimaPesagem"));
    rdbEtiqueta = new QRadioButton(tr("<F3> Etiqueta"), escolha);
    rdbEtiqueta->setObjectName(QStringLiteral("rdbEtiqueta"));
    escolhaLayout->addWidget(rdbUltimaPesagem);
    escolhaLayout->addWidget(rdbEtiqueta);
    layout->addWidget(escolha);

    auto* etiqueta = new QHBoxLayout;
    edtEtiqueta = new QLineEdit(clientArea());
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    btnPesquisar = new QToolButton(clientArea());
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnPesquisar->setText(QStringLiteral("..."));
    etiqueta->addWidget(edtEtiqueta, 1);
    etiqueta->addWidget(btnPesquisar);
    layout->addLayout(etiqueta);

    auto* detalhes = new QGroupBox(tr("Detalhes da Etiqueta"), clientArea());
    auto* detalhesLayout = new QFormLayout(detalhes);
    lblProduto = valor(detalhes, "lblProduto");
    lblDataProducao = valor(detalhes, "lblDataProducao");
    lblDataValidade = valor(detalhes, "lblDataValidade");
    lblPecas = valor(detalhes, "lblPecas");
    lblPeso = valor(detalhes, "lblPeso");
    detalhesLayout->addRow(tr("Produto:"), lblProduto);
    detalhesLayout->addRow(tr("Data Produção:"), lblDataProducao);
    detalhesLayout->addRow(tr("Data Validade:"), lblDataValidade);
    detalhesLayout->addRow(tr("Peças Etiqueta:"), lblPecas);
    detalhesLayout->addRow(tr("Peso Etiqueta:"), lblPeso);
    layout->addWidget(detalhes);

    forms::setExitHandler(edtEtiqueta, [this](QWidget*) { edtEtiquetaExit(); });
    services::connectGuarded(rdbEntradaLeitor, &QRadioButton::clicked, this, [this] { rdbEntradaLeitorClick(); });
    services::connectGuarded(rdbEntradaManual, &QRadioButton::clicked, this, [this] { rdbEntradaManualClick(); });
    services::connectGuarded(rdbUltimaPesagem, &QRadioButton::clicked, this, [this] { rdbUltimaPesagemClick(); });
    services::connectGuarded(rdbEtiqueta, &QRadioButton::clicked, this, [this] { rdbEtiquetaClick(); });
    services::connectGuarded(btnPesquisar, &QToolButton::clicked, this, [this] { edtEtiquetaExit(); });
    // editingFinished comes on Return and also on focus loss. The focus test leaves just Return
    // here, since leaving the field is already served by the exit handler.
    services::connectGuarded(edtEtiqueta, &QLineEdit::editingFinished, this, [this] {
        if (edtEtiqueta->hasFocus())
            edtEtiquetaExit();
    });
    const auto tecla = [this](Qt::Key key, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        services::connectGuarded(shortcut, &QShortcut::activated, this, action);
    };
    // setChecked() does not emit clicked, so the handler is called explicitly. These two keys also
    // work in reader mode, where the radio buttons themselves are disabled.
    tecla(Qt::Key_F2, [this] { rdbUltimaPesagem->setChecked(true); rdbUltimaPesagemClick(); });
    tecla(Qt::Key_F3, [this] { rdbEtiqueta->setChecked(true); rdbEtiquetaClick(); });
    // Going through click() keeps the button's enabled state in force: with OK disabled, F5 does
    // nothing.
    tecla(Qt::Key_F5, [this] { SpeedButton2->click(); });
    tecla(Qt::Key_F4, [this] { SpeedButton1->click(); });
    tecla(Qt::Key_F8, [this] { btnConfigurar->click(); });
}

// Covers a dialog destroyed without passing through done().
TF_PesagemDesossaRetornoEstorno::~TF_PesagemDesossaRetornoEstorno() { fechaLeitor(); }

// Runs from both done() and the destructor, so it has to bear a second call: the port is closed
// just while it is still connected.
void TF_PesagemDesossaRetornoEstorno::fechaLeitor()
{
    ComDataPacketLeitor.detach();
    if (ComPortLeitor.isConnected())
        devices::FecharPorta(ComPortLeitor);
}

// Accepting, rejecting and closing the window all end here, which makes it the one place to
// release the reader before the result is delivered.
void TF_PesagemDesossaRetornoEstorno::done(int result)
{
    fechaLeitor();
    forms::TFilter5::done(result);
}

bool TF_PesagemDesossaRetornoEstorno::manual() const { return rdbEntradaManual->isChecked(); }

void TF_PesagemDesossaRetornoEstorno::showEvent(QShowEvent* event)
{
    forms::TFilter5::showEvent(event);
    // Qt can send further show events to the same dialog; without this guard they would reopen the
    // port and discard the operator's selection.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    CodBarra.clear();
    if (m_tipoLeitor == QLatin1String("S"))
        services::runGuarded(this, [this] { devices::AbrirPortaLeitor(ComPortLeitor, ComDataPacketLeitor, m_parametros); });
    // Type "L" has no reader entry and starts in manual mode. Other types start in reader mode,
    // but just "S" opens a serial port above.
    if (m_tipoLeitor != QLatin1String("L")) {
        rdbEntradaLeitor->setEnabled(true);
        rdbEntradaLeitor->setChecked(true);
        rdbEntradaLeitor->setFocus();
        services::runGuarded(this, [this] { rdbEntradaLeitorClick(); });
    } else {
        rdbEntradaLeitor->setEnabled(false);
        rdbEntradaManual->setChecked(true);
        rdbEntradaManual->setFocus();
        services::runGuarded(this, [this] { rdbEntradaManualClick(); });
    }
}

// Call it after every change of m_reversal: the panel and the OK button are not updated by
// themselves. An empty row blanks the fields.
void TF_PesagemDesossaRetornoEstorno::mostraDetalhes()
{
    const Row& row = m_reversal.atual();
    lblProduto->setText(row.value(QStringLiteral("DESCRICAO_PRODUTO")).toString());
    lblDataProducao->setText(platform::Formats::dateText(row.value(QStringLiteral("DATA_PRODUCAO")).toDate()));
    lblDataValidade->setText(platform::Formats::dateText(row.value(QStringLiteral("DATA_VALIDADE")).toDate()));
    lblPecas->setText(inteiro(row.value(QStringLiteral("QTDE_PECAS_RETORNO"))));
    lblPeso->setText(peso(row.value(QStringLiteral("PESO_RETORNO"))));
    SpeedButton2->setEnabled(m_reversal.okHabilitado);
}

// Locks the field and the last/label choice, then loads the newest return as the starting
// proposal. A packet read later replaces it.
void TF_PesagemDesossaRetornoEstorno::rdbEntradaLeitorClick()
{
    edtEtiqueta->clear();
    edtEtiqueta->setReadOnly(true);
    edtEtiqueta->setStyleSheet(QStringLiteral("background: white;"));
    SpeedButton2->setEnabled(false);
    rdbUltimaPesagem->setEnabled(false);
    rdbEtiqueta->setEnabled(false);
    rdbUltimaPesagem->setChecked(true);
    rdbUltimaPesagemClick();
}

void TF_PesagemDesossaRetornoEstorno::rdbEntradaManualClick()
{
    edtEtiqueta->setReadOnly(false);
    SpeedButton2->setEnabled(false);
    rdbUltimaPesagem->setEnabled(true);
    rdbEtiqueta->setEnabled(true);
    rdbUltimaPesagem->setChecked(true);
    rdbUltimaPesagemClick();
}

// localizaRetorno() without an argument picks the return and gives back its label, which goes into
// the field because SpeedButton2Click() takes the label from there.
void TF_PesagemDesossaRetornoEstorno::rdbUltimaPesagemClick()
{
    edtEtiqueta->setReadOnly(true);
    edtEtiqueta->setStyleSheet(QStringLiteral("background: #d4d0c8;"));
    btnPesquisar->setEnabled(false);
    edtEtiqueta->setText(m_reversal.localizaRetorno());
    mostraDetalhes();
}

void TF_PesagemDesossaRetornoEstorno::rdbEtiquetaClick()
{
    edtEtiqueta->clear();
    // Reset before the redraw, so the panel does not go on showing the previous return beside an
    // empty field.
    m_reversal.limpa();
    mostraDetalhes();
    // F3 can arrive in reader mode too; the field then stays grey and read-only, and waits for a
    // packet.
    const bool editavel = manual();
    edtEtiqueta->setReadOnly(!editavel);
    edtEtiqueta->setStyleSheet(editavel ? QStringLiteral("background: white;") : QStringLiteral("background: #d4d0c8;"));
    btnPesquisar->setEnabled(editavel);
    edtEtiqueta->setFocus();
}

void TF_PesagemDesossaRetornoEstorno::ComDataPacketLeitorPacket(const QString& packet)
{
    QString text = packet;
    // NULs go first because trimmed() does not count them as white space: a carriage return
    // followed by a NUL would otherwise survive at the end.
    text.remove(QChar(u'\0'));
    CodBarra = text.trimmed();
    if (CodBarra.isEmpty())
        return;
    // Read-only blocks the keyboard but not setText(), so this also works in reader mode. In
    // manual mode the packet passes through the same completion as typed text.
    edtEtiqueta->setText(CodBarra);
    edtEtiquetaExit();
    focusNextChild();
}

void TF_PesagemDesossaRetornoEstorno::edtEtiquetaExit()
{
    QString texto = edtEtiqueta->text().trimmed();
    if (texto.isEmpty())
        return;
    // A typed label under 16 characters is completed, and the field shows the completed form. With
    // 12 characters, the digits come from the layout for length 12; with 16 the text is used as
    // typed. The exact text "PA" is exempt.
    if (manual() && texto != QLatin1String("PA") && texto.size() < 16) {
        texto = completaEtiquetaDigitada(texto, digitosDoLayout(texto.size()));
        edtEtiqueta->setText(texto);
    }
    m_reversal.localizaRetorno(texto);
    mostraDetalhes();
}

void TF_PesagemDesossaRetornoEstorno::SpeedButton2Click()
{
    m_tela.Estorno = true;
    m_tela.Pesando = false;
    // The guard runs on return and on an exception alike, so the core's flags are set back and the
    // dialog closes either way. Accepted therefore does not prove a reversal; reversed() tells
    // that.
    const auto fim = qScopeGuard([this] {
        m_tela.Estorno = false;
        m_tela.Pesando = true;
        done(QDialog::Accepted);
    });
    m_reversed = m_reversal.estorna(edtEtiqueta->text());
}

} // namespace korva::returns
