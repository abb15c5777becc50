/*
 * Fills the body of the filter dialog with a prompt and two labelled edits, then ties the window's
 * size to its contents.
 */
#include "control/tcf_login.h"

#include "control/lower_case_validator.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korva::control {

namespace {
constexpr int kLoginWidth = 420;
}

TCF_Login::TCF_Login(QWidget* parent) : FilterDialog(parent)
{
    Label3 = new QLabel(tr("Digite o nome e a Senha do Usuário"), body());
    Edit1 = new QLineEdit(body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(body());
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    // setValidator does not take ownership; the edit is made the parent so that the validator is
    // deleted with it.
    Edit2->setValidator(new LowerCaseValidator(Edit2));

    auto* form = new QFormLayout;
    form->addRow(tr("Usuário"), Edit1);
    form->addRow(tr("Senha"), Edit2);
    auto* layout = new QVBoxLayout(body());
    layout->addWidget(Label3);
    layout->addLayout(form);
    // As large as its 14-point texts and 44-pixel fields need, and no larger.
    body()->setMinimumWidth(kLoginWidth);
    // The qualified call reaches the dialog's outer layout, since the local variable layout hides
    // the name.
    QWidget::layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace korva::control
