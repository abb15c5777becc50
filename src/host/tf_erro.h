#pragma once

#include <QDialog>
#include <functional>

class QPlainTextEdit;

namespace korva::host {

// The error dialog and the library's handler of exceptions that escape a screen's handlers:
// it asks the server to put the raw error in the operator's words and shows both texts.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // Handles an exception message: errors of the online accounting run go to the accounting
    // hook; every other one is translated and shown.
    void Translate(QObject* sender, const QString& exceptionMessage);

    // The operator's wording of a raw error, or the raw error when the server cannot translate.
    static QString translateError(const QString& rawMessage);
    // The five-line text "Copiar informações técnicas" puts on the clipboard.
    static QString technicalInformation(const QString& shown, const QString& technical);

    void setAccountingRunHook(std::function<void(const QString&)> hook) { m_accountingRun = std::move(hook); }

    QPlainTextEdit* Memo1 = nullptr;
    QString sMensagemTecnica;

private:
    std::function<void(const QString&)> m_accountingRun;
};

} // namespace korva::host
