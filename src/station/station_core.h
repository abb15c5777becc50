#pragma once

#include "station/control_view.h"
#include "station/later_parts.h"
#include "station/list_context.h"
#include "station/scale_side.h"
#include "station/station_screen.h"
#include "station/station_state.h"

#include <QList>
#include <QPair>

namespace korva::station {

// The entry modes: the index of the mode choice.
enum EntryMode { ModoBalanca = 0, ModoManual = 1, ModoLeitor = 2, ModoLeitorBalanca = 3 };

// Permissions of the connected user (Q_Funcionario).
struct Funcionario {
    int PERMITE_PESAGEM_DESOSSA_MANUAL = 0;
    int PERMITIR_PESAGEM_DESOSSA_AUT = 0;
    int PESAGEM_DESOSSA_MANUAL = 0;
    int PESAGEM_DESOSSA_LEITOR = 0;
};

// The totals under the weighings grid (Q_Total): registered and remaining per day, order and product.
struct Totals {
    double QTDE_REG_DIA = 0, PESO_REG_DIA = 0, QTDE_REST_DIA = 0, PESO_REST_DIA = 0;
    double QTDE_REG_OP = 0, PESO_REG_OP = 0, QTDE_REST_OP = 0, PESO_REST_OP = 0;
    double QTDE_REG_PRODUTO = 0, PESO_REG_PRODUTO = 0, QTDE_REST_PRODUTO = 0, PESO_REST_PRODUTO = 0;
    QString UNIDADE_REGISTRADA_PRODUTO;
    double RESTANTES = 0;
};

// The weighing station without its widgets: state fields, the list's context, queries and the
// operations every concern of the station calls. Controls are reached through the ControlView
// by their names, devices through the ScaleSide, the operations of later parts through LaterParts.
// Its member functions are defined per concern: station_core.cpp (shared operations),
// station_opening.cpp (creation, opening, closing), entry_modes.cpp (modes, F1, weighing switch),
// function_keys.cpp, tares.cpp, order_selection.cpp, product_search.cpp, lot_selection.cpp,
// raw_material.cpp.
class StationCore {
public:
    StationCore(ListContext& list, ControlView& view, ScaleSide& scales, StationScreen& screen, LaterParts& later);

    StationState& state() { return m_state; }
    const StationState& state() const { return m_state; }
    ListContext& list() { return m_list; }
    ControlView& view() { return m_view; }
    ScaleSide& scales() { return m_scales; }
    StationScreen& screen() { return m_screen; }
    LaterParts& later() { return m_later; }

    // ---- shared operations (station_core.cpp)
    void LimpaDados();
    // LimpaDados without reading the weighings grid again, for a caller that reads it next (or
    // just did) with the totals.
    void LimpaCampos();
    void TocarSom(int Tipo);
    void GravaLog();
    void AtualizaNumeroCarcaca();
    void TestaNumeracaoPecas();
    static bool TestaReal(const QString& Linha);
    QList<Row> LocalizaParametros(const QString& coluna_relacionada, double campo_chave);
    bool verifica_habilitado_ue();
    double ParametroProducao(const QString& coluna);
    QString ProcedenciasPermitidas(double idOrdemProducao);
    QString DesclassificacaoDestino(double idLoteAbate, double idOrdemProducao);
    static QString ExtraiEntreDelimitadores(const QString& inicio, const QString& fim, QString texto);

    // ---- creation, opening, closing (station_opening.cpp)
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    const Row& parametrosProducao() const { return m_parametros; } // Q_Parametros
    const Funcionario& funcionario() const { return m_funcionario; }
    void setFuncionario(const Funcionario& f) { m_funcionario = f; }
    void readFuncionario();
    // The label layouts' graphic packages (Q_Grf), read at opening for the printing dialogs.
    void carregaGraficosEtiquetas();
    const QList<Row>& pacotesGrf() const { return m_pacotesGrf; }
    // The quartering printer's stored port (PORTIMPRESSORA.INI), `atual` when none is stored.
    static QString portaImpressoraQuarteio(const QString& atual);
    const QList<Row>& enderecamentos() const { return m_enderecamento; }
    const QList<Row>& especies() const { return m_especies; }
    const QList<Row>& tipificacoes() const { return m_tipificacoes; }
    const QList<Row>& qualidades() const { return m_qualidades; }
    QString ultimaColunaGrid() const; // the weighings grid's last column title
    // Initial mode from the line's default and the order's slaughter date.
    static int modoInicial(const QVariant& formaEntradaPadrao, const QVariant& dataAbate);

    // ---- entry modes and weighing switch (entry_modes.cpp)
    int modo() const { return m_view.index(QStringLiteral("cxRadioGroup1")); }
    static QChar valorModo(int modo);      // B, M, L, A
    static QString legendaModo(int modo);  // "Balança", ...
    void setModo(int modo);                 // selects the item and runs the switch
    void AtualizaComboBalanca();
    // The configuration error of a mode for the device set; empty when there is none.
    static QString erroConfiguracao(int modo, const devices::TParametrizacaoPeriferico& p,
                                    const QString& nomeTerminal);
    void cxRadioGroup1Click();
    void SpeedButton10Click(); // F1
    void b_LigaOn();
    void b_LigaOff();
    void setLiga(bool on);
    void ChkPesagemManualClick();
    void CheckBox2Click();
    void desligaLeitura(); // weighing switch off, F1 back to "F1-&Abrir" in green
    bool confirmaManualOuPrix() const;

