/*
 * Lets the operator choose the layout and the quality break of the weighing report and sends the
 * result to the screen or a printer. Both output buttons end in Imprimir, which opens a
 * WeighingReport from the list's current row, tells the operator when it holds no rows, and
 * otherwise builds the document and passes it to the preview or print function. The logo is kept
 * after the first run, while the print moment is read from the server each time.
 */
#include "entry_list/tf_pesagem_desossa_impressao.h"

#include "forms/tf_preview.h"
#include "forms/tool_bar.h"
#include "services/exception_handler.h"
#include "services/server_utilities.h"
#include "platform/operator_interaction.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::entry_list {

namespace {

// Large print and large targets, as on the list.
constexpr int kFontPoints = 12;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 44;
constexpr int kButtonFontPixels = 14;

void previewOnScreen(const platform::ReportDocument& report, QWidget* parent)
{
    forms::TF_Preview preview(parent);
    // Without a parent there is no screen to ask, and the preview keeps its own size.
    if (QScreen* screen = parent ? parent->screen() : nullptr)
        preview.setGeometry(screen->availableGeometry()); // the whole screen, also without a window manager
    // The callback holds the report by reference, so it may only run while Execute lasts.
    preview.Execute([&report](QPrinter* printer) { report.render(*printer); });
}

void printOnPrinter(const platform::ReportDocument& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Nothing is rendered when the operator cancels the dialog.
    if (dialog.exec() == QDialog::Accepted)
        report.render(printer);
}

} // namespace

TF_PesagemDesossaImpressao::TF_PesagemDesossaImpressao(const ProductionEntryList& list, QWidget* parent)
    : services::FormDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("F_PesagemDesossaImpressao"));
    setWindowTitle(tr("Impressão Pesagens Desossa"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QToolBar* toolBar = forms::buildToolBarStrip(this, layout).ToolBar1;
    B_Visualiza = forms::addSpeedButton(toolBar, QStringLiteral("B_Visualiza"), tr("&Visualiza"),
                                        tr("Exibir o relatório em vídeo"));
    B_Imprime = forms::addSpeedButton(toolBar, QStringLiteral("B_Imprime"), tr("&Imprime"), tr("Imprimir o relatório"));
    B_Sair = forms::addSpeedButton(toolBar, QStringLiteral("B_Sair"), tr("&Sair"), tr("Fechar a janela"));
    for (QToolButton* button : {B_Visualiza, B_Imprime, B_Sair}) {
        button->setMinimumSize(kButtonWidth, kButtonHeight);
        QFont font = button->font();
        font.setPixelSize(kButtonFontPixels);
        button->setFont(font);
    }

    auto* tipo = new QGroupBox(tr("Tipo de Impressão do Relatório"), this);
    rbAnalitico = new QRadioButton(tr("&Analítico"), tipo);
    rbAnalitico->setObjectName(QStringLiteral("rbAnalitico"));
    // The two radio buttons share a parent and so exclude each other; Imprimir needs to read only
    // this one.
    rbAnalitico->setChecked(true);
    rbSintetico = new QRadioButton(tr("&Sintético (Resumo)"), tipo);
    rbSintetico->setObjectName(QStringLiteral("rbSintetico"));
    auto* tipoLayout = new QVBoxLayout(tipo);
    tipoLayout->addWidget(rbAnalitico);
    tipoLayout->addWidget(rbSintetico);
    ckBoxQuebra = new QCheckBox(tr("Fazer Quebra Pela Qualidade da Carcaça"), this);
    ckBoxQuebra->setObjectName(QStringLiteral("ckBoxQuebra"));
    ckBoxQuebra->setChecked(true);

    QFont large = font();
    large.setPointSize(kFontPoints);
    // The radio buttons take the large font from their group box, so they need no call of their
    // own.
    for (QWidget* control : std::initializer_list<QWidget*>{tipo, ckBoxQuebra})
        control->setFont(large);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addWidget(tipo);
    body->addWidget(ckBoxQuebra);
    layout->addLayout(body);

    // Imprimir looks these functions up at click time, so one replaced after construction is the
    // one that runs.
    preview = [this](const platform::ReportDocument& report) { previewOnScreen(report, this); };
    print = [this](const platform::ReportDocument& report) { printOnPrinter(report, this); };
    services::connectGuarded(B_Visualiza, &QToolButton::clicked, this, [this] { Imprimir(true); });
    services::connectGuarded(B_Imprime, &QToolButton::clicked, this, [this] { Imprimir(false); });
    services::connectGuarded(B_Sair, &QToolButton::clicked, this, &QDialog::reject);
}

WeighingReportParameters TF_PesagemDesossaImpressao::parameters() const
{
    const Row row = m_list.currentRow();
    return {row.value(QStringLiteral("CODIGO_EMPRESA")).toDouble(), row.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble(),
            m_list.data(), ckBoxQuebra->isChecked()};
}

void TF_PesagemDesossaImpressao::Imprimir(bool visualizar)
{
    // The message box, the preview and the print dialog run their own event loops, so another
    // click can arrive before this call ends.
    if (m_running)
        return;
    m_running = true;
    // Clears the flag on every way out, the early return and exceptions included; left set, it
    // would make the form ignore all later clicks.
    struct Guard { bool& flag; ~Guard() { flag = false; } } guard{m_running};

    WeighingReport report;
    if (!report.open(rbAnalitico->isChecked() ? WeighingReport::Layout::Analitico : WeighingReport::Layout::Sintetico,
                     parameters())) {
        platform::operatorInteraction().information(tr(WeighingReport::kNadaAImprimir));
        return;
    }
    // The flag, not the image, records the fetch: a missing logo is kept as a null image and not
    // asked for again. If the fetch throws, the flag stays false and the next run tries again.
    if (!m_logoLoaded) {
        m_logo = services::Get_Logotipo().value_or(QImage());
        m_logoLoaded = true;
    }
    const platform::ReportDocument document = report.document(m_logo, services::Get_DataHoraServidor());
    if (visualizar)
        preview(document);
    else
        print(document);
}

} // namespace korva::entry_list
