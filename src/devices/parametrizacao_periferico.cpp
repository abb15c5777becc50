/*
 * Loads the scale and reader settings of one station from the database into a
 * TParametrizacaoPeriferico. CarregarParametrizacaoPeriferico resets the result, runs the
 * statement that instrucao builds, and hands the first row to parametrizacaoDaLinha, which reads
 * it by column name through Linha. A station row may have several item rows, and an item may point
 * to a scale model; selectList decides which of the three supplies each column. The column names
 * in the lists and those read in parametrizacaoDaLinha must agree, since the select list is the
 * only source of the record.
 */
#include "devices/parametrizacao_periferico.h"

#include "db/query.h"

namespace korva::devices {
namespace {

// Item over station: the item's value when it has one.
constexpr const char* kItemSobreEstacao[] = {
    "ARMAZENA_BUFFER", "PORTA", "SLEEP", "CARACTER_ESTAB", "CARACTER_ZERADA", "MASCARA_STRING_PESO",
    "UTILIZA_ESTABILIZACAO_BALANCA", "TAMANHO_STRING", "NUMERO_DECIMAIS", "INICIO_STRING",
    "FIM_STRING", "POSICOES_PESO", "POSICOES_ESTAB", "QUANTIDADE_VERIFICACAO_PESO",
    "VARIACAO_VERIFICACAO_PESO", "BITS_SEGUNDOS", "BITS_DADOS", "BITS_PARADA", "PARIDADE",
    "CONTROLE_FLUXO", "INTERVALO_PESO"};

// Item over model.
constexpr const char* kItemSobreModelo[] = {"FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM",
                                            "TAMANHO_SEQ_PESAGEM"};

// Taken from the station row alone, so these reader, printer and classification settings are the
// same whichever item is selected.
constexpr const char* kEstacao[] = {
    "ID_PARAMETRO_BALANCA", "UTILIZA_ESTABILIZACAO_BALANCAO", "PORTA_LEITOR", "TIPO_LEITOR",
    "STRING_INICIO_LEITOR", "STRING_FIM_LEITOR", "BITS_SEGUNDOS_LEITOR", "BITS_DADOS_LEITOR",
    "BITS_PARADA_LEITOR", "PARIDADE_LEITOR", "CONTROLE_FLUXO_LEITOR",
    "ENVIAR_FEEDBACK_LEITOR_SERIAL", "ATIVA_LEITOR_2", "PORTA_LEITOR_2", "TIPO_LEITOR_2",
    "STRING_INICIO_LEITOR_2", "STRING_FIM_LEITOR_2", "BITS_SEGUNDOS_LEITOR_2",
    "BITS_DADOS_LEITOR_2", "BITS_PARADA_LEITOR_2", "PARIDADE_LEITOR_2", "CONTROLE_FLUXO_LEITOR_2",
    "ENV_FEEDBACK_LEITOR_SERIAL_2", "PORTA_LEITOR_PH", "TIPO_LEITOR_PH", "BITS_SEGUNDOS_LEITOR_PH",
    "BITS_DADOS_LEITOR_PH", "BITS_PARADA_LEITOR_PH", "PARIDADE_LEITOR_PH",
    "CONTROLE_FLUXO_LEITOR_PH", "UTILIZA_LEITOR_PH", "STRING_INICIO_LEITOR_PH",
    "STRING_FIM_LEITOR_PH", "TAMANHO_MEDICAO_PH", "POSICAO_INICIO_MEDICAO_PH",
    "NUMERO_DECIMAIS_MEDICAO_PH", "USA_SPOOL_IMPRESSAO_ETIQUETA", "TERMINAL_SEM_PORTA_SERIAL",
    "UTILIZA_RFID", "EQUIP_CLAS_CONFIRMACAO_AUTO", "EQUIP_CLAS_CARC_INI_STR",
    "EQUIP_CLAS_CARC_FIM_STR", "EQUIP_CLAS_PORTA", "EQUIP_CLAS_BITS_SEGUNDOS",
    "EQUIP_CLAS_BITS_DADOS", "EQUIP_CLAS_BITS_PARADA", "EQUIP_CLAS_PARIDADE",
    "EQUIP_CLAS_CONTROLE_FLUXO", "EQUIP_CLAS_INICIO_TOUCINHO", "EQUIP_CLAS_TAMANHO_TOUCINHO",
    "EQUIP_CLAS_INICIO_LOMBO", "EQUIP_CLAS_TAMANHO_LOMBO", "EQUIP_CLAS_INICIO_PCM",
    "EQUIP_CLAS_TAMANHO_PCM", "TROCAR_PROD_BALANCA_ZERADA", "PORTA_IMPRESSORA_1",
    "PORTA_IMPRESSORA_2", "TERMINAL_DIF"};

// Taken from the item row alone. A station without items still yields a row through the left
// joins, with these columns NULL, which Linha turns into 0 or empty text.
constexpr const char* kItem[] = {"ID_PARAMETRO_BALANCA_ITEM", "COMANDO_LEITURA_BALANCA",
                                 "PROTOCOLO_CAPTURA_PESO", "COMUNICACAO", "IP", "IP_PORTA",
                                 "DETECTAR_PORTA_SERIAL"};

// Builds the column list with one alias per setting, so the reading code need not know which table
// a value came from. PORTA, for instance, becomes COALESCE(PBI.PORTA, P.PORTA) AS PORTA. COALESCE
// passes over NULL only: an item value of 0 still wins over the station's value.
QString selectList()
{
    QStringList colunas;
    for (const char* c : kItemSobreEstacao)
        colunas << QStringLiteral("COALESCE(PBI.%1, P.%1) AS %1").arg(QLatin1String(c));
    for (const char* c : kItemSobreModelo)
        colunas << QStringLiteral("COALESCE(PBI.%1, B.%1) AS %1").arg(QLatin1String(c));
    for (const char* c : kEstacao)
        colunas << QStringLiteral("P.%1").arg(QLatin1String(c));
    for (const char* c : kItem)
        colunas << QStringLiteral("PBI.%1").arg(QLatin1String(c));
    // These three have their own fallbacks: the model name falls back to the text kept on the
    // station, the routine to 'G' when no model is joined or its routine is NULL, and the buffer
    // size to 0 without looking at the station.
    colunas << QStringLiteral("COALESCE(B.NOME_MODELO_BALANCA, P.BALANCA) AS NOME_MODELO_BALANCA")
            << QStringLiteral("COALESCE(B.ROTINA, 'G') AS ROTINA")
            << QStringLiteral("COALESCE(PBI.TAMANHO_BUFFER, 0) AS TAMANHO_BUFFER");
    return colunas.join(QStringLiteral(",\n       "));
}

// Builds the statement for either a chosen item or the station's default one. The station name is
// compared in upper case on both sides, so its case does not matter, while the company code must
// match exactly. Both variants contain the same three placeholders, because the caller binds all
// three every time.
QString instrucao(bool itemEscolhido)
{
    QString sql = QStringLiteral("/*ROTINASBALANCA*/\n"
                                 "SELECT ")
                  + selectList()
                  + QStringLiteral("\n  FROM KORVA_PCP.PARAMETRO_BALANCA P\n"
                                   "  LEFT JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI\n"
                                   "    ON P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA\n"
                                   "  LEFT JOIN KORVA_PCP.BALANCA B ON PBI.ID_BALANCA = B.ID_BALANCA\n"
                                   " WHERE UPPER(P.ESTACAO) = UPPER(:NOME_ESTACAO)\n"
                                   "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n");
    // Filtering on the item's key also discards the row of a station without items, so an unknown
    // item gives no row. The other branch accepts PADRAO of 1 or NULL, and NULL covers a station
    // that has no item at all. Its last condition is true for any value and is there to keep
    // :ITEM_BALANCA in the text; the cast gives the parameter a type.
    if (itemEscolhido)
        sql += QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA\n");
    else
        sql += QStringLiteral("   AND COALESCE(PBI.PADRAO, 1) = 1\n"
                              "   AND (CAST(:ITEM_BALANCA AS integer) IS NULL OR 1 = 1)\n");
    return sql;
}

// Typed access to one record by column name. NULL columns come out as 0, 0.0, false or empty text,
// so a setting that was never filled in cannot be told from one stored as zero.
class Linha {
public:
    explicit Linha(const QSqlRecord& record) : m_record(record) {}

