/*
 * Builds the error dialog and turns a raw exception text into what the operator reads. Translate
 * first offers accounting errors to the hook; whatever remains is translated, stored in Memo1 and
 * sMensagemTecnica, and passed to the interaction service. Exibir fills the same two members from
 * its arguments and runs this dialog itself. The copy command reads both members back, so they
 * have to describe the same error.
 */
#include "services/tf_erro.h"
#include "services/exception_handler.h"

#include "db/db_error.h"
#include "db/query.h"
#include "platform/operator_interaction.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korva::services {

Q_LOGGING_CATEGORY(lcErrors, "korva.errors")

TF_Erro::TF_Erro(QWidget* parent)
    : FormDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setModal(true);
    resize(520, 260);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    auto* body = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::Base, QColor(0xf4, 0xf6, 0xfb));
    Memo1->setPalette(palette);
    QFont font = Memo1->font();
    font.setPointSize(11);
    font.setBold(true);
    Memo1->setFont(font);
    // Makes Memo1 emit customContextMenuRequested, connected below to PopupMenu1, in place of
    // opening its standard edit menu.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    body->addWidget(Memo1, 1);
    layout->addLayout(body, 1);

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    layout->addWidget(B_OK, 0, Qt::AlignRight);
    connectGuarded(B_OK, &QPushButton::clicked, this, &QDialog::accept);

    PopupMenu1 = new QMenu(this);
    CopiarInformacoesTecnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    CopiarInformacoesTecnicas1->setObjectName(QStringLiteral("CopiarInformacoesTecnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    // Limits Return to the moments when Memo1 has the focus, and works only because the action is
    // also added to Memo1. Elsewhere in the dialog, Return reaches the default button B_OK.
    Fechar1->setShortcutContext(Qt::WidgetShortcut);
    Memo1->addAction(Fechar1);
    connectGuarded(CopiarInformacoesTecnicas1, &QAction::triggered, this, [this] { CopiarInformacoesTecnicas(); });
    connectGuarded(Fechar1, &QAction::triggered, this, &QDialog::accept);
    // The signal gives the position in Memo1's coordinates, while QMenu::exec expects global ones.
    connectGuarded(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(Memo1->mapToGlobal(at)); });
}

QString TF_Erro::translateError(const QString& rawMessage)
{
    try {
        db::Query query(QStringLiteral("select korva.pkg_erro__mensagem_erro(:1) mensagem"));
        query.bind(QStringLiteral("1"), rawMessage);
        if (query.next()) {
            const QString translated = query.value(QStringLiteral("mensagem")).toString();
            // A translation of nothing but spaces counts as none, so it doesn't replace the raw
            // error. A usable one is returned untrimmed.
            if (!translated.trimmed().isEmpty())
                return translated;
        }
    } catch (const db::DbError&) {
        // Lost connection or no server function: the raw text is all there is to show.
    }
    return rawMessage;
}

QString TF_Erro::technicalInformation(const QString& shown, const QString& technical)
{
    // The empty QString in the middle gives the blank line between the two blocks.
    return QStringList{QStringLiteral("****** Mensagem Exibida ******"), shown, QString(),
                       QStringLiteral("****** Mensagem Técnica ******"), technical}
        .join(u'\n');
}

void TF_Erro::Translate(QObject*, const QString& exceptionMessage)
{
    // The marker may stand anywhere in the text, but its case must match.
    if (exceptionMessage.contains(QStringLiteral("CTB_ONLINE"))) {
        if (m_accountingRun) {
            // The hook takes the error over completely: Memo1 and sMensagemTecnica keep their
            // earlier contents and no message is shown.
            m_accountingRun(exceptionMessage);
            return;
        }
        // Without the accounting run the error must not vanish: it is logged and shown.
        qCWarning(lcErrors).noquote() << "accounting run not available for:" << exceptionMessage;
    }
    // The raw text is kept next to its translation, so that CopiarInformacoesTecnicas pairs the
    // two texts of the same error.
    sMensagemTecnica = exceptionMessage;
    Memo1->setPlainText(translateError(exceptionMessage));

    platform::Message message;
    message.kind = platform::MessageKind::ErrorDialog;
    message.title = windowTitle();
    message.text = Memo1->toPlainText();
    message.technicalText = sMensagemTecnica;
    platform::operatorInteraction().show(message);
}

int TF_Erro::Exibir(const QString& shown, const QString& technical)
{
    Memo1->setPlainText(shown);
    sMensagemTecnica = technical;
    // Memo1 was created first and so leads the tab order; with the focus on B_OK instead, Space or
    // Return closes the dialog at once.
    B_OK->setFocus();
    // Blocks until the dialog closes and returns its QDialog result code.
    return exec();
}

void TF_Erro::CopiarInformacoesTecnicas()
{
    QGuiApplication::clipboard()->setText(technicalInformation(Memo1->toPlainText(), sMensagemTecnica));
}

void TF_Erro::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The gradient spans the current height, so it is built anew for each paint and follows a
    // resize.
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0xff, 0xff, 0xff));
    background.setColorAt(1, QColor(0xc8, 0xd3, 0xe8));
    painter.fillRect(rect(), background);
    painter.setPen(QColor(0x00, 0x00, 0x80));
    // A one-pixel outline covers one pixel more than the rectangle's width and height. At 520 x
    // 260 the shrunk rectangle is 519 x 259, so the right and bottom lines fall on column 519 and
    // row 259, still inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QDialog::paintEvent(event);
}

} // namespace korva::services
