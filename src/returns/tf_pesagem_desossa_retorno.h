#pragma once

#include "devices/device_channel.h"
#include "devices/packet_framer.h"
#include "devices/parametrizacao_periferico.h"
#include "devices/t_balanca.h"
#include "forms/tf_single_form5.h"
#include "returns/return_weighing.h"
#include "station/controls.h"

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace korva::returns {

// "Pesagem Retorno de Matéria-Prima": raw material that came back from the line is weighed
// against the label of the box it was consumed from and becomes a new labelled box. Opened
// modally by the weighing station for the entry list's current order, with the station's device
// parameters, trolley tare and printer port; the station's own scale and reader channels are
// closed meanwhile.
class TF_PesagemDesossaRetorno : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    TF_PesagemDesossaRetorno(station::ListContext& list, const devices::TParametrizacaoPeriferico& parametros,
                             double taraCarrinho, const QString& portaImpressora, QWidget* parent = nullptr);
    ~TF_PesagemDesossaRetorno() override;

    // Every control the screen's rules name: its kind and the events the screen handles.
    static const QList<station::ControlSpec>& controlCatalogue();

    ReturnWeighing& core() { return m_core; }
    const devices::TParametrizacaoPeriferico& parametroPeriferico() const { return m_parametros; }

    QLineEdit* edtProduto = nullptr;
    QLabel* lblDescricaoProduto = nullptr;
    QToolButton* btnPesquisaProduto = nullptr;
    QCheckBox* chkManual = nullptr;
    QLineEdit* edtManualID = nullptr;
    QToolButton* btnPesquisaEtiqueta = nullptr;
    QDoubleSpinBox* edtTara = nullptr;
    QSpinBox* edtPecas = nullptr;
    QCheckBox* chkPesagemAuto = nullptr;
    QPushButton* btnConfirma = nullptr;
    QLabel* LedConfirma = nullptr;
    QLabel* lblAguardandoPesagem = nullptr;
    QPushButton* btnAbrirPesagem = nullptr;
    QPushButton* btnEstorno = nullptr;
    QPushButton* btnSegundaViaGarrao = nullptr;
    QLabel* txtPesoBruto = nullptr;
    QLabel* txtTara = nullptr;
    QLabel* txtPesoLiquido = nullptr;
    QLabel* lblPesoBruto = nullptr;
    QLabel* lblTara = nullptr;
    QLabel* lblPesoLiquido = nullptr;
    QLabel* lblPesagemDesativada = nullptr;
    QLabel* lblDataProducao = nullptr;
    QLabel* lblDataValidade = nullptr;
    QLabel* lblPesoEtiqueta = nullptr;
    QLabel* lblMensagem = nullptr;
    QTableView* grdRetornos = nullptr;

    // Handlers, named after their controls.
    void btnAbrirPesagemClick();
    void chkManualClick();
    void edtProdutoExit();
    void edtManualIDExit();
    void btnPesquisaProdutoClick();   // F3 in the product edit
    void btnPesquisaEtiquetaClick();  // F3 in the label edit
    void btnConfirmaClick(bool daBalanca = false);
    void btnEstornoClick();
    void btnSegundaViaGarraoClick();
    // A label packet of the serial reader, a scale packet of the serial port, text of the TCP scale.
    void ComDataPacketLeitorPacket(const QString& packet);
    void ComDataPacketBalancaPacket(const QString& packet);
    void ssClientBalancaRead(const QString& text);

    // Reopens the returns grid of the current order.
    void abreRetornos();

    // The label generator's entry: every request of a new box's label goes here.
    std::function<void(const ReturnLabelRequest&)>& gerarEtiqueta() { return m_core.gerarEtiqueta; }
    // The second copy of a returned box's label once the supervisor allowed it (the row of the
    // grid): the second-copy dialog, then the label request through `gerarEtiqueta()`.
    std::function<void(const Row&)> segundaVia;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildWeights(QGridLayout* layout);
    void buildEntry(QGridLayout* layout);
    void buildKeys();
    void processaBalanca(const QString& text, bool daPortaSerial);
    void mostraPesos();
    void mostraEstado();
    void mostraEtiqueta();
    void pesagemFechada();
    void resetAposPesagem();
    void abreCanais();
    void fechaCanais();
    void abreLeitor();
    void fechaLeitor();
    QList<Row> m_retornos;

    station::ListContext& m_list;
    devices::TParametrizacaoPeriferico m_parametros;
    devices::TBalanca objBalanca;
    devices::SerialChannel m_portaBalanca;
    devices::PacketReader m_pacoteBalanca;
    devices::TcpChannel ssClientBalanca;
    devices::SerialChannel ComPortLeitor;
    devices::PacketReader ComDataPacketLeitor;
    ReturnWeighing m_core;
    QStandardItemModel* m_model = nullptr;
    bool m_shown = false;
    bool m_closed = false;
};

} // namespace korva::returns