    // QSqlRecord ignores case when it looks a name up, so the upper-case names here also match a
    // server that returns them in lower case.
    QVariant valor(const char* coluna) const { return m_record.value(QLatin1String(coluna)); }
    QString texto(const char* coluna) const { return valor(coluna).toString(); }
    QString maiusculo(const char* coluna) const { return texto(coluna).toUpper(); }
    QString primeiro(const char* coluna) const { return texto(coluna).left(1); }
    int inteiro(const char* coluna) const { return valor(coluna).toInt(); }
    qint16 curto(const char* coluna) const { return qint16(valor(coluna).toInt()); }
    double real(const char* coluna) const { return valor(coluna).toDouble(); }
    // True for exactly 1: NULL, 0 and other numbers such as 2 all count as off.
    bool um(const char* coluna) const { return inteiro(coluna) == 1; }
    TParidadePeriferico paridade(const char* coluna) const { return paridadeDeTexto(texto(coluna)); }
    TControleFluxo fluxo(const char* coluna) const { return controleFluxoDeTexto(texto(coluna)); }
    // Keys stay variants rather than int. NULL becomes 0, and any other value is passed on as a
    // double, which holds whole numbers exactly up to 2^53.
    QVariant chave(const char* coluna) const
    {
        const QVariant v = valor(coluna);
        return v.isNull() ? QVariant(0) : QVariant(v.toDouble());
    }

private:
    // A reference, not a copy: the record must outlive this object, which holds in
    // parametrizacaoDaLinha because both end with the call.
    const QSqlRecord& m_record;
};

} // namespace

// Matches the Portuguese words without regard to case. Text that matches none of the four,
// including the empty text of a NULL column, gives ppEspaco and not ppNenhum.
TParidadePeriferico paridadeDeTexto(const QString& texto)
{
    const QString t = texto.toUpper();
    if (t == QStringLiteral("NENHUM"))
        return ppNenhum;
    if (t == QStringLiteral("PAR"))
        return ppPar;
    // The accent counts: "Ímpar" matches after toUpper, while "Impar" falls through to ppEspaco.
    if (t == QStringLiteral("ÍMPAR"))
        return ppImpar;
    if (t == QStringLiteral("MARCA"))
        return ppMarca;
    return ppEspaco;
}

// Unlike the parity above, unknown or empty text here means none: cfNenhum.
TControleFluxo controleFluxoDeTexto(const QString& texto)
{
    const QString t = texto.toUpper();
    if (t == QStringLiteral("HARDWARE"))
        return cfHardware;
    if (t == QStringLiteral("SOFTWARE"))
        return cfSoftware;
    return cfNenhum;
}

// Copies one row into a fresh structure. It does not validate: a number that cannot be converted
// becomes 0, and positions and sizes are passed on as stored. Adding a setting takes a line here
// and its column in one of the lists above.
TParametrizacaoPeriferico parametrizacaoDaLinha(const QSqlRecord& record)
{
    const Linha l(record);
    TParametrizacaoPeriferico p;
    // Marks the structure as filled from a row; the loader does not set it when the query finds
    // nothing.
    p.Parametrizado = true;
    p.ArmazenaBuffer = l.um("ARMAZENA_BUFFER");
    // Model, routine and port names are put in upper case here, so code comparing them can rely on
    // one spelling. Reader types and delimiter strings keep their case.
    p.Balanca = l.maiusculo("NOME_MODELO_BALANCA");
    p.TipoRotinaBalanca = l.maiusculo("ROTINA");
    p.PortaComunicacao = l.maiusculo("PORTA");
    p.TempoEspera = l.inteiro("SLEEP");
    // Only the first character is kept, so "ES" becomes "E"; an empty column leaves an empty
    // string.
    p.CaracterEstab = l.primeiro("CARACTER_ESTAB");
    p.CaracterOsc = l.primeiro("CARACTER_ZERADA");
    p.MascaraStringPeso = l.texto("MASCARA_STRING_PESO");
    p.UtilizaEstabilizacaoBalanca = l.inteiro("UTILIZA_ESTABILIZACAO_BALANCA");
    p.UtilizaEstabilizacaoBalancao = l.inteiro("UTILIZA_ESTABILIZACAO_BALANCAO");
    p.TamanhoBuffer = l.inteiro("TAMANHO_BUFFER");
    p.TamanhoString = l.inteiro("TAMANHO_STRING");
    p.NumeroDecimais = l.inteiro("NUMERO_DECIMAIS");
    p.CaracterInicio = l.inteiro("INICIO_STRING");
    p.CaracterFim = l.inteiro("FIM_STRING");
    p.PosicoesInicioPeso = l.inteiro("POSICOES_PESO");
    p.PosicoesInicioEstab = l.inteiro("POSICOES_ESTAB");
    p.QuantidadeVerificacaoPeso = l.inteiro("QUANTIDADE_VERIFICACAO_PESO");
    p.VariacaoVerificacaoPeso = l.inteiro("VARIACAO_VERIFICACAO_PESO");
    p.BitsSegundos = l.inteiro("BITS_SEGUNDOS");
    p.BitsDados = l.inteiro("BITS_DADOS");
    // Read as a real number so that 1.5 stop bits keeps its fraction.
    p.BitsParada = l.real("BITS_PARADA");
    p.Paridade = l.paridade("PARIDADE");
    p.ControleFluxo = l.fluxo("CONTROLE_FLUXO");
    p.IntervaloPeso = l.inteiro("INTERVALO_PESO");
    p.PortaComunicacaoLeitor = l.maiusculo("PORTA_LEITOR");
    p.TipoLeitor = l.texto("TIPO_LEITOR");
    p.StringInicioLeitor = l.texto("STRING_INICIO_LEITOR");
    p.StringFimLeitor = l.texto("STRING_FIM_LEITOR");
    p.BitsSegundosLeitor = l.inteiro("BITS_SEGUNDOS_LEITOR");
    p.BitsDadosLeitor = l.inteiro("BITS_DADOS_LEITOR");
    p.BitsParadaLeitor = l.real("BITS_PARADA_LEITOR");
    p.ParidadeLeitor = l.paridade("PARIDADE_LEITOR");
    p.ControleFluxoLeitor = l.fluxo("CONTROLE_FLUXO_LEITOR");
    p.EnviarFeedBackLeitorSerial = l.inteiro("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    p.FormaEnvioPeso = l.inteiro("FORMA_ENVIO_PESO");
    p.PosicaoInicioIndicadorPesagem = l.inteiro("POSICAO_INICIO_SEQ_PESAGEM");
    p.TamanhoIndicadorPesagem = l.inteiro("TAMANHO_SEQ_PESAGEM");
    p.AtivaLeitor2 = l.inteiro("ATIVA_LEITOR_2");
    p.PortaComunicacaoLeitor2 = l.maiusculo("PORTA_LEITOR_2");
    p.TipoLeitor2 = l.texto("TIPO_LEITOR_2");
    p.StringInicioLeitor2 = l.texto("STRING_INICIO_LEITOR_2");
    p.StringFimLeitor2 = l.texto("STRING_FIM_LEITOR_2");
    p.BitsSegundosLeitor2 = l.inteiro("BITS_SEGUNDOS_LEITOR_2");
    p.BitsDadosLeitor2 = l.inteiro("BITS_DADOS_LEITOR_2");
    p.BitsParadaLeitor2 = l.real("BITS_PARADA_LEITOR_2");
    p.ParidadeLeitor2 = l.paridade("PARIDADE_LEITOR_2");
    p.ControleFluxoLeitor2 = l.fluxo("CONTROLE_FLUXO_LEITOR_2");
    p.EnviarFeedBackLeitorSerial2 = l.inteiro("ENV_FEEDBACK_LEITOR_SERIAL_2");
    p.PortaComunicacaoLeitorPH = l.maiusculo("PORTA_LEITOR_PH");
    p.TipoLeitorPH = l.texto("TIPO_LEITOR_PH");
    p.BitsSegundosLeitorPH = l.inteiro("BITS_SEGUNDOS_LEITOR_PH");
    p.BitsDadosLeitorPH = l.inteiro("BITS_DADOS_LEITOR_PH");
    p.BitsParadaLeitorPH = l.real("BITS_PARADA_LEITOR_PH");
    p.ParidadeLeitorPH = l.paridade("PARIDADE_LEITOR_PH");
    p.ControleFluxoLeitorPH = l.fluxo("CONTROLE_FLUXO_LEITOR_PH");
    p.TerminalPossuiLeitorPH = l.inteiro("UTILIZA_LEITOR_PH");
    p.StringInicioLeitorPH = l.texto("STRING_INICIO_LEITOR_PH");
    p.StringFimLeitorPH = l.texto("STRING_FIM_LEITOR_PH");
    p.TamanhoMedicaoPH = l.inteiro("TAMANHO_MEDICAO_PH");
    p.PosicaoInicioMedicaoPH = l.inteiro("POSICAO_INICIO_MEDICAO_PH");
    p.NumeroDecimaisMedicaoPH = l.inteiro("NUMERO_DECIMAIS_MEDICAO_PH");
    p.UsaSpoolImpressaoEtiqueta = l.um("USA_SPOOL_IMPRESSAO_ETIQUETA");
    p.TerminalSemPortaSerial = l.inteiro("TERMINAL_SEM_PORTA_SERIAL");
    p.utilizaRFID = l.inteiro("UTILIZA_RFID");
    p.EquipClasConfirmacaoAuto = l.um("EQUIP_CLAS_CONFIRMACAO_AUTO");
    p.EquipClasCarcIniStr = l.texto("EQUIP_CLAS_CARC_INI_STR");
    p.EquipClasCarcFimStr = l.texto("EQUIP_CLAS_CARC_FIM_STR");
    p.EquipClasPortaComunicacao = l.maiusculo("EQUIP_CLAS_PORTA");
    p.EquipClasBitsSegundos = l.inteiro("EQUIP_CLAS_BITS_SEGUNDOS");
    p.EquipClasBitsDados = l.inteiro("EQUIP_CLAS_BITS_DADOS");
    p.EquipClasBitsParada = l.inteiro("EQUIP_CLAS_BITS_PARADA");
    p.EquipClasParidade = l.paridade("EQUIP_CLAS_PARIDADE");
    p.EquipClasControleFluxo = l.fluxo("EQUIP_CLAS_CONTROLE_FLUXO");
    p.PosicaoInicialToucinho = l.curto("EQUIP_CLAS_INICIO_TOUCINHO");
    p.TamanhoToucinho = l.curto("EQUIP_CLAS_TAMANHO_TOUCINHO");
    p.PosicaoInicialLombo = l.curto("EQUIP_CLAS_INICIO_LOMBO");
    p.TamanhoLombo = l.curto("EQUIP_CLAS_TAMANHO_LOMBO");
    p.PosicaoCarneMagra = l.curto("EQUIP_CLAS_INICIO_PCM");
    p.TamanhoCarneMagra = l.curto("EQUIP_CLAS_TAMANHO_PCM");
    p.ComandoLeituraPrix = l.curto("COMANDO_LEITURA_BALANCA");
    p.protocoloBalancaPrix = l.curto("PROTOCOLO_CAPTURA_PESO");
    p.trocarProdBalancaZerada = l.curto("TROCAR_PROD_BALANCA_ZERADA");
    // The same column also fills protocoloBalancaPrix above, so the two fields always leave here
    // equal.
    p.protocoloCapturaPeso = l.curto("PROTOCOLO_CAPTURA_PESO");
    p.portaImpressora1 = l.texto("PORTA_IMPRESSORA_1");
    p.portaImpressora2 = l.texto("PORTA_IMPRESSORA_2");
    p.balancaComunicacao = l.texto("COMUNICACAO");
    p.balancaIP = l.texto("IP");
    p.balancaIpPorta = l.inteiro("IP_PORTA");
    p.terminalDIF = l.curto("TERMINAL_DIF");
    p.detectar_porta_serial = l.curto("DETECTAR_PORTA_SERIAL");
    p.id_parametro_balanca_item = l.chave("ID_PARAMETRO_BALANCA_ITEM");
    p.id_parametro_balanca = l.chave("ID_PARAMETRO_BALANCA");
    return p;
}

void CarregarParametrizacaoPeriferico(int codigoEmpresa, const QString& nomeEstacao,
                                      int idItemBalanca, TParametrizacaoPeriferico& parametros)
{
    // Reset before the query, so a station without a matching row ends with default values instead
    // of those left from an earlier load.
    parametros = TParametrizacaoPeriferico{};
    // An item id of 0 means that none was chosen and selects the default-item variant; any other
    // value must be the key of an item of this station.
    db::Query query(instrucao(idItemBalanca != 0));
    query.bind(QStringLiteral("NOME_ESTACAO"), nomeEstacao)
        .bind(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa)
        .bind(QStringLiteral("ITEM_BALANCA"), idItemBalanca)
        .exec();
    if (query.next())
        parametros = parametrizacaoDaLinha(query.record());
}

} // namespace korva::devices
