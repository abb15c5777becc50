#pragma once

#include "devices/device_channel.h"
#include "devices/parametrizacao_periferico.h"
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
    // `tela`: the return screen's core, whose confirmations are held while OK runs; `parametros`
    // the workstation's devices (reader type "L": typed labels; "S": a serial reader the dialog
    // opens while it is shown).
    TF_PesagemDesossaRetornoEstorno(ReturnWeighing& tela, const devices::TParametrizacaoPeriferico& parametros,
                                    double codigoEmpresa, QWidget* parent = nullptr);
    ~TF_PesagemDesossaRetornoEstorno() override;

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
    void done(int result) override;

private:
    void mostraDetalhes();
    bool manual() const;

    void fechaLeitor();

    ReturnWeighing& m_tela;
    devices::TParametrizacaoPeriferico m_parametros;
    QString m_tipoLeitor;
    devices::SerialChannel ComPortLeitor;
    devices::PacketReader ComDataPacketLeitor;
    ReturnReversal m_reversal;
    bool m_reversed = false;
    bool m_shownOnce = false;
};

} // namespace korva::returns
