/*
 * Lays out two panels in one frameless window, of which Panel1 is the starting form and
 * setLinesMessage switches to the other. Within Panel1, showEvent decides by the caption: a
 * non-blank one hides the summary lines, a blank one leaves those that setSummaryValue has shown.
 * The window therefore has to be filled before it is shown. Font sizes are stored when set and
 * applied again on showing. The buttons and F5 end the dialog through accept or reject, so the
 * caller reads a plain QDialog result.
 */
#include "services/tf_mensagem.h"
#include "services/cold_room_style.h"
#include "services/exception_handler.h"

#include "platform/operator_interaction.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::services {
namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(name);
    result->setMinimumSize(110, kTouchHeight);
    QFont font = result->font();
    font.setBold(true);
    font.setPointSize(kColdRoomPointSize);
    result->setFont(font);
    return result;
}

// A size asked for by the caller, never below what can be read in the cold room.
void setPointSize(QWidget* widget, int size)
{
    // Zero or less means that no size was asked for, and the font stays as it is. The stored sizes
    // start at 0, so showEvent passes here without effect for a text that was never set.
    if (size <= 0)
        return;
    QFont font = widget->font();
    font.setPointSize(qMax(size, kColdRoomPointSize));
    widget->setFont(font);
}

} // namespace

TF_Mensagem::TF_Mensagem(QWidget* parent)
    : FormDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_Mensagem"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildPanel1();
    buildLinesPanel();
    layout->addWidget(Panel1);
    layout->addWidget(pnlMsgLinhas);
    // A child left alone would appear together with its parent, so the second panel is hidden
    // until setLinesMessage shows it.
    pnlMsgLinhas->hide();
    setMinimumWidth(560);
}

