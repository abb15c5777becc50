#pragma once

#include "control/production_stop.h"
#include "forms/tf_single_form5.h"

#include <QTimer>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;

namespace korva::control {

// The production stop screen ("Controle Parada Produção"): full screen, shown while the
// workstation is stopped; it lets the operator leave only after choosing a stop category and a
// reason, and then closes the stop. It also watches for idleness: an interval without a key or
// mouse press opens a stop on its own.
class TF_ControleParadaProducao : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ControleParadaProducao(QWidget* parent = nullptr);
    ~TF_ControleParadaProducao() override;

    void gerenciarParada(TPrograma programa, double linhaProducaoDefault);
    void ativaParadaProducao();
    void setIdTabelaPCP(double idTabelaPCP) { vIdTabelaPCP = idTabelaPCP; }
    void atualizaLinhaProducao(double novaLinha);
    // The station reports it is in use (a weighing confirmed without a key or a click, by the
    // scale): the idle interval starts anew, as a key press starts it.
    void registraAtividade()
    {
        if (m_hooked)
            TimerOcioso.start();
    }

    QString nomeTerminal;
    TPrograma programaAtivo = TPrograma::EntradaProducao;
    double vIdLinhaProducaoAtiva = 0;
    double vIdTabelaPCP = 0;
    QDateTime dataInicial;
    qint64 m_serverClockOffsetMs = 0;
    double vUltimaCategoriaParadaSelecionada = 0;
    double vUltimoMotivoParadaSelecioado = 0;

    QTimer TimerOcioso;
    QTimer cronoTimer;
    QLabel* lblTitulo = nullptr;
    QLabel* lblParadoDesde = nullptr;
    QLabel* lblCronometro = nullptr;
    QLabel* lblLinhaProducao = nullptr;
    QLabel* lblEstacaoTrabalho = nullptr;
    QLabel* lblOperador = nullptr;
    QWidget* pnlCategorias = nullptr;
    QWidget* pnlMotivos = nullptr;
    QPushButton* btnLogoff = nullptr;
    QPushButton* btnVoltar = nullptr;

    std::optional<ProductionStop> paradaAtual() const { return m_stop; }

    // Choosing by id, as a click on a panel does.
    void escolheCategoria(double idCategoria);
    void escolheMotivo(double idMotivo);
    void btnVoltarClick();
    // Esc and the base's "&Sair" go the way of "&Voltar".
    void B_SairClick() override;
    void btnLogoffClick();

    // Seams: how the screen is shown modally, and how logoff ends the host application.
    std::function<void(TF_ControleParadaProducao&)> showModal;
    std::function<void()> endHost;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void TimerOciosoTimer();
    void cronoTimerTimer();
    void marcaCategoria(double idCategoria);
    void abreParada(bool avisaSemOrdem);
    void mostraTela();
    void pintaCategorias();
    void pintaMotivos();
    bool fechaParada();
    void installHooks();
    void removeHooks();

    std::optional<ProductionStop> m_stop;
    QList<StopChoice> m_categorias;
    QList<StopChoice> m_motivos;
    bool m_hooked = false;
    bool m_leaving = false;
};

} // namespace korva::control
