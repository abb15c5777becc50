#pragma once

#include "station/list_context.h"

#include <QString>
#include <functional>

namespace korva::db {
class Transaction;
}

namespace korva::station {

class PieceRecording;
class StationCore;
class StationLabels;

// The checks of other concerns a confirm runs (true: accepted). Left empty, a check accepts.
struct ConfirmChecks {
    std::function<bool(const QString& codigoProduto, double idOrdemProducao, double idTabelaPcp)>
        ValidarRecepcaoMateriaPrima;
    std::function<bool(const QString& lado)> ValidarExigenciasDestino;
    std::function<bool()> ValidarDataAbateLote;
    std::function<Row()> verificaDestino; // Q_VerificaDestino of the current order
    // The sets of boxes loaded by pallet feeding.
    std::function<void(const QString& etiqueta, double peso)> ConfirmarPalletTendal;
    std::function<void(const QString& etiqueta, double peso)> ConfirmarAgrupadoPorLote;
    std::function<void()> reabrirLoteEntrada; // the box lookup opened again
};

// How a confirm's error begins when its commit went unanswered; what became of the weighing follows.
inline constexpr auto kQuedaNaGravacao = "A conexão com o banco de dados caiu enquanto a pesagem era gravada. ";

// Confirming a weighing (F5): the checks of the order, label, product, lot, pieces and weight
// limits; the weight split into pieces recorded in one transaction; the station's labels, whose
// bytes reach the printer only once the transaction committed; the reset for the next weighing.
class Confirm {
public:
    Confirm(StationCore& core, PieceRecording& records, StationLabels& labels);

    // `peloLeitorDaBalanca`: pressed by the scale's packet under the request-driven protocol.
    void B_ConfirmaClick(bool peloLeitorDaBalanca = false);

    // The first weighing of a confirm whose commit went unanswered and could not be read back
    // (0: none): a confirm again reads its outcome first.
    double pesagemSemResposta() const { return m_pesagemSemResposta; }
    void esquecePesagemSemResposta() { m_pesagemSemResposta = 0; }

    ConfirmChecks checks;
    std::function<void()> liberarResumoLeitura; // frees the label-reading summary

    // The piece weight: the weight per piece rounded to grams, halves to the even gram.
    static double pesoPeca(double pesoTotal, int pecas);
    // "##,##0.00" with the process separators.
    static QString formataPeso(double valor);
    // The weight-limit refusal text; empty when the weight is within the limits (bounds accepted).
    static QString mensagemLimite(double peso, double minimo, double maximo);

private:
    enum class Fim { Continua, Encerra };
    Fim inicio(bool peloLeitorDaBalanca);
    Fim verificacoes();
    Fim pesoEPecas(int& pecas, double& peso);
    Fim loteELimites(int pecas, double peso, double& idPesagem);
    void gravacao(int pecas, double peso, double idPesagem);
    void commitDaPesagem(db::Transaction& transacao, double idPesagem);
    void passosFinais();

    void recusa(const QString& texto, int fonte, bool marcaGancheira = true);
    void regraErroLeitor();
    void mensagemPesagem(const QString& texto, int fonte, bool marcaGancheira);
    QString textoMensagem(double idPesagem, double peso) const;
    void semGravacao();
    void limpaEntradaLeitura();
    void esperaPrix();
    void reiniciaPosPesagem();
    int pecasInformadas() const;
    bool pecasEsgotadas(int pecas) const;
    bool lotePermitido();
    bool modoLeitor() const;
    bool leitorTeclado() const;
    bool protocoloPrix() const;
    double proximoIdPesagem() const;

    StationCore& m_core;
    PieceRecording& m_records;
    StationLabels& m_labels;
    double m_pesoMaximo = 0;
    double m_sequencialProduto = 0;
    double m_pesagemSemResposta = 0;
};

} // namespace korva::station
