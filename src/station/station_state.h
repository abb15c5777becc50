#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace korva::station {

// What a reversal applies to: a label, or the last weighing.
struct TTipoEstorno {
    enum Tipo { ETIQUETA, ULTIMA_PESAGEM };
    Tipo Estono = ETIQUETA;
};

// The station's record of the last label read.
struct TEtiqueta {
    TTipoEstorno tipoEstorno;
    QString CodigoBarras;
    qint32 flagProdutoComposto = 0;
    double idLoteEntrada = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString tipoMovimento;
    double peso = 0;
    double idParametroLote = 0;
    double quantidade = 0;
    double idLinhaProducao = 0;
    double codigoAlmoxarifado = 0;
    double sequencialProduto = 0;
    qint32 flagDesossa = 0;
    double idQuarteio = 0;
    double idPesagemDesossa = 0;
    QString codigoProduto;
    QString descricaoProduto;
    QString numeroLote;
    QDate dataProducao;
    double pesoBruto = 0;
    double taraTotal = 0;
    bool ConfimadoEstorno = false;
};

// The state fields of the weighing station, in one place. Every concern of the station reads and
// writes them here; the widgets hold only what the operator sees.
struct StationState {
    double numero_carcaca = 1;
    double Peso_Gravar = 0;
    double liquido_gravar = 0;

    // Weight acquisition (reset when weighing is switched on)
    double ligou = 0;
    double nPeso1 = 1;
    double nPeso2 = 2;
    double nPeso3 = 3;
    int contador = 0;
    bool leu_peso1 = false;
    bool xleu_peso1 = false;
    bool leu_peso2 = false;
    bool xleu_peso2 = false;

    // Tares
    double tara_carretilha_produto = 0;
    double tara_gancheira_produto = 0;
    double vTaraCarretilha = 0;
    double vTaraBalancim = 0;
    double vtaraVara = 0;
    double vTaraTotalVara = 0;
    double vTaraTotalRecipiente = 0;
    bool tara_fixa = false;

    double codigoProdutoOld = 0;
    double id_parametro_lote = 0;

    // Taken from a read label
    double id_lote_entrada = 0;
    double id_item_recepcao_produto = 0;
    double id_carcaca_pesagem = 0;
    double id_registro_abate = 0;
    double id_endereco_almoxarifado = 0;
    quint8 banda = 0;
    quint8 tipo_peca = 0;
    double sobraProducao = 0;
    double minimoMesesCronologia = 0;
    double maximoMesesCronologia = 0;

    bool lendo_gancheira = false;
    bool erroEtqGancheira = false;
    bool lendo_pallet = false;
    bool vLendoPallet = false;
    bool vLendoPalletTendal = false;
    bool vLendoPalletAgrupadoPorLote = false;
    bool vPesandoPalletTendal = false;
    bool ValidandoPallet = false;
    bool Nova_Pesagem = false;
    bool cargaRecusada = false; // the confirm refused the load on the scale: a label read arms it again
    bool Pesando = false;
    bool PermiteGravar = false;
    bool verifica_forma_entrada = true;
    bool erroUSB = false;
    bool leitor_usb = false;
    bool LeuEtiquetaRastreabilidade = false;
    bool LeuProdutoCompostoBalanca = false;
    bool v_erro = false;
    bool Cancelou = false;
    bool AtualizouOrdem = false;
    bool alterandoGancheira = false;

    // Weight limits of the product
    double PesoGancheira = 0;
    double PesoMinimo = 0;
    double PesoMedioProduto = 0;
    double PesoMinimoBalanca = 0;
    double campo = 0;

    // Installation and company settings
    int utiliza_rendimento = 0;
    int versaoControleEstoque = 1;
    int exigeMateriaPrimaOP = 0;
    QVariant utiliza_controle_producao = 0;
    bool ProcessoEtiqueta = true;
    bool habilitadoUE = false;
    int v_apuracao_quantidade_expedida = 0;
    QString v_tipo_classificacao = QStringLiteral("CSO");
    QString arquivo_balanca;
    QString Usuario_conectado;
    QString nomeTerminal;
    QString vFormaMovimentacao;

    // Reading and validation texts
    QString CodBarra;
    QString Linha;
    QString portaLeitorAntigo;
    QString TempSQL;
    QString v_tipo_recepcao;
    QString v_mensagens_motivos;
    QString vTipoEtqAgrupadaPorLote;
    QString vUltimoCodigoBarraConfirmado;
    QString Mensagem; // at most 250 characters (setMensagem)

    double FpLayout = 0;
    QString portaImpressora = QStringLiteral("PRN"); // the quartering printer's port, first choice "PRN"
    double id_tabela_pcp_tendal = 0;
    QString PastaTemp;
    TEtiqueta Etiqueta;

    void setMensagem(const QString& text) { Mensagem = text.left(250); }
};

} // namespace korva::station
