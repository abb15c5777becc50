/*
 * Builds the login form and converts between its widgets and plain values. The caller fills it
 * through the setters, runs exec() and reads the getters once the operator accepts; nothing is
 * checked against the database here. After a refused login showFailure() prepares the same dialog
 * for another exec(), with user, company and language left as typed.
 */
#include "login_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent), m_user(new QLineEdit(this)), m_password(new QLineEdit(this)), m_company(new QSpinBox(this)),
      m_language(new QComboBox(this)), m_failure(new QLabel(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("KORVA - Entrar"));
    QFont larger = font();
    larger.setPointSize(larger.pointSize() + 3);
    setFont(larger);

    m_user->setObjectName(QStringLiteral("edtUsuario"));
    m_password->setObjectName(QStringLiteral("edtSenha"));
    m_password->setEchoMode(QLineEdit::Password);
    m_company->setObjectName(QStringLiteral("edtEmpresa"));
    // The same limits as --company; the spin box pulls a value outside them to the nearest one.
    m_company->setRange(1, 999999);
    m_language->setObjectName(QStringLiteral("cmbIdioma"));
    // The number is the item's data: setLanguage() searches for it and language() returns it, so
    // the shown texts can change without touching the codes.
    m_language->addItem(QStringLiteral("Português"), 1);
    m_language->addItem(QStringLiteral("Español"), 2);
    m_language->addItem(QStringLiteral("English"), 3);
    m_failure->setObjectName(QStringLiteral("lblFalha"));
    m_failure->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_failure->setWordWrap(true);
    m_failure->hide();

    // addRow() makes each label the buddy of its field, so the letter after & becomes its keyboard
    // shortcut.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Usuário:"), m_user);
    form->addRow(QStringLiteral("&Senha:"), m_password);
    form->addRow(QStringLiteral("&Empresa:"), m_company);
    form->addRow(QStringLiteral("&Idioma:"), m_language);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Entrar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_failure);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void LoginDialog::setUser(const QString& user)
{
    // With a name filled in, the password is what remains to be typed, so the focus starts there.
    m_user->setText(user);
    (user.isEmpty() ? m_user : m_password)->setFocus();
}

void LoginDialog::setCompany(int company) { m_company->setValue(company); }

void LoginDialog::setLanguage(int language)
{
    // Code 3 is found at index 2; an unknown code such as 7 gives -1 and falls back to the first
    // entry.
    const int index = m_language->findData(language);
    m_language->setCurrentIndex(index >= 0 ? index : 0);
}

void LoginDialog::showFailure(const QString& reason)
{
    m_failure->setText(reason);
    m_failure->show();
    m_password->clear();
    m_password->setFocus();
}

// Spaces around the user name are dropped, while the password is returned exactly as typed because
// spaces may belong to it.
QString LoginDialog::user() const { return m_user->text().trimmed(); }
QString LoginDialog::password() const { return m_password->text(); }
int LoginDialog::company() const { return m_company->value(); }
int LoginDialog::language() const { return m_language->currentData().toInt(); }
