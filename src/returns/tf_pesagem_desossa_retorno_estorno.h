#pragma once

#include "forms/tfilter5.h"
#include "returns/return_reversal.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace korva::returns {

class ReturnWeighing;

// "Estorno Pesagem": reverses one raw-material return of the order the return screen shows, the
// newest one or the one whose label is read or typed. Every OK ends the dialog.
class TF_PesagemDesossaRetornoEstorno : public forms::TFilter5 {
    Q_OBJECT
public:
    // `tela`: the return screen's core, whose confirmations are held while OK runs; `tipoLeitor`
    // the workstation's reader type ("L": typed labels).
    TF_PesagemDesossaRetornoEstorno(ReturnWeighing& tela, const QString& tipoLeitor, double codigoEmpresa,
                                    QWidget* parent = nullptr);

    QRadioButton* rdbEntradaLeitor = nullptr;
    QRadioButton* rdbEntradaManual = nullptr;
    QRadioButton* rdbUltimaPesagem = nullptr;
    QRadioButton* rdbEtiqueta = nullptr;
    QLineEdit* edtEtiqueta = nullptr;
    QToolButton* btnPesquisar = nullptr;
    QToolButton* btnConfigurar = nullptr;
    QLabel* lblProduto = nullptr;
    QLabel* lblDataProducao = nullptr;
    QLabel* lblDataValidade = nullptr;
    QLabel* lblPecas = nullptr;
    QLabel* lblPeso = nullptr;
    QString CodBarra;

    // A label from the reader.
    void ComDataPacketLeitorPacket(const QString& packet);
    void rdbEntradaLeitorClick();
    void rdbEntradaManualClick();
    void rdbUltimaPesagemClick();
    void rdbEtiquetaClick();
    void edtEtiquetaExit();
    void SpeedButton2Click() override;
    bool reversed() const { return m_reversed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void mostraDetalhes();
    bool manual() const;

    ReturnWeighing& m_tela;
    QString m_tipoLeitor;
    ReturnReversal m_reversal;
    bool m_reversed = false;
    bool m_shownOnce = false;
};

} // namespace korva::returns
