/*
 * Lists graphics packages with a check box per row beside a read-only list of layouts, and sends
 * the checked packages to the printer port. FormShow rebuilds both grids at each show event, and
 * from then on the check marks on screen are the only record of the choice: marcar changes them
 * and pacotesSelecionados reads them back. Sending asks for confirmation, then needs a port, then
 * at least one package, and closes the window only when all three are met. The port is read at the
 * moment of sending, so a change made through B_Porta counts for the next send.
 */
#include "labels/tf_impressao_etiqueta_interna_grf.h"

#include "labels/printer_port.h"
#include "labels/tf_porta_impressao.h"
#include "platform/operator_interaction.h"
#include "services/exception_handler.h"
#include "services/server_utilities.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::labels {
namespace {

constexpr int kChaveLayouts = 99;

// The column count follows the headers, so an empty header still makes a column; the packages grid
// uses one for its check boxes.
QTableWidget* grid(const QString& name, const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// Clears only the editable flag, so the cell can still be selected with its row. The table takes
// ownership of the item once setItem receives it.
QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Fifteen significant digits keep a whole-number id readable: 1234567 stays "1234567", where the
// default of six would give "1.23457e+06".
QString idText(double id) { return QString::number(id, 'g', 15); }

} // namespace

// Builds the widgets only; both grids stay without rows until the first show event runs FormShow.
TF_ImpressaoEtiquetaInternaGRF::TF_ImpressaoEtiquetaInternaGRF(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF"));
    setWindowTitle(QStringLiteral("Impressão Etiquetas GRF"));
    B_Enviar = insertToolButton(QStringLiteral("B_Enviar"), QStringLiteral("&Enviar"),
                                QStringLiteral("Envia .GRF para a Impressora"));
    B_Porta = insertToolButton(QStringLiteral("B_Porta"), QStringLiteral("&Porta"), QStringLiteral("Porta Impressora"));
    services::connectGuarded(B_Enviar, &QToolButton::clicked, this, [this] { B_EnviarClick(); });
    services::connectGuarded(B_Porta, &QToolButton::clicked, this, [this] { B_PortaClick(); });

    PageControl1 = new QTabWidget(clientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* pacotes = new QWidget(PageControl1);
    cxGridPacotes = grid(QStringLiteral("cxGridPacotes"),
                         {QString(), QStringLiteral("Código Pacote"), QStringLiteral("Descrição Pacote")}, pacotes);
    btnSelecionarTodos = new QPushButton(QStringLiteral("Selecionar Todos"), pacotes);
    btnSelecionarTodos->setObjectName(QStringLiteral("btnSelecionarTodos"));
    btnDesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar Todos"), pacotes);
    btnDesmarcarTodos->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    btnInverterSelecao = new QPushButton(QStringLiteral("Inverter Seleção"), pacotes);
    btnInverterSelecao->setObjectName(QStringLiteral("btnInverterSelecao"));
    // The three buttons share marcar and differ only in the rule they pass: constant true,
    // constant false, or the opposite of the row's present state.
    services::connectGuarded(btnSelecionarTodos, &QPushButton::clicked, this, [this] { marcar([](bool) { return true; }); });
    services::connectGuarded(btnDesmarcarTodos, &QPushButton::clicked, this, [this] { marcar([](bool) { return false; }); });
    services::connectGuarded(btnInverterSelecao, &QPushButton::clicked, this, [this] { marcar([](bool atual) { return !atual; }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelecionarTodos);
    buttons->addWidget(btnDesmarcarTodos);
    buttons->addWidget(btnInverterSelecao);
    buttons->addStretch();
    auto* pacotesLayout = new QVBoxLayout(pacotes);
    pacotesLayout->addWidget(cxGridPacotes);
    pacotesLayout->addLayout(buttons);
    PageControl1->addTab(pacotes, QStringLiteral("Pacotes"));
    cxGridLayouts = grid(QStringLiteral("cxGridLayouts"), {QStringLiteral("Código"), QStringLiteral("Descrição")},
                         PageControl1);
    PageControl1->addTab(cxGridLayouts, QStringLiteral("Layouts Utilizados"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->addWidget(PageControl1);
    resize(560, 420);
}

void TF_ImpressaoEtiquetaInternaGRF::showEvent(QShowEvent* event)
{
    TF_Single_Form5::showEvent(event);
    // The base class handles the event first, then the grids are loaded. Marks changed by hand go
    // back to what pacotesGrf reports whenever this runs again.
    services::runGuarded(this, [this] { FormShow(); });
}

void TF_ImpressaoEtiquetaInternaGRF::FormShow()
{
    const QList<PacoteGrf> pacotes = pacotesGrf();
    cxGridPacotes->setRowCount(int(pacotes.size()));
    for (int row = 0; row < pacotes.size(); ++row) {
        auto* check = new QTableWidgetItem;
        // The flags leave out ItemIsEditable, so the operator can tick the cell but cannot type
        // text into it.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        check->setCheckState(pacotes[row].selecionado ? Qt::Checked : Qt::Unchecked);
        // The id travels as a number in the user role, so pacotesSelecionados does not have to
        // parse the text shown in column 1.
        check->setData(Qt::UserRole, pacotes[row].id);
        cxGridPacotes->setItem(row, 0, check);
        cxGridPacotes->setItem(row, 1, readOnly(idText(pacotes[row].id)));
        cxGridPacotes->setItem(row, 2, readOnly(pacotes[row].descricao));
    }
    const QList<QPair<double, QString>> layouts = layoutsUtilizados();
    cxGridLayouts->setRowCount(int(layouts.size()));
    for (int row = 0; row < layouts.size(); ++row) {
        cxGridLayouts->setItem(row, 0, readOnly(idText(layouts[row].first)));
        cxGridLayouts->setItem(row, 1, readOnly(layouts[row].second));
    }
    // With no packages there is nothing to send, so the button is disabled; a later load that
    // finds some enables it again.
    B_Enviar->setEnabled(!pacotes.isEmpty());
    if (!pacotes.isEmpty())
        cxGridPacotes->setCurrentCell(0, 0);
    PageControl1->setCurrentIndex(0);
}

// Hands each row's present state to `novo` and stores the answer. With the inverting rule,
// checked, unchecked, checked becomes unchecked, checked, unchecked. Every row must have an item
// in column 0, which FormShow guarantees; before the first load there are no rows and the loop
// does nothing.
void TF_ImpressaoEtiquetaInternaGRF::marcar(const std::function<bool(bool)>& novo)
{
    for (int row = 0; row < cxGridPacotes->rowCount(); ++row) {
        QTableWidgetItem* check = cxGridPacotes->item(row, 0);
        check->setCheckState(novo(check->checkState() == Qt::Checked) ? Qt::Checked : Qt::Unchecked);
    }
}

// Collects the ids in grid order. The list is empty when no row is checked, and B_EnviarClick
// passes it on in that state too.
QList<double> TF_ImpressaoEtiquetaInternaGRF::pacotesSelecionados() const
{
    QList<double> ids;
    for (int row = 0; row < cxGridPacotes->rowCount(); ++row) {
        const QTableWidgetItem* check = cxGridPacotes->item(row, 0);
        if (check->checkState() == Qt::Checked)
            ids << check->data(Qt::UserRole).toDouble();
    }
    return ids;
}

void TF_ImpressaoEtiquetaInternaGRF::B_PortaClick()
{
    // The dialog stores the port itself, so there is no result to read here.
    TF_PortaImpressao porta(this);
    porta.ShowModal();
}

void TF_ImpressaoEtiquetaInternaGRF::B_EnviarClick()
{
    platform::OperatorInteraction& operador = platform::operatorInteraction();
    if (!operador.confirm(QStringLiteral("Deseja enviar os arquivos selecionados para a impressora ?")))
        return;
    // An absent port ends the send before any package is handed over, and the window stays open so
    // that the operator can set one.
    const std::optional<QString> porta = lerPortaImpressao();
    if (!porta) {
        services::ExcluiClausulaIn(1);
        operador.error(QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    // A result of zero is reported as an empty selection and leaves the window open for another
    // try; any other result counts as success.
    if (enviarPacotesGrf(pacotesSelecionados(), *porta) == 0) {
        operador.warning(QStringLiteral("É Necessário selecionar ao menos um arquivo!"));
        return;
    }
    operador.information(QStringLiteral("Registros Enviados com Sucesso!"));
    close();
}

void TF_ImpressaoEtiquetaInternaGRF::B_SairClick()
{
    // The layouts' key is handled before the base class deals with the exit.
    services::ExcluiClausulaIn(kChaveLayouts);
    TF_Single_Form5::B_SairClick();
}

} // namespace korva::labels
