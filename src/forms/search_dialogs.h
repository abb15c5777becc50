#pragma once

#include "forms/tf_pesquisa_global5.h"

#include "forms/form_dialog.h"

namespace korva::forms {

// The library-wide lookup search dialogs, created when the library loads and freed by LibExit.
class TF_PesquisaGlobal : public FormDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal2 : public FormDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal5Report : public FormDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
};

} // namespace korva::forms
