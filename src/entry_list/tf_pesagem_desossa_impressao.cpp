#include "entry_list/tf_pesagem_desossa_impressao.h"

#include "host/server_utilities.h"
#include "platform/operator_interaction.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korva::entry_list {

namespace {

void previewOnScreen(const platform::ReportDocument& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QObject::tr("Visualização"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* target) { report.render(*target); });
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
}

void printOnPrinter(const platform::ReportDocument& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() == QDialog::Accepted)
        report.render(printer);
}

} // namespace

TF_PesagemDesossaImpressao::TF_PesagemDesossaImpressao(const ProductionEntryList& list, QWidget* parent)
    : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("F_PesagemDesossaImpressao"));
    setWindowTitle(tr("Impressão Pesagens Desossa"));
    B_Visualiza = new QPushButton(tr("&Visualiza"), this);
    B_Visualiza->setObjectName(QStringLiteral("B_Visualiza"));
    B_Visualiza->setToolTip(tr("Exibir o relatório em vídeo"));
    B_Imprime = new QPushButton(tr("&Imprime"), this);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Imprime->setToolTip(tr("Imprimir o relatório"));
    B_Sair = new QPushButton(tr("&Sair"), this);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setToolTip(tr("Fechar a janela"));
    auto* toolbar = new QHBoxLayout;
    for (QPushButton* button : {B_Visualiza, B_Imprime, B_Sair}) {
        button->setFlat(true);
        button->setAutoDefault(false);
        toolbar->addWidget(button);
    }
    toolbar->addStretch();

    auto* tipo = new QGroupBox(tr("Tipo de Impressão do Relatório"), this);
    rbAnalitico = new QRadioButton(tr("&Analítico"), tipo);
    rbAnalitico->setObjectName(QStringLiteral("rbAnalitico"));
    rbAnalitico->setChecked(true);
    rbSintetico = new QRadioButton(tr("&Sintético (Resumo)"), tipo);
    rbSintetico->setObjectName(QStringLiteral("rbSintetico"));
    auto* tipoLayout = new QVBoxLayout(tipo);
    tipoLayout->addWidget(rbAnalitico);
    tipoLayout->addWidget(rbSintetico);
    ckBoxQuebra = new QCheckBox(tr("Fazer Quebra Pela Qualidade da Carcaça"), this);
    ckBoxQuebra->setObjectName(QStringLiteral("ckBoxQuebra"));
    ckBoxQuebra->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(tipo);
    layout->addWidget(ckBoxQuebra);

    preview = [this](const platform::ReportDocument& report) { previewOnScreen(report, this); };
    print = [this](const platform::ReportDocument& report) { printOnPrinter(report, this); };
    connect(B_Visualiza, &QPushButton::clicked, this, [this] { Imprimir(true); });
    connect(B_Imprime, &QPushButton::clicked, this, [this] { Imprimir(false); });
    connect(B_Sair, &QPushButton::clicked, this, &QDialog::reject);
}

WeighingReportParameters TF_PesagemDesossaImpressao::parameters() const
{
    const Row row = m_list.currentRow();
    return {row.value(QStringLiteral("CODIGO_EMPRESA")).toDouble(), row.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble(),
            m_list.data(), ckBoxQuebra->isChecked()};
}

void TF_PesagemDesossaImpressao::Imprimir(bool visualizar)
{
    if (m_running)
        return;
    m_running = true;
    struct Guard { bool& flag; ~Guard() { flag = false; } } guard{m_running};

    WeighingReport report;
    if (!report.open(rbAnalitico->isChecked() ? WeighingReport::Layout::Analitico : WeighingReport::Layout::Sintetico,
                     parameters())) {
        platform::operatorInteraction().information(tr(WeighingReport::kNadaAImprimir));
        return;
    }
    if (!m_logoLoaded) {
        m_logo = host::Get_Logotipo().value_or(QImage());
        m_logoLoaded = true;
    }
    const platform::ReportDocument document = report.document(m_logo, host::Get_DataHoraServidor());
    if (visualizar)
        preview(document);
    else
        print(document);
}

} // namespace korva::entry_list
