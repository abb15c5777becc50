#pragma once

#include "station/label_text.h"
#include "station/list_context.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

namespace korva::station {

class StationCore;

// The checks of a read carcass piece or box against the selected order: the traceability label,
// the requirements of the destination markets of the order's sales orders, the permitted
// origins, the order chosen from the carcass, the receipt of the raw material, the slaughter
// date, and the product field's exit. It also holds the box the label reading looked up
// (Q_LoteEntrada), so the confirm checks the same box the reading accepted.
//
// Refusals are shown through the operator-interaction service and set the core's state
// (v_erro, erroUSB, erroEtqGancheira) the way the label reading refuses.
// Defined in destination_checks.cpp (box, destination, receipt, slaughter date, origins, order
// from the carcass, refusals), traceability_label.cpp and product_exit.cpp (Edit3Exit).
class DestinationChecks {
public:
    explicit DestinationChecks(StationCore& core);

    // ---- the box read (Q_LoteEntrada): the newest free lot entry of the company with that box
    // number; empty when none. The number is bound, whatever it holds.
    const Row& abrirLoteEntrada(const QString& numeroCaixa);
    const Row& reabrirLoteEntrada(); // with the number of the last opening
    void fecharLoteEntrada();
    const Row& loteEntrada() const { return m_loteEntrada; }
    bool caixaEncontrada() const { return !m_loteEntrada.isEmpty(); }
    void esquecerLoteEntrada(); // no box read: the lookup empty, and not opened again at the confirm
    const QString& numeroCaixaConsultado() const { return m_numeroCaixa; }

    // ---- destination of an order (Q_VerificaDestino): one row aggregated over the markets of the
    // order's sales orders. Columns DATA_ABATE, PH, TEMPO_MATURACAO, CLASSIFICADO_ABATE,
    // IMPRIME_ETIQUETA, EXIGENCIA_CRONOLOGIA, ATIVO, DATA_ABATE_OP, LAYOUT, QTDE_TEMPO_MATURACAO,
    // MODELO_RASTREABILIDADE, MES_MININO_CRONOLOGIA, MES_MAXIMO_CRONOLOGIA, MINIMO_PH, MAXIMO_PH,
    // MINIMO_PH_MATURADO, MAXIMO_PH_MATURADO, ORDEM_EXPORTACAO.
    Row Q_VerificaDestino(double idOrdemProducao) const;
    // The destination of the station's current order (the confirm reads IMPRIME_ETIQUETA and LAYOUT),
    // read once while the order stays the station's: again when the station opens or changes order.
    Row destinoOrdemAtual() const;
    bool imprimeEtiquetaDestino() const;  // IMPRIME_ETIQUETA = 1 for the current order
    double layoutDestino() const;         // LAYOUT of the current order, 0 when none

    // ---- checks; the return value says what the name says:
    // true = accepted.
    bool ValidarRecepcaoMateriaPrima(const QString& codigo_produto, double id_ordem_producao, double id_tabela_pcp);
    bool ValidarExigenciasDestino(const QString& lado);
    bool ValidarDataAbateLote();
    // true = refused.
    bool ValidarProcedencia();

    // The slaughter date of a carcass or box must equal the order's: false only when the station
    // parameter ties the comparison to a destination market that does not ask for it.
    bool regraDataAbateAplica();

    // The order whose slaughter lot is the carcass's, for the product and the list's date.
    void SelecionarOrdemPorCarcaca(double sequencial_produto, double id_registro_abate);

    // The traceability label in CodBarra (R + slaughter record + side + piece type).
    void LerEtiquetaRastreabilidade();
    // The slaughter record (Q_RegistroAbate) of a carcass weighing, else of the box's quartering,
    // with the carcass origin for the side letter ("A", "B"); empty when none.
    Row registroAbateDaCaixa(double idCarcacaPesagem, const QVariant& idLoteEntrada, const QString& lado = {}) const
    {
        return registroAbate(idCarcacaPesagem, idLoteEntrada, lado);
    }
    // Boxes of the quartering of a carcass piece (and of the label's own box number).
    QList<Row> Q_RegistroQuarteio(double idRegistroAbate, int tipoPeca, int banda, const QString& numeroCaixa) const;

    // The product field's exit: the product against the order, its tares and limits.
    // `comSender` is true when it runs as the field's own exit (or with the field as sender).
    void Edit3Exit(bool comSender = false);

    // The label reading's single-box processing, run by the quartering label on the quartering
    // box's number; left unset until the label reading attaches.
    std::function<void()> lerEtiquetaCaixa;

    // The decoded parts of a traceability label (label_text.h).
    using Rastreabilidade = label_text::Rastreabilidade;
    static Rastreabilidade decodificaRastreabilidade(const QString& etiqueta)
    {
        return label_text::decodificaRastreabilidade(etiqueta);
    }

    // The reader-error rule: a typed label from a keyboard-type reader in a reader mode is offered again.
    void regraErroLeitor();
    // The typed-label entry reset of a refusal: Edit6 enabled, cleared, CodBarra cleared, focused.
    void reiniciaEntradaDigitada();
    // The refusal kinds of the label reading: the standard one (sound, message in the message
    // window or, with `painel`, the OK-only panel, reader-error rule, hook rack marked, typed
    // entry reset, v_erro) and the clearing one (message, label and station data cleared, v_erro).
    void recusaPadrao(const QString& mensagem, int fonte, bool som = true, bool painel = false,
                      bool marcaGancheira = true);
    void recusaLimpando(const QString& mensagem, int fonte);

    // The inspection stamp of the read box against the order's raw-material lot; true (and
    // told, erroUSB and v_erro set) when they differ.
    bool sifDivergente();
    // The species, typification and quality choices set from a slaughter record and locked.
    void mostraCarcaca(const Row& registro);

    // The labels read for the pieces of one hook (the label-reading summary's list).
    QList<Row> etiquetasGancho;

private:
    Row ordemAtual() const; // the station's current order row (Q_OrdemProducao)
    QString tipoRecepcao(double idLoteEntrada) const;
    Row registroAbate(double idCarcacaPesagem, const QVariant& idLoteEntrada, const QString& lado) const;
    bool recusaDestino(const QString& mensagem, int fonte, bool som, bool painel = false);
    bool validaProcedenciaDestino(const Row& registro, const QString& lado);
    bool validaDataAbateDestino(const Row& destino, const Row& registro);
    bool validaPhMaturacao(const Row& destino);
    bool validaDesclassificacao(const QString& lado);
    bool validaCronologia(const Row& destino);
    bool etiquetaJaLida(const Rastreabilidade& r);
    void lerQuarteio(const Rastreabilidade& r);
    QList<Row> produtosDaOrdem();
    void aceitaProduto(const Row& produto);
    void ultimoPassoEdit3();

    StationCore& m_core;
    Row m_loteEntrada;
    QString m_numeroCaixa;
    mutable std::optional<std::pair<double, Row>> m_destinoLido; // the order and its destination
};

} // namespace korva::station
