#pragma once

#include "services/form_dialog.h"

class QFrame;
class QLabel;
class QPushButton;

namespace korva::services {

// The message window of the weighing station, borderless and always on top, in one of two forms:
// `Panel1` shows its caption in large print (or the weighing summary labels) with the buttons
// "&Sim", "&Ok <F5>" and "&Não"; `pnlMsgLinhas` shows a word-wrapped text with "&Ok <F5>".
// Showing it always plays the error sound; F5 presses "&Ok <F5>".
class TF_Mensagem : public FormDialog {
    Q_OBJECT
public:
    explicit TF_Mensagem(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Panel1Caption = nullptr; // the panel's own caption
    QPushButton* btnSim = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnNao = nullptr;
    // Summary labels and their values, hidden until a caller shows them.
    QLabel* lblProduto = nullptr;
    QLabel* lblNumeroCaixa = nullptr;
    QLabel* lblPesoBruto = nullptr;
    QLabel* lblTara = nullptr;
    QLabel* lblPesoLiquido = nullptr;
    QLabel* lblProdutoValor = nullptr;
    QLabel* lblNumeroCaixaValor = nullptr;
    QLabel* lblPesoBrutoValor = nullptr;
    QLabel* lblTaraValor = nullptr;
    QLabel* lblPesoLiquidoValor = nullptr;

    QFrame* pnlMsgLinhas = nullptr;
    QLabel* lblPnlMsg = nullptr;
    QPushButton* btnOkLinhas = nullptr;

    bool montagem_pallet = false;

    void setPanelCaption(const QString& caption, int fontSize);
    // The text-panel form of ExibirMensagem.
    void setLinesMessage(const QString& text, int fontSize);
    // Shows a summary line ("Produto:", ...) with its value; unknown labels are ignored.
    void setSummaryValue(const QString& label, const QString& value);
    QList<QLabel*> summaryLabels() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The sizes asked for, applied again when shown: a dialog that takes its owner only then
    // (no active window when it was made) gets its labels' fonts resolved anew.
    int m_captionPoints = 0;
    int m_linesPoints = 0;
    void buildPanel1();
    void buildLinesPanel();
};

} // namespace korva::services
