/*
 * Has the server record the inconsistencies behind a failed accounting posting, lists them in a
 * read-only grid and prints them as a report. Executar drives the whole run: it checks the error
 * text, records, loads the rows, shows the form if there are any and clears the record. The rows
 * loaded by abreInconsistencias feed both the grid and the report, so the paper matches the
 * screen.
 */
#include "control/tf_processar_contabilizacao_inconsistencia.h"

#include "services/exception_handler.h"
#include "services/server_utilities.h"
#include "platform/formats.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::control {

namespace {

// The order here is the order of the grid's columns, and abreInconsistencias builds its items in
// the same order: a column added or moved in one must be changed in the other.
const QStringList& cabecalhos()
{
    static const QStringList headers{QStringLiteral("Empresa"), QStringLiteral("Data"),
                                     QStringLiteral("Chave"),   QStringLiteral("Espécie"),
                                     QStringLiteral("Documento"), QStringLiteral("Descrição")};
    return headers;
}

// The dialog writes the operator's choices into the printer, so it has to run before render(); a
// dismissed dialog prints nothing.
void imprimeNaImpressora(const platform::ReportDocument& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted)
        report.render(printer);
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : forms::TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(tr("Inconsistências Contábeis"));
    resize(900, 480);
    B_Imprime = insertToolButton(QStringLiteral("B_Imprime"), tr("&Imprime"), tr("Imprimir o relatório"));

    auto* layout = new QVBoxLayout(clientArea());
    cxGrid1 = new QTableView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new QStandardItemModel(0, cabecalhos().size(), this);
    m_model->setHorizontalHeaderLabels(cabecalhos());
    cxGrid1->setModel(m_model);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(cxGrid1, 1);
    lblTotal = new QLabel(clientArea());
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    layout->addWidget(lblTotal);

    // A default destination that callers may replace after construction; B_ImprimeClick reads the
    // member at each click, so the replacement takes effect at once.
    print = [this](const platform::ReportDocument& report) { imprimeNaImpressora(report, this); };
    services::connectGuarded(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });

    sEmpresaContabil = services::Get_NomeEmpresa(services::Get_EmpresaAtual());
    // The period starts as the server's current day at both ends, not the workstation's; both
    // texts are public, so a caller can set others before printing.
    const QString hoje = platform::Formats::dateText(services::Get_DataHoraServidor().date());
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

int TF_ProcessarContabilizacaoInconsistencia::abreInconsistencias()
{
    // Rows and grid are emptied before the query runs, so if it raises, the form holds no rows of
    // an earlier load.
    m_rows.clear();
    m_model->removeRows(0, m_model->rowCount());
    m_rows = accounting_inconsistencies::consulta();
    for (const InconsistenciaContabil& row : std::as_const(m_rows)) {
        QList<QStandardItem*> items{new QStandardItem(row.codigoEmpresa.toString()),
                                    new QStandardItem(platform::Formats::dateText(row.data)),
                                    new QStandardItem(row.chave.toString()), new QStandardItem(row.especie),
                                    new QStandardItem(row.documento), new QStandardItem(row.descricao)};
        // Items 0 and 2, the company code and the key, are aligned to the right as numbers are;
        // the other columns keep the default alignment.
        items[0]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow(items);
    }
    QLocale grouped(QLocale::C);
    lblTotal->setText(QStringLiteral("Total:") + grouped.toString(m_rows.size()));
    return m_rows.size();
}

platform::ReportDocument TF_ProcessarContabilizacaoInconsistencia::relatorio() const
{
    // Works on the rows already in memory without querying again, so before abreInconsistencias
    // has run the report has no rows. The date passed is the server's at the moment of the call.
    return accounting_inconsistencies::relatorio(m_rows, sEmpresaContabil, sPeriodoContabil,
                                                 services::Get_DataHoraServidor().date());
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    print(relatorio());
}

void TF_ProcessarContabilizacaoInconsistencia::Executar(
    const QString& mensagemErro, const std::function<void(TF_ProcessarContabilizacaoInconsistencia&)>& showModal)
{
    if (!accounting_inconsistencies::isAccountingError(mensagemErro))
        return;
    // Recording has to come before the form loads its rows, since the query reads what the server
    // has just recorded.
    accounting_inconsistencies::gravaInconsistencia();
    bool mostrado = false;
    try {
        TF_ProcessarContabilizacaoInconsistencia form;
        if (form.abreInconsistencias() > 0) {
            if (showModal)
                showModal(form);
            else
                form.ShowModal();
            mostrado = true;
        }
    } catch (...) {
        // Clears the record before passing the error on, whether the load or the showing failed.
        accounting_inconsistencies::zeraInconsistencia();
        throw;
    }
    // With no rows nothing was shown to the operator, so here a failure to clear goes up to the
    // caller instead of to the error handler used below.
    if (!mostrado) {
        accounting_inconsistencies::zeraInconsistencia();
        return;
    }
    // The form showed the posting's error: a failure to clear the record afterwards (the session
    // lost while the form was up) is an error of its own, told as such.
    services::runGuarded(nullptr, [] { accounting_inconsistencies::zeraInconsistencia(); });
}

} // namespace korva::control
