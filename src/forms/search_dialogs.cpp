/*
 * Gives three lookup dialogs their object names, which are the class names without the leading T;
 * the constructors add nothing else to the services::FormDialog base.
 */
#include "forms/search_dialogs.h"

namespace korva::forms {

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : services::FormDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : services::FormDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : services::FormDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
}

} // namespace korva::forms
