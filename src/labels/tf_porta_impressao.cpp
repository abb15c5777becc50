/*
 * Lets the operator pick or type the printing port. The saved port is loaded at each show event,
 * and only b_OKClick writes one back, so leaving any other way keeps the stored value. Callers get
 * the choice from lerPortaImpressao afterwards, not from the dialog's result.
 */
#include "labels/tf_porta_impressao.h"

#include "labels/pacotes_grf.h"
#include "platform/operator_interaction.h"
#include "services/exception_handler.h"

#include <QComboBox>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::labels {

TF_PortaImpressao::TF_PortaImpressao(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_PortaImpressao"));
    setWindowTitle(QStringLiteral("Porta Impressão"));
    b_OK = insertToolButton(QStringLiteral("b_OK"), QStringLiteral("&OK"), QStringLiteral("Confirma a Porta de Impressão"));
    services::connectGuarded(b_OK, &QToolButton::clicked, this, [this] { b_OKClick(); });
    GroupBox1 = new QGroupBox(QStringLiteral("Porta"), clientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                         QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                         QStringLiteral("COM3"), QStringLiteral("COM4")});
    // Nothing is preselected, so without a saved port the box stays blank and OK refuses it,
    // instead of offering the first name as if it had been chosen.
    ComboBox1->setCurrentIndex(-1);
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(ComboBox1);
    auto* layout = new QVBoxLayout(clientArea());
    layout->addWidget(GroupBox1);
    layout->addStretch();
}

void TF_PortaImpressao::showEvent(QShowEvent* event)
{
    TF_Single_Form5::showEvent(event);
    services::runGuarded(this, [this] { FormShow(); });
}

void TF_PortaImpressao::FormShow()
{
    // Sets the text alone, so a saved port that is not in the list is shown as well. Without one
    // the box is left as it is.
    if (const std::optional<QString> porta = lerPortaImpressao())
        ComboBox1->setEditText(*porta);
}

void TF_PortaImpressao::b_OKClick()
{
    const QString porta = ComboBox1->currentText();
    // On empty text the stored port is not touched and the window stays open.
    if (porta.isEmpty()) {
        platform::operatorInteraction().error(QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    gravarPortaImpressao(porta);
    close();
}

} // namespace korva::labels
