/*
 * Brings the weighing station's screen from creation to a state ready for weighing, and shuts its
 * devices when it goes. FormCreate resets a little state; FormShow does the bulk of the work,
 * reading configuration, company parameters, employee permissions and order data, and turning them
 * into control values, visibility and the initial entry mode. Its sequence matters: values loaded
 * early into m_state, m_parametros and m_funcionario decide what later steps show, and
 * aplicaVersaoEstoque runs late so that it can override field settings made before it. Near the
 * end the label layouts and their graphic packages are collected. FormClose and FormDestroy
 * release the reader and the scales.
 */
#include "station/station_core.h"

#include "db/query.h"
#include "platform/formats.h"
#include "services/server_utilities.h"
#include "station/controls.h"
#include "station/query_rows.h"

#include <QSettings>

namespace korva::station {

using db::Query;

namespace {

// The LEFT JOIN keeps the parameters row even when no quartering movement type is set; only
// ESPECIE_RELACIONADA_QUARTEIO is then NULL. clock_timestamp() gives the real time at execution,
// where now() would give the start of the transaction.
const QString kParametrosSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.HORA_INICIO_DIA,
       to_char(clock_timestamp(), 'HH24:MI') AS HORA_ATUAL, P.LIMITE_PESO_MINIMO, P.LIMITE_PESO_MAXIMO,
       P.PECAS_MAXIMA_GANCHEIRA, P.TIPO_MOV_QUARTEIO_ENTRADA, TM.ESPECIE AS ESPECIE_RELACIONADA_QUARTEIO,
       P.UTILIZA_QUEBRA_FRIO_DESOSSA, P.DATA_ABATE_MERCADO_DESTINO, P.EXIGE_PRODUTO_MATERIA_PRIMA_OP
  FROM KORVA_PCP.PARAMETROS P
  LEFT JOIN KORVA_MAT.TIPO_MOVIMENTACAO TM ON TM.TIPO_MOVIMENTO = P.TIPO_MOV_QUARTEIO_ENTRADA
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA)");

// Takes no parameter: the row is chosen by the database session's own user, so permissions follow
// the login of the connection.
const QString kFuncionarioSql = QStringLiteral(R"(SELECT /*PRG #5107*/ F.PERMITE_PESAGEM_DESOSSA_MANUAL,
       F.PERMITIR_PESAGEM_DESOSSA_AUT, F.PESAGEM_DESOSSA_MANUAL, F.PESAGEM_DESOSSA_LEITOR
  FROM KORVA_RH.FUNCIONARIO F
 WHERE F.USERNAME LIKE TRIM(SESSION_USER))");

// EXISTS rather than joins in the outer query, so a species configured in several parameter lots
// is listed once. The family filter applies only when UTILIZA_RENDIMENTO is not 0 and ORIGEM is
// not 'T'. The COALESCE turns a NULL origin into a blank, which then compares as simply different
// from 'T'.
const QString kEspecieSql = QStringLiteral(R"(SELECT /*PRG #5107*/ E.ID_ESPECIE_GADO, E.DESCRICAO
  FROM KORVA_PEC.ESPECIE_GADO E
 WHERE EXISTS (SELECT 1
                 FROM KORVA_PCP.PARAMETRO_LOTE PL
                 JOIN KORVA_PCP.PARAMETRO_LOTE_ESPECIE PLE ON PLE.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
                 JOIN KORVA_PCP.PARAMETRO_LOTE_USUARIO PLU ON PLU.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
                WHERE PL.CODIGO_EMPRESA = :CODIGO_EMPRESA
                  AND PLE.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO
                  AND PLU.USUARIO LIKE :USUARIO
                  AND (CAST(:UTILIZA_RENDIMENTO AS integer) = 0 OR COALESCE(:ORIGEM, ' ') = 'T'
                       OR EXISTS (SELECT 1 FROM KORVA_PCP.FAMILIA_LOTE FL
                                   WHERE FL.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
                                     AND FL.ID_FAMILIA = CAST(:ID_FAMILIA AS numeric))))
 ORDER BY E.ID_ESPECIE_GADO)");

// kGrfSql carries this same number as a literal in its text, so the two must change together;
// otherwise the layouts would be stored under one key and looked up under another.
constexpr qint32 kChaveLayoutsEtiqueta = 33;

const QString kEtiquetasMaterialSql = QStringLiteral(
    "SELECT /*PRG #5107*/ DISTINCT M.ID_LAYOUT_EXP\n"
    "  FROM KORVA_PEC.PESAGEM_DESOSSA PD\n"
    "  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO\n"
    "  JOIN KORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
    " WHERE PD.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO\n"
    "   AND M.ID_LAYOUT_EXP IS NOT NULL");

// Reads the layouts from the IN-list table, so it gives the right packages only after
// carregaGraficosEtiquetas has filled that key. DISTINCT is needed because several layouts may
// share one package.
const QString kGrfSql = QStringLiteral(
    "SELECT /*PRG #5107*/ DISTINCT G.ID_PACOTE_GRF, PG.DESCRICAO\n"
    "  FROM KORVA_VEN.LAYOUT_EXP_GRF G\n"
    "  JOIN KORVA_PCP.PACOTE_GRF PG ON PG.ID_PACOTE_GRF = G.ID_PACOTE_GRF\n"
    " WHERE G.ID_LAYOUT_EXP IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 33)\n"
    " ORDER BY G.ID_PACOTE_GRF");

// MAX without GROUP BY returns exactly one row: the highest layout number when the order's table
// leads to several destinations, NULL when it leads to none. FormShow turns that NULL into 0,
// which carregaGraficosEtiquetas skips.
const QString kLayoutDestinoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ MAX(DA.LAYOUT_ETIQUETA) AS LAYOUT
  FROM KORVA_PCP.ORDEM_PRODUCAO O
  JOIN KORVA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = O.ID_TABELA_PCP
  JOIN KORVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
  JOIN KORVA_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE
 WHERE O.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric))");