void TF_Mensagem::buildPanel1()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setLineWidth(3);
    auto* layout = new QVBoxLayout(Panel1);
    Panel1Caption = label(Panel1, QStringLiteral("Panel1Caption"));
    Panel1Caption->setAlignment(Qt::AlignCenter);
    Panel1Caption->setWordWrap(true);
    Panel1Caption->setMinimumHeight(120);
    layout->addWidget(Panel1Caption, 1);

    auto* summary = new QGridLayout;
    // Each entry holds the addresses of two member pointers, so the loop can create the labels and
    // store them in the members. The value label's object name is derived from the caption's:
    // "lblTara" gives "lblTaraValor". The caption texts are also the keys that setSummaryValue
    // compares, so a change here changes what callers must pass.
    const QList<std::tuple<QLabel**, QLabel**, QString, QString>> lines{
        {&lblProduto, &lblProdutoValor, QStringLiteral("lblProduto"), QStringLiteral("Produto:")},
        {&lblNumeroCaixa, &lblNumeroCaixaValor, QStringLiteral("lblNumeroCaixa"), QStringLiteral("Número Caixa:")},
        {&lblPesoBruto, &lblPesoBrutoValor, QStringLiteral("lblPesoBruto"), QStringLiteral("Peso Bruto:")},
        {&lblTara, &lblTaraValor, QStringLiteral("lblTara"), QStringLiteral("Tara:")},
        {&lblPesoLiquido, &lblPesoLiquidoValor, QStringLiteral("lblPesoLiquido"), QStringLiteral("Peso Líquido:")},
    };
    int row = 0;
    for (const auto& [caption, value, name, text] : lines) {
        *caption = label(Panel1, name, text);
        *value = label(Panel1, name + QStringLiteral("Valor"));
        // 14 is only a request; setPointSize raises it when kColdRoomPointSize is larger.
        setPointSize(*caption, 14);
        setPointSize(*value, 14);
        (*caption)->hide();
        (*value)->hide();
        summary->addWidget(*caption, row, 0, Qt::AlignRight);
        summary->addWidget(*value, row, 1);
        ++row;
    }
    layout->addLayout(summary);

    auto* buttons = new QHBoxLayout;
    btnSim = button(Panel1, QStringLiteral("btnSim"), QStringLiteral("&Sim"));
    btnOk = button(Panel1, QStringLiteral("btnOk"), QStringLiteral("&Ok <F5>"));
    btnNao = button(Panel1, QStringLiteral("btnNao"), QStringLiteral("&Não"));
    buttons->addStretch();
    for (QPushButton* each : {btnSim, btnOk, btnNao})
        buttons->addWidget(each);
    buttons->addStretch();
    layout->addLayout(buttons);
    // "&Sim" and "&Ok" both accept, so the result code doesn't tell them apart. "&Não" rejects, as
    // Escape does through QDialog.
    connectGuarded(btnSim, &QPushButton::clicked, this, &QDialog::accept);
    connectGuarded(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connectGuarded(btnNao, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_Mensagem::buildLinesPanel()
{
    pnlMsgLinhas = new QFrame(this);
    pnlMsgLinhas->setObjectName(QStringLiteral("pnlMsgLinhas"));
    pnlMsgLinhas->setFrameShape(QFrame::Panel);
    pnlMsgLinhas->setFrameShadow(QFrame::Raised);
    pnlMsgLinhas->setLineWidth(3);
    auto* layout = new QVBoxLayout(pnlMsgLinhas);
    lblPnlMsg = label(pnlMsgLinhas, QStringLiteral("lblPnlMsg"));
    lblPnlMsg->setAlignment(Qt::AlignCenter);
    lblPnlMsg->setWordWrap(true);
    layout->addWidget(lblPnlMsg, 1);
    btnOkLinhas = button(pnlMsgLinhas, QStringLiteral("btnOkLinhas"), QStringLiteral("&Ok <F5>"));
    layout->addWidget(btnOkLinhas, 0, Qt::AlignHCenter);
    connectGuarded(btnOkLinhas, &QPushButton::clicked, this, &QDialog::accept);
}

void TF_Mensagem::setPanelCaption(const QString& caption, int fontSize)
{
    Panel1Caption->setText(caption);
    m_captionPoints = fontSize;
    setPointSize(Panel1Caption, fontSize);
}

void TF_Mensagem::setLinesMessage(const QString& text, int fontSize)
{
    // The caption has to be emptied, or showEvent would take the window for the caption form and
    // hide pnlMsgLinhas again.
    Panel1Caption->clear();
    Panel1->hide();
    pnlMsgLinhas->show();
    lblPnlMsg->setText(text);
    m_linesPoints = fontSize;
    setPointSize(lblPnlMsg, fontSize);
}

QList<QLabel*> TF_Mensagem::summaryLabels() const
{
    // Captions and values alternate, each caption at an even index with its value right after it.
    // setSummaryValue walks the list in steps of two and depends on this order.
    return {lblProduto, lblProdutoValor, lblNumeroCaixa, lblNumeroCaixaValor, lblPesoBruto,
            lblPesoBrutoValor, lblTara, lblTaraValor, lblPesoLiquido, lblPesoLiquidoValor};
}

void TF_Mensagem::setSummaryValue(const QString& caption, const QString& value)
{
    const QList<QLabel*> labels = summaryLabels();
    for (int i = 0; i + 1 < labels.size(); i += 2) {
        // The whole text must match, colon included: "Tara:" is found at index 6 and its value
        // goes to the label at index 7.
        if (labels.at(i)->text() == caption) {
            labels.at(i + 1)->setText(value);
            labels.at(i)->show();
            labels.at(i + 1)->show();
        }
    }
}

void TF_Mensagem::showEvent(QShowEvent* event)
{
    // The caption takes precedence over the summary, so lines shown earlier are hidden again. A
    // caption of spaces alone counts as empty.
    if (!Panel1Caption->text().trimmed().isEmpty()) {
        pnlMsgLinhas->hide();
        for (QLabel* each : summaryLabels())
            each->hide();
    }
    // A blank caption would still take up its minimum height of 120 pixels above the summary.
    Panel1Caption->setVisible(!Panel1Caption->text().trimmed().isEmpty());
    setPointSize(Panel1Caption, m_captionPoints);
    setPointSize(lblPnlMsg, m_linesPoints);
    QDialog::showEvent(event);
    platform::operatorInteraction().play(platform::Sound::Error);
}

void TF_Mensagem::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        // This serves both forms: click() also works on a button that is hidden with its panel, as
        // long as it is enabled, and btnOkLinhas leads to the same accept.
        btnOk->click();
        return;
    }
    // Other keys go on to QDialog, which handles Escape and Return.
    QDialog::keyPressEvent(event);
}

} // namespace korva::services
