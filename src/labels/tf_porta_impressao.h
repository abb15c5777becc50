#pragma once

#include "forms/tf_single_form5.h"

class QComboBox;
class QGroupBox;

namespace korva::labels {

// "Porta Impressão": the port the graphics-package sender prints on, kept in "PORT.INI".
class TF_PortaImpressao : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_PortaImpressao(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QToolButton* b_OK = nullptr;

    void FormShow();
    void b_OKClick();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace korva::labels
