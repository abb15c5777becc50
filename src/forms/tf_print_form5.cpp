/*
 * Builds the common frame of report dialogs: a tool bar with view, print and exit buttons above an
 * empty client area. The view and print clicks go through BotaoProtegido, which runs the focused
 * control's exit handling and then the action stored for that button, one at a time. PrintDialog1
 * prepares a printer kept by the form, while Preview opens a separate window for a report.
 */
#include "forms/tf_print_form5.h"

#include "forms/exit_handling.h"
#include "forms/key_preview.h"
#include "forms/tool_bar.h"
#include "services/exception_handler.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {

TF_Print_Form5::TF_Print_Form5(QWidget* parent) : services::FormDialog(parent)
{
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ToolBarStrip strip = buildToolBarStrip(this, layout);
    Panel_ToolBar = strip.Panel_ToolBar;
    Bevel_Panel = strip.Bevel_Panel;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar1 = strip.ToolBar1;
    B_Visualiza = addSpeedButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                 QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = addSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"));
    B_Sair = addSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a janela"));
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(m_clientArea, 1);

    // The action is read from the member at the click, so a derived form may assign it after this
    // constructor has finished.
    services::connectGuarded(B_Visualiza, &QToolButton::clicked, this,
                             [this] { BotaoProtegido(B_Visualiza, EventoVisualizaFilho); });
    services::connectGuarded(B_Imprime, &QToolButton::clicked, this,
                             [this] { BotaoProtegido(B_Imprime, EventoImprimeFilho); });
    services::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    new KeyPreview(this, [this](QKeyEvent* event) { return isEnterKey(event) && handleEnterKey(this, true); });
    // A virtual call inside a constructor runs this class's version, even when a derived form
    // overrides FormCreate.
    FormCreate();
}

TF_Print_Form5::~TF_Print_Form5() = default;

// Brings the open screens up to date before this one is built (no nested event loop).
void TF_Print_Form5::FormCreate()
{
    // Layout requests go first, so that the repaint after them uses the final sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    BotaoClicado = false;
}

// Exit handling comes first, so that a control can refuse and stop the report. Both buttons share
// the one flag: while a view action runs, a print click is ignored too. A button without an action
// does nothing.
void TF_Print_Form5::BotaoProtegido(QObject* sender, const ButtonAction& action)
{
    QWidget* active = QApplication::focusWidget();
    if (active && active->window() == this && !runExitHandling(active))
        return;
    if (BotaoClicado || !action)
        return;
    BotaoClicado = true;
    // The destructor clears the flag even when the action throws; otherwise both buttons would
    // stay dead afterwards.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{BotaoClicado};
    action(sender);
}

// The printer is created on the first call and kept, so later calls start from the earlier
// settings. Until then printer() returns null.
bool TF_Print_Form5::PrintDialog1()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

// Execute blocks until the window is closed, so the preview is destroyed only after use.
void TF_Print_Form5::Preview(QObject* Sender, TF_Preview::Report Report)
{
    Q_UNUSED(Sender);
    auto preview = std::make_unique<TF_Preview>();
    preview->Execute(std::move(Report));
}

void TF_Print_Form5::B_SairClick() { close(); }

} // namespace korva::forms
