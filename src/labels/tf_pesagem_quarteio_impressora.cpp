/*
 * Offers an editable list of printer ports and keeps the chosen text in an INI file. The
 * constructor loads the saved value through FormCreate; closeEvent and done both write the current
 * text back through FormClose. Rejecting the dialog therefore stores the text as well.
 */
#include "labels/tf_pesagem_quarteio_impressora.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QSettings>
#include <QVBoxLayout>

namespace korva::labels {
namespace {

QString chave() { return QStringLiteral("F_PesagemQuarteioImpressora/PORT"); }

} // namespace

QStringList TF_PesagemQuarteioImpressora::portas()
{
    return {QStringLiteral("PRN"),  QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
            QStringLiteral("LPT3"), QStringLiteral("COM1"),  QStringLiteral("COM2"), QStringLiteral("COM3")};
}

TF_PesagemQuarteioImpressora::TF_PesagemQuarteioImpressora(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_PesagemQuarteioImpressora"));
    setWindowTitle(QStringLiteral("Impressora"));
    GroupBox1 = new QGroupBox(QStringLiteral("Porta Impressora"), clientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems(portas());
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(ComboBox1);
    auto* layout = new QVBoxLayout(clientArea());
    layout->addWidget(GroupBox1);
    layout->addStretch();
    // Must come last, because loading the saved port needs the filled combo box.
    FormCreate();
}

void TF_PesagemQuarteioImpressora::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // ComboBox1 is null until the constructor creates it; a call before that runs only the base
    // part.
    if (!ComboBox1)
        return;
    // Makes the first entry, "PRN", the fallback that the read below uses when the key is missing.
    ComboBox1->setCurrentIndex(0);
    const QSettings ini(QString::fromLatin1(kArquivo), QSettings::IniFormat);
    setPorta(ini.value(chave(), ComboBox1->currentText()).toString());
}

void TF_PesagemQuarteioImpressora::FormClose()
{
    QSettings ini(QString::fromLatin1(kArquivo), QSettings::IniFormat);
    // The text is stored as typed; porta() trims it on reading.
    ini.setValue(chave(), ComboBox1->currentText());
}

QString TF_PesagemQuarteioImpressora::porta() const { return ComboBox1->currentText().trimmed(); }

void TF_PesagemQuarteioImpressora::setPorta(const QString& porta)
{
    // findText matches the whole text and its case: "LPT2" selects index 3, while "lpt2" or a port
    // outside the list goes in as free text.
    const int index = ComboBox1->findText(porta);
    if (index >= 0)
        ComboBox1->setCurrentIndex(index);
    else
        ComboBox1->setEditText(porta);
}

void TF_PesagemQuarteioImpressora::closeEvent(QCloseEvent* event)
{
    FormClose();
    TF_Single_Form5::closeEvent(event);
}

void TF_PesagemQuarteioImpressora::done(int result)
{
    FormClose();
    TF_Single_Form5::done(result);
}

} // namespace korva::labels