// For statements without parameters only, as there is no place to bind one before the fetch.
QList<Row> rowsOf(const QString& sql)
{
    Query query(sql);
    return fetchRows(query);
}

} // namespace

// The order of the tests is the rule: "A" wins over everything, then a slaughter date forces the
// reader whatever else the line prefers. For example "M" with a slaughter date gives ModoLeitor,
// while "M" without one gives ModoManual. The caller still has to check that manual entry is
// permitted.
int StationCore::modoInicial(const QVariant& formaEntradaPadrao, const QVariant& dataAbate)
{
    const QString forma = formaEntradaPadrao.toString().trimmed();
    const bool temAbate = !dataAbate.isNull() && !dataAbate.toString().isEmpty();
    if (forma == u"A")
        return ModoLeitorBalanca;
    if (temAbate || forma == u"L")
        return ModoLeitor;
    if (forma == u"M")
        return ModoManual;
    return ModoBalanca; // null, "B" and any other value
}

QString StationCore::ultimaColunaGrid() const
{
    return m_list.orderText("OPERACAO") == u"R" ? QStringLiteral("Etiqueta Reprocesso")
                                                : QStringLiteral("Etiqueta Rastreabilidade");
}

QVariant StationCore::valorEmpresa(const QString& coluna)
{
    return services::Get_Valor(QStringLiteral("KORVA_PCP.PARAMETROS"), coluna, QStringLiteral("CODIGO_EMPRESA"),
                               QString(), m_list.codigoEmpresa());
}

void StationCore::readFuncionario()
{
    // A NULL column converts to 0, and the callers compare with 1, so a permission that was not
    // filled in counts as denied.
    Query query(kFuncionarioSql);
    const Row row = fetchRow(query);
    m_funcionario.PERMITE_PESAGEM_DESOSSA_MANUAL = row.value(QStringLiteral("PERMITE_PESAGEM_DESOSSA_MANUAL")).toInt();
    m_funcionario.PERMITIR_PESAGEM_DESOSSA_AUT = row.value(QStringLiteral("PERMITIR_PESAGEM_DESOSSA_AUT")).toInt();
    m_funcionario.PESAGEM_DESOSSA_MANUAL = row.value(QStringLiteral("PESAGEM_DESOSSA_MANUAL")).toInt();
    m_funcionario.PESAGEM_DESOSSA_LEITOR = row.value(QStringLiteral("PESAGEM_DESOSSA_LEITOR")).toInt();
}

