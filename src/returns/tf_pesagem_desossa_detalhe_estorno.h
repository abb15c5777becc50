#pragma once

#include "devices/device_channel.h"
#include "devices/parametrizacao_periferico.h"
#include "devices/serial_settings.h"
#include "forms/tfilter5.h"
#include "returns/weighing_reversal.h"
#include "station/controls.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace korva::returns {

// "Informe o Número da Etiqueta....": the label of a box a weighing of the order consumed, read by
// the dialog's own serial reader or typed, shown, and confirmed for reversal. A hook rack's label
// reverses each of its boxes here.
class TF_PesagemDesossaDetalheEstorno : public forms::TFilter5 {
    Q_OBJECT
public:
    // `registro`: the station's label record, filled and confirmed here; `regras` the dialog's
    // rules wired to the station's reversal.
    TF_PesagemDesossaDetalheEstorno(WeighingReversal& regras, const devices::TParametrizacaoPeriferico& parametros,
                                    const QString& usuario, QWidget* parent = nullptr);
    ~TF_PesagemDesossaDetalheEstorno() override;

    // Every control the dialog's rules name: its kind and the events the dialog handles.
    static const QList<station::ControlSpec>& controlCatalogue();

    QRadioButton* chkLeitor = nullptr;
    QRadioButton* chkManual = nullptr;
    QLineEdit* edtEtiqueta = nullptr;
    QLabel* ComLed3 = nullptr;
    QToolButton* btnConfigurar = nullptr;
    QLabel* Label4 = nullptr;  // product
    QLabel* Label6 = nullptr;  // production date
    QLabel* Label8 = nullptr;  // quantity
    QLabel* Label10 = nullptr; // box number
    QLabel* Label14 = nullptr; // gross
    QLabel* Label15 = nullptr; // tare
    QLabel* Label16 = nullptr; // net
    QLabel* Label18 = nullptr; // lot
    QLabel* Label20 = nullptr; // user
    QLabel* Label22 = nullptr; // traceability label, or the hook rack's display number

    void ComDataPacket3Packet(const QString& packet);
    void chkLeitorClick();
    void chkManualClick();
    void edtEtiquetaExit();
    void SpeedButton2Click() override;
    void SpeedButton1Click() override;
    void btnConfigurarClick();

    // Asks the operator for the reader port's settings ("Porta Serial"); nothing when cancelled.
    std::function<std::optional<devices::SerialSettings>(const devices::SerialSettings&)> perguntarPorta;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void receber(const QString& texto);
    void mostraDetalhes();
    void fechaLeitor();
    void abreLeitor();
    void religaLeitor();
    void acendeLed();

    WeighingReversal& m_regras;
    devices::TParametrizacaoPeriferico m_parametros;
    QString m_usuario;
    devices::SerialChannel ComPort3;
    devices::PacketReader ComDataPacket3;
    QString DadosEntrada;
    bool m_shownOnce = false;
};

} // namespace korva::returns