    // ---- function keys (function_keys.cpp); Qt key codes and modifiers
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void b_pararClick();

    // ---- tares (tares.cpp)
    double totalTara() const;
    void mostraTara();
    void mostraLiquido();
    void liquidoComoMenosTara();
    void CarregaTaraFixa();
    void habilitaPaineisTara(const QString& vCodigoProduto);
    void setTaraRecipiente();
    void SugereRecipienteIndustrial();
    const QList<Row>& recipientes() const { return m_recipientes; }
    void aplicaTarasProduto(const Row& produto);
    bool NumEdit1Exit();
    bool edtTaraGancheiraExit();
    void cbGancheiraClick();
    void SpeedButton4Click(bool pelaTecla = true); // F8
    void SpeedButton2Click(bool pelaTecla = true); // F9
    void chkBalancimClick();
    void ConcluiLeituraGancheira();
    void Edit2Exit();
    void nEdtQtdManualExit();
    bool resumoLeituraAberto = false; // the label-reading summary is open

    // ---- order and raw material (order_selection.cpp)
    void abrirOrdens();
    const QList<Row>& ordens() const { return m_ordens; }
    void cmbOrdemProducaoClick(double idOrdemProducao);
    void AtualizaGrids();
    void abrirPesagens();
    const Totals& totais() const { return m_totais; }
    QString unidadeProduto() const { return m_unidadeProduto; } // "KG", or the product's unit on 'I' lists
    const QList<Row>& pesagens() const { return m_pesagens; } // Q_Principal, the pages read so far
    static constexpr int kPesagensPorPagina = 100;
    bool haMaisPesagens() const { return m_maisPesagens; }
    int lerMaisPesagens(); // appends the next page to pesagens(); the number of rows added
    int pesagemAtual = 0; // the weighings grid's current row
    static Totals lerTotais(double idTabelaPcp, const QString& codigoProduto,
                            const QString& codigoProdutoPrincipal, const QString& tipoLinha,
                            const QDate& dataProducao);

    // ---- product search (product_search.cpp)
    using Parametros = StationScreen::Parametros;
    // The product list statement for the installation's configuration; empty when none applies.
    // With FiltroPesquisa the columns of the search dialog (code and description).
    QString sqlBuscaProduto(bool FiltroPesquisa);
    // The values of the statement's parameters, from the entry list's current order.
    Parametros parametrosBuscaProduto(const QString& sql) const;
    void SpeedButton1Click(); // "..." beside the product field
    bool ProdutoPertenceFamilia(const QString& codigo);
    bool ProdutoEhSobra();
    bool ExisteTabelaIniciadaProduto();

    // ---- lot of the weighing (lot_selection.cpp)
    void Edit4Exit();
    // The lot search statement: the company's lots the connected user may use for the selected
    // species and, with yield control, the order's family; and the values of its parameters.
    QString sqlBuscaLote() const;
    Parametros parametrosBuscaLote() const;
    void SpeedButton12Click(); // "..." beside the lot field, F3 in it
    // Q_Lote: the chosen lot (any, when none is) is one the connected user may use for the
    // species and, with yield control, for the order's family.
    bool lotePermitido(const QVariant& especie);
    QVariant especieSelecionada() const; // the species choice's ID_ESPECIE_GADO; null when none
    bool tipoLeitorTeclado() const;      // the reader types its labels (TipoLeitor "L")

    // ---- entry form, hook-rail order, order of a read box, lots of a product (raw_material.cpp)
    // The entry mode, "&Leitor" and automatic weighing by the label and check-weighing flags of
    // the order line of the product field.
    void DefineFormaEntradaProduto();
    // The company's active hook-rail table into id_tabela_pcp_tendal; false (and told) when none.
    bool LocalizaOrdemTendalAtiva();
    // After a raw-material box was read (the label reading calls it with the box's CODIGO_PRODUTO):
    // the one started order of the line and day for that product becomes the station's order;
    // several stop the reading.
    void LocalizaOrdemMateriaPrima(double codigoProdutoCaixa);
    void btnOpClick(); // "OP" beside the label field, F3 in it: the product's pending lots

private:
    void assumeOrdemMateriaPrima(const Row& ordem);
    void recusaVariasOrdensMateriaPrima(const QList<Row>& ordens);
    QVariant valorEmpresa(const QString& coluna);
    QVariant familiaDaOrdem() const; // the entry list's order family; null when it has none
    bool filtraPorFamilia() const;   // yield control on and the order has a family
    void aplicaVersaoEstoque();

    int lerPaginaPesagens();

    ListContext& m_list;
    ControlView& m_view;
    ScaleSide& m_scales;
    StationScreen& m_screen;
    LaterParts& m_later;
    StationState m_state;

    Row m_parametros;
    Funcionario m_funcionario;
    QList<Row> m_enderecamento;
    QList<Row> m_especies;
    QList<Row> m_tipificacoes;
    QList<Row> m_qualidades;
    QList<Row> m_recipientes;
    QList<Row> m_ordens;
    QList<Row> m_pesagens;
    bool m_maisPesagens = false;
    QList<Row> m_pacotesGrf;
    Totals m_totais;
    QString m_unidadeProduto = QStringLiteral("KG");
};

} // namespace korva::station