void StationCore::FormCreate()
{
    platform::Formats::setSeparators(u'.', u',');
    m_state.vUltimoCodigoBarraConfirmado.clear();
    m_state.PastaTemp = services::Get_PastaTemp();
    m_view.setText(ctl::Label8, QStringLiteral("0"));
    m_state.id_tabela_pcp_tendal = 0;
}

void StationCore::FormShow()
{
    StationState& s = m_state;
    s.vTaraCarretilha = 0;
    s.ValidandoPallet = false;
    s.vLendoPallet = false;
    m_view.setVisible(ctl::btnOp, false);

    abrirOrdens();
    const bool porTerminal = m_list.parametro("CONTROLA_PRODUCAO_TERMINAL") != 0;
    m_view.setVisible(ctl::lblTerminal, porTerminal);
    m_view.setVisible(ctl::lblAliasTerminal, porTerminal);
    if (porTerminal)
        m_view.setCaption(ctl::lblAliasTerminal, m_list.aliasTerminal());

    m_view.setVisible(ctl::lblPesoConfirmado, false);
    m_view.setVisible(ctl::Panel_Etiqueta, false);
    s.codigoProdutoOld = 0;

    {
        Query config(QStringLiteral("SELECT /*PRG #5107*/ VERSAO_CONTROLE_ESTOQUE, COALESCE(UTILIZA_RENDIMENTO, 0) AS UTILIZA_RENDIMENTO,\n"
                                    "       IMPRIMIR_ETQ_QUARTEIO, ARQUIVO_BALANCA_DESOSSA FROM KORVA.CONFIG_KORVA"));
        const Row row = fetchRow(config);
        s.versaoControleEstoque = row.value(QStringLiteral("VERSAO_CONTROLE_ESTOQUE")).toInt();
        s.utiliza_rendimento = row.value(QStringLiteral("UTILIZA_RENDIMENTO")).toInt();
        const QVariant etiqueta = row.value(QStringLiteral("IMPRIMIR_ETQ_QUARTEIO"));
        // NULL counts as switched on; only an explicit 0 turns the label process off.
        s.ProcessoEtiqueta = etiqueta.isNull() || etiqueta.toInt() != 0;
        s.arquivo_balanca = row.value(QStringLiteral("ARQUIVO_BALANCA_DESOSSA")).toString();
    }
    s.vTaraBalancim = 0;
    s.v_apuracao_quantidade_expedida = 0;
    s.v_tipo_classificacao = QStringLiteral("CSO");

    s.exigeMateriaPrimaOP = valorEmpresa(QStringLiteral("EXIGE_PRODUTO_MATERIA_PRIMA_OP")).toInt();
    // Unlike the parameter read just above, this one may fail without stopping the opening: an
    // exception derived from std::exception, like an empty value, leaves production control at 0.
    try {
        const QVariant controle = valorEmpresa(QStringLiteral("UTILIZA_CONTROLE_PRODUCAO"));
        s.utiliza_controle_producao = controle.toString().isEmpty() ? QVariant(0) : controle;
    } catch (const std::exception&) {
        s.utiliza_controle_producao = 0;
    }

    // The scales are opened before their names fill the combo and before their protocol is
    // consulted further down for the automatic weighing box. With no scale the index is -1,
    // meaning nothing is selected.
    m_scales.abrir();
    m_view.setItems(ctl::cmbBalanca, m_scales.nomesBalancas());
    m_view.setIndex(ctl::cmbBalanca, m_scales.quantidadeBalancas() > 0 ? 0 : -1);
    AtualizaComboBalanca();

    {
        Query parametros(kParametrosSql);
        parametros.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa());
        m_parametros = fetchRow(parametros);
    }
    {
        Query enderecos(QStringLiteral("SELECT /*PRG #5107*/ ID_ENDERECO_ALMOXARIFADO, DESCRICAO FROM KORVA_MAT.ENDERECO_ALMOXARIFADO\n"
                                       " WHERE CODIGO_ALMOXARIFADO = CAST(:CODIGO_ALMOXARIFADO AS numeric) ORDER BY BUSCA"));
        enderecos.bind(QStringLiteral("CODIGO_ALMOXARIFADO"), m_list.lineValue("CODIGO_ALMOXARIFADO_PRODUCAO"));
        m_enderecamento = fetchRows(enderecos);
        m_view.setItems(ctl::cmbEnderecamento, columnTexts(m_enderecamento, QStringLiteral("DESCRICAO")));
    }
    readFuncionario();

    // Manual entry needs both employee flags at 1. Without them the manual option is disabled, and
    // a line whose default is manual opens in scale mode instead, so the screen never starts in a
    // mode the operator may not choose. The mode's value doubles as the radio group's index, so
    // the two orders must stay aligned.
    int modoAbertura = modoInicial(m_list.lineValue("FORMA_ENTRADA_PADRAO"), m_list.order("DATA_ABATE"));
    const bool manualPermitido = m_funcionario.PERMITE_PESAGEM_DESOSSA_MANUAL == 1
                                 && m_funcionario.PESAGEM_DESOSSA_MANUAL == 1;
    m_view.setEnabled(ctl::cxRadioGroup1Item1, manualPermitido);
    if (!manualPermitido && modoAbertura == ModoManual)
        modoAbertura = ModoBalanca;
    m_view.setIndex(ctl::cxRadioGroup1, modoAbertura);

    // Shown and ticked together when the employee may weigh automatically and the scale's protocol
    // setting is not 1. aplicaVersaoEstoque may untick it again later, and relies on the
    // visibility set here.
    const bool automatica = m_funcionario.PERMITIR_PESAGEM_DESOSSA_AUT == 1
                            && m_scales.parametros().protocoloBalancaPrix != 1;
    m_view.setVisible(ctl::CheckBox1, automatica);
    m_view.setChecked(ctl::CheckBox1, automatica);

    // A company without a configured maximum gets 12 pieces per hook rack; a configured 0 is kept
    // as 0.
    const QVariant maximo = m_parametros.value(QStringLiteral("PECAS_MAXIMA_GANCHEIRA"));
    m_view.set(ctl::SpinGancheira, Prop::Maximum, maximo.isNull() ? 12.0 : maximo.toDouble());
    m_view.setValue(ctl::SpinGancheira, 1);

    const QVariant endereco = m_list.lineValue("ID_ENDERECO_ALMOXARIFADO");
    // Stays at -1, no selection, when the line's address is not among those loaded for its
    // warehouse. The combo's index equals the row's position in m_enderecamento, so both must keep
    // the same order.
    int enderecoIndex = -1;
    for (int i = 0; i < m_enderecamento.size(); ++i)
        if (m_enderecamento[i].value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).toDouble() == endereco.toDouble())
            enderecoIndex = i;
    m_view.setIndex(ctl::cmbEnderecamento, enderecoIndex);
    s.Usuario_conectado = services::Get_Usuario();
    s.AtualizouOrdem = false;
    m_view.setEnabled(ctl::SpeedButton10, false);

    // The 3.3 default is written only while the industrial container panel is hidden; otherwise
    // the field keeps its value. Both tare fields must be settled before the next lines copy them
    // into the state as the product's tares.
    if (!m_view.visible(ctl::pnlRecipienteIndustrial))
        m_view.setValue(ctl::NumEdit1, 3.3);
    m_view.setValue(ctl::edtTaraGancheira, 0);
    s.tara_carretilha_produto = m_view.value(ctl::NumEdit1);
    s.tara_gancheira_produto = m_view.value(ctl::edtTaraGancheira);
    CarregaTaraFixa();
    m_view.setText(ctl::Label8, QStringLiteral("0.0"));
    liquidoComoMenosTara();
    m_view.setEnabled(ctl::B_Confirma, false);

    AtualizaNumeroCarcaca();
    m_view.setValue(ctl::Edit1, s.numero_carcaca);

    SpeedButton4Click(false);

    {
        // Depends on utiliza_rendimento having been read from the configuration above; bound too
        // early, it would wrongly drop or apply the family filter.
        Query especies(kEspecieSql);
        especies.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa())
            .bind(QStringLiteral("USUARIO"), services::Get_Usuario())
            .bind(QStringLiteral("UTILIZA_RENDIMENTO"), s.utiliza_rendimento)
            .bind(QStringLiteral("ORIGEM"), m_list.orderText("ORIGEM"))
            .bind(QStringLiteral("ID_FAMILIA"), m_list.order("ID_FAMILIA"));
        m_especies = fetchRows(especies);
    }
    m_tipificacoes = rowsOf(QStringLiteral("SELECT /*PRG #5107*/ ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, CODIGO\n"
                                           "  FROM KORVA_PEC.TIPIFICACAO_GADO ORDER BY ID_TIPIFICACAO_GADO"));
    m_qualidades = rowsOf(QStringLiteral("SELECT /*PRG #5107*/ ID_QUALIDADE_CARCACA, DESCRICAO\n"
                                         "  FROM KORVA_PEC.QUALIDADE_CARCACA ORDER BY ID_QUALIDADE_CARCACA"));
    m_view.setItems(ctl::cmbEspecie, columnTexts(m_especies, QStringLiteral("DESCRICAO")));
    m_view.setItems(ctl::cmbTipificacao, columnTexts(m_tipificacoes, QStringLiteral("DESCRICAO")));
    m_view.setItems(ctl::cmbQualidade, columnTexts(m_qualidades, QStringLiteral("DESCRICAO")));
    m_view.setIndex(ctl::cmbEspecie, m_especies.isEmpty() ? -1 : 0);
    m_view.setIndex(ctl::cmbTipificacao, m_tipificacoes.isEmpty() ? -1 : 0);
    m_view.setIndex(ctl::cmbQualidade, m_qualidades.isEmpty() ? -1 : 0);

    // The weighings must be loaded first, since the next line enables the button only when there
    // is at least one.
    abrirPesagens();
    m_view.setEnabled(ctl::btnUltima, !m_pesagens.isEmpty());
    for (const QString& choice : {ctl::cmbEspecie, ctl::cmbTipificacao, ctl::cmbQualidade}) {
        m_view.setReadOnly(choice, false);
        m_view.setEnabled(choice, true);
    }

    // Decides where typing starts: the lot field when yield control is in use, the product field
    // otherwise. For stock control version 2, aplicaVersaoEstoque later locks the lot field again.
    const bool rendimento = s.utiliza_rendimento == 1;
    m_view.setEnabled(ctl::Edit4, rendimento);
    m_view.setEnabled(ctl::SpeedButton3, rendimento);
    m_view.setEnabled(ctl::btnLote, rendimento);
    m_view.focus(rendimento ? ctl::Edit4 : ctl::Edit3);
    // An order whose lot number is NULL, 0 or not numeric counts as having no lot, and the lot
    // fields and id_parametro_lote are left as they were.
    if (m_list.order("NUMERO_LOTE").toDouble() != 0) {
        m_view.setText(ctl::Edit4, m_list.orderText("NUMERO_LOTE"));
        m_view.setCaption(ctl::lblDescricaoLote, m_list.orderText("DESCRICAO_LOTE"));
        s.id_parametro_lote = m_list.order("ID_PARAMETRO_LOTE").toDouble();
    }
    s.portaImpressora = portaImpressoraQuarteio(s.portaImpressora);

    s.habilitadoUE = verifica_habilitado_ue();
    AtualizaGrids();
    SpeedButton4Click(false);
    cxRadioGroup1Click();

    // Must come after the lot controls were enabled above: run earlier, its locks for version 2
    // would be undone.
    aplicaVersaoEstoque();

    m_view.setVisible(ctl::pnlMensagem, false);

    m_list.setCurrentOrder(m_list.idOrdemProducao());
    m_view.setCaption(ctl::lblTabelaPcp, m_list.orderText("ID_TABELA_PCP"));
    // If the order is not in m_ordens, the combo's index is not touched.
    for (int i = 0; i < m_ordens.size(); ++i)
        if (m_ordens[i].value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == m_list.idOrdemProducao())
            m_view.setIndex(ctl::cmbOrdemProducao, i);
    s.nomeTerminal = services::Get_NomeEstacao();
    AtualizaGrids();

    const bool retorno = m_list.lineValue("UTILIZA_RETORNO_MATERIA_PRIMA").toInt() == 1;
    m_view.setVisible(ctl::btnRetornarMateriaPrima, retorno);
    m_view.setEnabled(ctl::btnRetornarMateriaPrima, retorno);
    m_view.setVisible(ctl::pnlParar, m_list.parametro("UTILIZA_CONTROLE_PARADAS") == 1);
    m_view.setVisible(ctl::pnlDadosEspecie, m_list.orderText("ORIGEM") != u"I");

    habilitaPaineisTara(m_view.text(ctl::Edit3).trimmed());
    SugereRecipienteIndustrial();
    setTaraRecipiente();

    Query layout(kLayoutDestinoSql);
    layout.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.order("ID_ORDEM_PRODUCAO"));
    // FpLayout has to be set before carregaGraficosEtiquetas, which takes it as the first layout
    // of its list.
    s.FpLayout = layout.scalar().toDouble();
    carregaGraficosEtiquetas();

    cbGancheiraClick();
    m_later.etiquetasPendentes();
}

