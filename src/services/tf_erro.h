#pragma once

#include "services/form_dialog.h"
#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace korva::services {

// The error dialog and the library's handler of exceptions that escape a screen's handlers:
// it asks the server to put the raw error in the operator's words and shows both texts.
class TF_Erro : public FormDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // Handles an exception message: errors of the online accounting run go to the accounting
    // hook; every other one, and those while no hook is set, is translated and shown through
    // the operator interaction service.
    void Translate(QObject* sender, const QString& exceptionMessage);

    // The operator's wording of a raw error, or the raw error when the server cannot translate
    // (lost connection, no translation).
    static QString translateError(const QString& rawMessage);
    // The five-line text "Copiar informações técnicas" puts on the clipboard.
    static QString technicalInformation(const QString& shown, const QString& technical);

    // Runs instead of the dialog for errors of the online accounting run; without it they are
    // logged and shown like any other error.
    void setAccountingRunHook(std::function<void(const QString&)> hook) { m_accountingRun = std::move(hook); }

    // Shows the dialog modally with the operator's text and the technical one.
    int Exibir(const QString& shown, const QString& technical);
    void CopiarInformacoesTecnicas();

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* B_OK = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* CopiarInformacoesTecnicas1 = nullptr;
    QAction* Fechar1 = nullptr;
    QString sMensagemTecnica;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(const QString&)> m_accountingRun;
};

} // namespace korva::services
