#pragma once

#include "labels/t_etiqueta.h"
#include "station/list_context.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace korva::returns {

using station::Row;

// What the return screen asks the label generator to print for a new box.
using ReturnLabelRequest = labels::TEtiqueta;

// A typed label shorter than 16 characters brought to 16, unless it is "PA" or the barcode layout
// of its length has exactly as many digits: "R" and zeros before a text that begins with neither
// "R" nor "A"; that letter, zeros and the rest of the text for one that does. `digitosLayout` is
// the layout's QTD_DIGITOS for the text's length, when there is one.
QString completaEtiquetaDigitada(const QString& texto, std::optional<int> digitosLayout);

// QTD_DIGITOS of the box-number item of the barcode layout whose key length is `comprimento`.
std::optional<int> digitosDoLayout(int comprimento);

// The raw-material return weighing without a screen: the label read against the boxes the
// current order consumed, the scale readings, the checks and the recording of a return. It reads
// the entry list's current line and order throughout; every statement runs on "Data_Base".
// Messages reach the operator through the operator-interaction service.
class ReturnWeighing {
public:
    explicit ReturnWeighing(station::ListContext& list);

    // Q_PesagemRetorno: the returns of the current order, newest first.
    QList<Row> retornos() const;
    // Q_DadosEtiqueta's row for a box number under the current order; empty when none.
    Row consultaEtiqueta(const QString& numeroCaixa) const;
    // The production table has a running period of production control.
    static bool tabelaAtiva(double idTabelaPcp);
    // The weight already returned from a read box.
    static double pesoRetornado(double idLoteEntrada);

    // F1: opens weighing for the list's current product, or closes it.
    void abrePesagem();
    void fechaPesagem();
    bool pesagemAberta() const { return m_aberta; }

    // Exit of the product edit: the product among the weighings of the current production table;
    // the list moves to that weighing's order. False (with a warning) when not found.
    bool escolheProduto(const QString& codigoProduto);
    QString codigoProduto() const { return m_codigoProduto; }
    QString descricaoProduto() const { return m_descricaoProduto; }

    // F3 in the product edit: the products weighed under the current production table, through
    // `pesquisar`; the chosen one goes through the product choice. False when none was chosen.
    bool pesquisaProduto();
    // F3 in the label edit: the boxes the current order consumed of the chosen product, with what
    // was returned of each; the chosen box number, or empty (a warning without a product).
    QString pesquisaEtiqueta();
    // The search dialog: statement, its bound values, result column, initial column, operator.
    using Parametros = QList<QPair<QString, QVariant>>;
    std::function<QVariant(const QString&, const Parametros&, int, int, int)> pesquisar;

    // Exit of the label edit: the label (typed ones completed when `manual`) looked up for the
    // current order; returns the text as completed. `Pesando` follows the lookup.
    QString leEtiqueta(const QString& texto, bool manual);
    const Row& etiqueta() const { return m_etiqueta; }

    // One parsed scale reading. True when the reading asks for an automatic confirmation.
    bool processaLeitura(double bruto, bool estavel);

    // F5. `daBalanca`: the confirmation comes with a scale packet (capture protocol).
    void confirma(bool daBalanca = false);
    // The second copy of a returned box's label (a row of `retornos()`), for the reason and lot
    // entry the second-copy dialog gave.
    ReturnLabelRequest pedidoSegundaVia(const Row& retorno, const QVariant& idMotivo, const QVariant& idLoteEntrada) const;

    // After-weighing reset.
    void resetAposPesagem();

    // Screen state.
    bool Pesando = false;
    bool Nova_Pesagem = false;
    double PesoMinimoNovaPesagem = 0;
    bool erro = false;
    bool erro_codigo_barras = false;
    bool Estorno = false;
    bool prix = false;              // the scale speaks the capture protocol
    bool pesagemAutomatica = false; // chkPesagemAutomatica
    bool confirmaHabilitado = false; // btnConfirma
    bool lampada = false;           // LedConfirma
    double tara = 0;                // edtTara
    double valor_tara = 0;
    double pecas = 1;               // edtPecas
    double pesoBruto = 0;
    double pesoLiquido = 0;
    QString etiquetaDigitada;       // edtManualID
    QString CodBarra;
    QString lblMensagem;
    QString portaImpressora;

    // Where the new box's label goes; the screen hands it to the label generator.
    std::function<void(const ReturnLabelRequest&)> gerarEtiqueta;
    // Sends the capture protocol's read command to the scale.
    std::function<void()> solicitarPeso;
    // Runs after each recorded return (sound, grid).
    std::function<void()> retornoGravado;

    station::ListContext& list() const { return m_list; }

private:
    void estadoConfirma();
    bool validaConfirmacao();
    void gravaRetorno();
    ReturnLabelRequest pedidoEtiqueta(const QString& numeroCaixa) const;
    static bool imprimeEtiquetaProducao(const QString& codigoProduto);
    // The label's row in the label outbox (in the caller's transaction); 0 when nothing prints.
    double naFila(const ReturnLabelRequest& request, double idRetorno) const;

    station::ListContext& m_list;
    bool m_aberta = false;
    QString m_codigoProduto;
    QString m_descricaoProduto;
    Row m_etiqueta;
};

} // namespace korva::returns