// The layouts the station's labels may print with (IN-list key 33): the destination's, those of the
// materials already weighed under the order and the line's entry label; and the graphic packages
// those layouts need, for the printing dialogs.
void StationCore::carregaGraficosEtiquetas()
{
    // Clears the key first, since layouts left from an earlier order would otherwise bring their
    // packages into this one's list.
    services::ExcluiClausulaIn(kChaveLayoutsEtiqueta);
    QList<double> layouts{m_state.FpLayout};
    Query materiais(kEtiquetasMaterialSql);
    materiais.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.order("ID_ORDEM_PRODUCAO"));
    while (materiais.next())
        layouts << materiais.value(0).toDouble();
    layouts << m_list.line().value(QStringLiteral("ID_LAYOUT_ETQ_ENTRADA_DESOSSA")).toDouble();
    // Missing layouts arrive as 0 and are skipped. With destination 0, materials 12 and 15 and
    // line layout 12, the values inserted are 12, 15 and 12: repeats are not filtered here.
    for (double layout : std::as_const(layouts))
        if (layout != 0)
            services::InsereClausulaIn(kChaveLayoutsEtiqueta, layout);
    Query pacotes(kGrfSql);
    m_pacotesGrf = fetchRows(pacotes);
}

// The quartering printer's port: the station's own stored choice, kept in the working folder.
QString StationCore::portaImpressoraQuarteio(const QString& atual)
{
    // The name is relative, so the file is looked up in the process's current directory. When the
    // key is absent, the port passed in is returned unchanged.
    QSettings ini(QStringLiteral("PORTIMPRESSORA.INI"), QSettings::IniFormat);
    return ini.value(QStringLiteral("F_PesagemDesossaDetalhe/PORTIMPRESSORA"), atual).toString();
}

