/*
 * Turns a raw exception message into text for the operator. Translate asks a database function for
 * the wording, keeps it in the memo beside the raw message, and hands both to the operator
 * interaction, which does the showing; it does not open this dialog itself. Accounting errors take
 * a separate path through a hook.
 */
#include "host/tf_erro.h"

#include "db/db_error.h"
#include "db/query.h"
#include "platform/operator_interaction.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::host {

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    auto* layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
}

QString TF_Erro::translateError(const QString& rawMessage)
{
    try {
        db::Query query(QStringLiteral("select korva.pkg_erro__mensagem_erro(:1) mensagem"));
        query.bind(QStringLiteral("1"), rawMessage);
        if (query.next()) {
            const QString translated = query.value(QStringLiteral("mensagem")).toString();
            // A blank translation counts as none, as does an empty result, and the raw message is
            // returned.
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
    // The empty string in the list becomes a blank line between the two sections.
    return QStringList{QStringLiteral("****** Mensagem Exibida ******"), shown, QString(),
                       QStringLiteral("****** Mensagem Técnica ******"), technical}
        .join(u'\n');
}

void TF_Erro::Translate(QObject*, const QString& exceptionMessage)
{
    // Messages with this marker go to the hook alone; returning here leaves the memo and the
    // technical text of the previous error unchanged.
    if (exceptionMessage.contains(QStringLiteral("CTB_ONLINE"))) {
        if (m_accountingRun)
            m_accountingRun(exceptionMessage);
        return;
    }
    // Stores the untranslated message, so the technical text keeps the original wording whatever
    // the translation returns.
    sMensagemTecnica = exceptionMessage;
    Memo1->setPlainText(translateError(exceptionMessage));

    platform::Message message;
    message.kind = platform::MessageKind::ErrorDialog;
    message.title = windowTitle();
    message.text = Memo1->toPlainText();
    message.technicalText = sMensagemTecnica;
    platform::operatorInteraction().show(message);
}

} // namespace korva::host
