#pragma once

#include "forms/tf_detail_grid5.h"
#include "station/later_parts.h"
#include "station/list_context.h"
#include "station/station_screen.h"
#include "station/screen/weighing_grid_model.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace korva::control {
class TF_ControleParadaProducao;
}

namespace korva::station {

class StationCore;
class StationDevices;
class StationOperations;
class StationWeighing;
class WidgetControlView;

// The weighing station ("Detalhes Entrada Produção"): the station core bound to widgets named
// as its controls, the function keys, and the scale's weight on three large displays. Opened
// modally and maximised by the entry list for its current order. It is the core's screen: its
// message windows, timers, stop screen, grid and dialogs.
class TF_PesagemDesossaDetalhe : public forms::TF_DetailGrid5, public StationScreen {
    Q_OBJECT
public:
    // `later` fills the operations of later work (empty placeholders when null); `parada` is the
    // entry list's production-stop control (none: Alt+F12 does nothing).
    TF_PesagemDesossaDetalhe(ListContext& list, LaterParts* later = nullptr,
                             control::TF_ControleParadaProducao* parada = nullptr, QWidget* parent = nullptr);
    ~TF_PesagemDesossaDetalhe() override;

    StationCore& core() { return *m_core; }
    StationDevices& devices() { return *m_devices; }
    // The station's own operations; null when the opener gave others.
    StationOperations* operations() const { return m_operations.get(); }
    QTableView* grid() const { return m_grid; }
    // The opening sequence has run.
    bool opened() const { return m_opened; }

    // The screens the entry list opens over the station: the label-reading summary (shown, hidden)
    // and the reversal dialog. Without them the station shows neither.
    std::function<void(const QList<Row>& etiquetas, int esperadas)> abrirResumoLeitura;
    std::function<void()> fecharResumoLeitura;
    std::function<void()> abrirDialogoEstorno;

    // ---- StationScreen
    void mostrarMensagemPesagem(const QString& texto, int fonte) override;
    void iniciarTimer1() override;
    void mensagemParada() override;
    void esperar(int ms) override;
    void processarMensagens() override;
    void mostrarResumoLeitura(const QList<Row>& etiquetas, int esperadas) override;
    void esconderResumoLeitura() override;
    void desabilitarEstacao() override;
    void informaParada(double idTabelaPcp) override;
    void abrirParada(double idTabelaPcp) override;
    void pesagensMudaram() override;
    QVariant pesquisar(const QString& sql, const Parametros& valores, int coluna, int colunaInicial,
                       int operador) override;
    void mostrarImpressora() override;
    void mostrarDialogoEstorno() override;

protected:
    void FormShow() override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QGridLayout* layout);
    void buildWeights(QGridLayout* layout);
    void buildTares(QGridLayout* layout);
    void buildEntry(QGridLayout* layout);
    void buildGridAndTotals(QGridLayout* layout);
    void buildKeys();
    void connectHandlers();
    void fillGrid();
    void fillNextGridPage();
    void fillTotals();
    void updateDeviceStatus();
    void keepPlacesOfHiddenFields();
    void desabilitaControles();
    bool previewKey(QKeyEvent* event);
    void retranslateUi();

    ListContext& m_list;
    std::unique_ptr<StationOperations> m_operations; // the station's own, unless given others
    LaterParts* m_later;
    control::TF_ControleParadaProducao* m_parada;
    std::unique_ptr<WidgetControlView> m_view;
    std::unique_ptr<StationWeighing> m_weighing;
    std::unique_ptr<StationDevices> m_devices;
    std::unique_ptr<StationCore> m_core;
    QButtonGroup* m_modes = nullptr;
    QTableView* m_grid = nullptr;
    WeighingGridModel* m_model = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_status = nullptr;
    QList<QPushButton*> m_keyButtons;
    bool m_opened = false;
    bool m_closed = false;
    bool m_balancaConectada = false;
    QLabel* m_pesoConfirmado = nullptr;
    QLabel* m_aguardando = nullptr;
};

} // namespace korva::station
