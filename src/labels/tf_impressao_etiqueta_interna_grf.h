#pragma once

#include "forms/tf_single_form5.h"
#include "labels/pacotes_grf.h"

class QPushButton;
class QTabWidget;
class QTableWidget;

namespace korva::labels {

// "Impressão Etiquetas GRF": sends graphics packages to the label printer. The packages the
// station's layouts need (IN-list key 99) come chosen; the port is the one "&Porta" keeps in
// "PORT.INI".
class TF_ImpressaoEtiquetaInternaGRF : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetaInternaGRF(QWidget* parent = nullptr);

    QToolButton* B_Enviar = nullptr;
    QToolButton* B_Porta = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTableWidget* cxGridPacotes = nullptr;   // SELECIONADO, "Código Pacote", "Descrição Pacote"
    QTableWidget* cxGridLayouts = nullptr;   // "Código", "Descrição"
    QPushButton* btnSelecionarTodos = nullptr;
    QPushButton* btnDesmarcarTodos = nullptr;
    QPushButton* btnInverterSelecao = nullptr;

    void FormShow();
    void B_EnviarClick();
    void B_PortaClick();
    void B_SairClick() override;
    QList<double> pacotesSelecionados() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void marcar(const std::function<bool(bool)>& novo);
};

} // namespace korva::labels
