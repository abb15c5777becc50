#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The host's login: user, password, company and interface language.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    void setUser(const QString& user);
    void setCompany(int company);
    void setLanguage(int language);
    void showFailure(const QString& reason); // keeps the dialog open for another try

    QString user() const;
    QString password() const;
    int company() const;
    int language() const;

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QSpinBox* m_company;
    QComboBox* m_language;
    QLabel* m_failure;
};