void StationCore::aplicaVersaoEstoque()
{
    const bool reclassifica = m_list.parametro("RECLAS_PRODUTOS_ENTR_DESOSSA") == 1;
    // Unlocks the product field and its search button. The automatic box is also unticked,
    // reversing the tick FormShow gave it, but only when it is visible, that is, when automatic
    // weighing was allowed.
    auto produtoEditavel = [this] {
        m_view.setReadOnly(ctl::Edit3, false);
        m_view.setColour(ctl::Edit3, Colour::Window);
        m_view.setEnabled(ctl::SpeedButton1, true);
        if (m_view.visible(ctl::CheckBox1)) {
            m_view.setEnabled(ctl::CheckBox1, true);
            m_view.setChecked(ctl::CheckBox1, false);
        }
    };
    // Version 2 hides the entry modes and locks the lot. The product is locked too, unless the
    // order's operation is "R", its movement form is "S" or reclassification is on. With any other
    // version, only reclassification changes something here.
    if (m_state.versaoControleEstoque == 2) {
        m_view.setVisible(ctl::cxRadioGroup1, false);
        m_view.setReadOnly(ctl::Edit4, true);
        m_view.setColour(ctl::Edit4, Colour::ButtonFace);
        m_view.setEnabled(ctl::SpeedButton3, false);
        if (m_list.orderText("OPERACAO") != u"R" && m_list.orderText("FORMA_MOVIMENTACAO") != u"S" && !reclassifica) {
            m_view.setReadOnly(ctl::Edit3, true);
            m_view.setColour(ctl::Edit3, Colour::ButtonFace);
            m_view.setEnabled(ctl::SpeedButton1, false);
        } else {
            produtoEditavel();
        }
    } else if (reclassifica) {
        produtoEditavel();
    }
}

void StationCore::FormClose()
{
    // Only reader type "S" is closed with the form; the scales stay open until FormDestroy.
    if (m_scales.parametros().TipoLeitor == u"S")
        m_scales.fecharLeitor();
}

void StationCore::FormDestroy()
{
    m_scales.fechar();
}

} // namespace korva::station
