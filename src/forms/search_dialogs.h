#pragma once

#include "forms/tf_pesquisa_global5.h"

#include "services/form_dialog.h"

namespace korva::forms {

// The library-wide lookup search dialogs, created when the library loads and freed by LibExit.
class TF_PesquisaGlobal : public services::FormDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal2 : public services::FormDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal5Report : public services::FormDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
};

} // namespace korva::forms
