/*
 * Lists the scales set up for a station and moves the station's single packet framer and TCP
 * client to the scale that is chosen. abrirQryBalanca reads the rows and CriarListaDeBalancas
 * builds the channels; a row finds its serial channel by using INDICE as a position in m_lista, so
 * both must have run before cmbBalancaClick can reach a port. That call loads the parameter set,
 * configures the parser and opens the channel. Frames then travel through conectar's queued
 * connections to the acquisition. m_parametroPeriferico is shared by these steps and holds
 * whichever item was loaded last.
 */
#include "devices/station_scales.h"

#include "db/query.h"
#include "devices/log.h"
#include "devices/rotinas.h"
#include "devices/t_balanca.h"
#include "devices/text_routines.h"
#include "devices/weight_acquisition.h"
#include "platform/operator_interaction.h"

namespace korva::devices {
namespace {

// An item's endpoint: its serial port, else its address with the TCP port.
constexpr auto kEndereco =
    "COALESCE(%1.PORTA, %1.IP || COALESCE(':' || CAST(%1.IP_PORTA AS varchar), ''))";

// Fills every %1 of the expression with the table alias. An item with neither PORTA nor IP yields
// NULL, because joining text to NULL gives NULL in SQL.
QString endereco(const char* alias)
{
    return QString::fromLatin1(kEndereco).arg(QLatin1String(alias));
}

} // namespace

// INDICE is the zero-based rank of the item's endpoint, with serial ports first: items on COM1,
// COM2, COM1 and a network address get 0, 1, 0 and 2. Ranking happens before the join with
// BALANCA, so an item whose model is missing is not listed but still takes up a rank. The left
// join keeps items without an endpoint, with a null INDICE. The port order must match the one in
// CriarListaDeBalancas, since the rank is used as a position in its list.
QList<ScaleListRow> consultarBalancas(int codigoEmpresa, const QString& nomeEstacao)
{
    const QString sql =
        QStringLiteral(
            "/*ROTINASBALANCA*/\n"
            "WITH ITENS AS (\n"
            "  SELECT I.*, %1 AS ENDERECO\n"
            "    FROM KORVA_PCP.PARAMETRO_BALANCA P\n"
            "    JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM I ON I.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA\n"
            "   WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND UPPER(P.ESTACAO) = UPPER(:NOME_ESTACAO)),\n"
            "ENDERECOS AS (\n"
            "  SELECT ENDERECO, row_number() OVER (ORDER BY PORTA NULLS LAST, ENDERECO) - 1 AS INDICE\n"
            "    FROM (SELECT DISTINCT ENDERECO, PORTA FROM ITENS WHERE ENDERECO IS NOT NULL) D)\n"
            "SELECT I.DESCRICAO_BALANCA, I.ID_BALANCA, I.ID_PARAMETRO_BALANCA_ITEM, I.PORTA,\n"
            "       I.ID_PARAMETRO_BALANCA, E.INDICE, I.PADRAO\n"
            "  FROM ITENS I\n"
            "  JOIN KORVA_PCP.BALANCA B ON B.ID_BALANCA = I.ID_BALANCA\n"
            "  LEFT JOIN ENDERECOS E ON E.ENDERECO = I.ENDERECO\n"
            " ORDER BY I.PADRAO DESC, I.ID_PARAMETRO_BALANCA_ITEM")
            .arg(endereco("I"));
    db::Query query(sql);
    query.bind(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa)
        .bind(QStringLiteral("NOME_ESTACAO"), nomeEstacao)
        .exec();
    QList<ScaleListRow> rows;
    while (query.next()) {
        ScaleListRow row;
        row.DESCRICAO_BALANCA = query.value(QStringLiteral("DESCRICAO_BALANCA")).toString();
        row.ID_BALANCA = query.value(QStringLiteral("ID_BALANCA"));
        row.ID_PARAMETRO_BALANCA_ITEM = query.value(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).toInt();
        row.PORTA = query.value(QStringLiteral("PORTA")).toString();
        row.ID_PARAMETRO_BALANCA = query.value(QStringLiteral("ID_PARAMETRO_BALANCA"));
        row.INDICE = query.value(QStringLiteral("INDICE"));
        row.PADRAO = query.value(QStringLiteral("PADRAO")).toInt();
        rows.append(row);
    }
    return rows;
}

StationScales::StationScales(int codigoEmpresa, QString nomeEstacao, QObject* parent)
    : QObject(parent), m_codigoEmpresa(codigoEmpresa), m_nomeEstacao(std::move(nomeEstacao)),
      m_portaInicial(nullptr, scalePortDefaults())
{
}

void StationScales::abrirQryBalanca()
{
    m_qryBalanca = consultarBalancas(m_codigoEmpresa, m_nomeEstacao);
    // -1 marks "no current row"; ConfigurarCanalBalanca tests for it before it reads the list.
    m_currentRow = m_qryBalanca.isEmpty() ? -1 : 0;
}

void StationScales::carregarParametrizacao(int idItemBalanca)
{
    CarregarParametrizacaoPeriferico(m_codigoEmpresa, m_nomeEstacao, idItemBalanca,
                                     m_parametroPeriferico);
}

void StationScales::configurarDelimitadores(const TParametrizacaoPeriferico& parametros)
{
    m_comDataPacketBalanca.setStartString(delimiterText(parametros.CaracterInicio));
    m_comDataPacketBalanca.setStopString(delimiterText(parametros.CaracterFim));
}

// Groups the items by port and lets the lowest item number of each group decide the channel type.
// Items without a port fall into one group, sorted last, so they share one entry at most. Loading
// each set overwrites m_parametroPeriferico, so afterwards it describes the last item read and not
// the chosen scale.
void StationScales::CriarListaDeBalancas()
{
    if (m_listaCriada)
        return;
    // Set before the query, so a later call does nothing even if no scale was found, and the
    // warning below is not repeated.
    m_listaCriada = true;
    db::Query query(QStringLiteral(
        "/*ROTINASBALANCA*/\n"
        "SELECT row_number() OVER (ORDER BY I.PORTA NULLS LAST) - 1 AS INDICE, I.PORTA,\n"
        "       MIN(I.ID_PARAMETRO_BALANCA_ITEM) AS ID_PARAMETRO_BALANCA_ITEM\n"
        "  FROM KORVA_PCP.PARAMETRO_BALANCA P\n"
        "  JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM I ON I.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA\n"
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND UPPER(P.ESTACAO) = UPPER(:NOME_ESTACAO)\n"
        " GROUP BY I.PORTA\n"
        " ORDER BY I.PORTA NULLS LAST"));
    query.bind(QStringLiteral("CODIGO_EMPRESA"), m_codigoEmpresa)
        .bind(QStringLiteral("NOME_ESTACAO"), m_nomeEstacao)
        .exec();
    // The items are read first: loading a parameter set runs its own statement.
    QList<int> itens;
    while (query.next())
        itens << query.value(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).toInt();
    const bool algumaLinha = !itens.isEmpty();
    for (const int idItem : itens) {
        carregarParametrizacao(idItem);
        if (m_parametroPeriferico.balancaComunicacao == QStringLiteral("S"))
            m_lista.push_back(new SerialChannel(this, scalePortDefaults()));
        else if (m_parametroPeriferico.balancaComunicacao == QStringLiteral("I"))
            m_lista.push_back(new TcpChannel(this));
    }
    if (!algumaLinha)
        platform::operatorInteraction().warning(
            QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
}

ScaleChoice StationScales::cmbBalancaClick(int row, bool permitePesagemAutomatica, TBalanca& objBalanca)
{
    ScaleChoice choice;
    // An invalid row returns an empty choice before any state is touched.
    if (row < 0 || row >= m_qryBalanca.size())
        return choice;
    m_currentRow = row;
    // Detached first, so the framer no longer listens to the old scale even when one of the exits
    // below leaves it without a new port.
    m_comDataPacketBalanca.detach();
    carregarParametrizacao(m_qryBalanca.at(row).ID_PARAMETRO_BALANCA_ITEM);
    if (m_parametroPeriferico.TerminalSemPortaSerial != 0)
        return choice;
    if (m_parametroPeriferico.TipoRotinaBalanca == QStringLiteral("G"))
        ConfigurarObjBalanca(objBalanca, m_parametroPeriferico);
    ConfigurarCanalBalanca(m_parametroPeriferico);
    // Protocol 1 takes precedence over permitePesagemAutomatica: the automatic box is hidden and
    // unticked even where automatic weighing is allowed. If neither case applies, the controls
    // stay as they are.
    if (m_parametroPeriferico.protocoloBalancaPrix == 1) {
        choice.aguardandoPesagemVisible = true;
        choice.automaticChecked = false;
        choice.automaticVisible = false;
    } else if (permitePesagemAutomatica) {
        choice.automaticVisible = true;
        choice.automaticChecked = true;
        choice.aguardandoPesagemVisible = false;
    }
    return choice;
}

SerialChannel* StationScales::serialNaPosicao(const QVariant& indice) const
{
    // A null QVariant converts to 0, which would wrongly pick the first channel.
    if (indice.isNull())
        return nullptr;
    const qsizetype posicao = indice.toInt();
    if (posicao < 0 || posicao >= qsizetype(m_lista.size()))
        return nullptr;
    DeviceChannel* canal = m_lista.at(std::size_t(posicao));
    // The list mixes serial and TCP channels, so the kind has to be checked before the static
    // cast.
    return canal->kind() == DeviceChannel::Kind::Serial ? static_cast<SerialChannel*>(canal) : nullptr;
}

void StationScales::ConfigurarCanalBalanca(TParametrizacaoPeriferico& parametros)
{
    const bool temLinha = m_currentRow >= 0 && m_currentRow < m_qryBalanca.size();
    if (parametros.balancaComunicacao == QStringLiteral("S")) {
        // The TCP client is closed before the lookup, so it ends up closed even when no serial
        // channel is found; m_comPortBalanca then keeps its previous port.
        FecharPorta(m_ssClientBalanca);
        SerialChannel* porta = temLinha ? serialNaPosicao(m_qryBalanca.at(m_currentRow).INDICE) : nullptr;
        if (!porta) {
            // No serial channel stands at the item's position (an item without a port, or a
            // list built before the item existed): there is no port to move the framer to.
            qCWarning(lcScale) << "no serial channel for the chosen scale item";
            return;
        }
        m_comPortBalanca = porta;
        // The framer is attached and given its delimiters before the port opens, so that the first
        // bytes are already framed by the new scale's rules.
        m_comDataPacketBalanca.attach(porta);
        configurarDelimitadores(parametros);
        AbrirPortaBalanca(*porta, parametros);
        // The row index is valid here, because porta is only non-null when temLinha held. The id
        // is set before detection, which receives the same parameter set.
        parametros.id_parametro_balanca_item = m_qryBalanca.at(m_currentRow).ID_PARAMETRO_BALANCA_ITEM;
        DetectarPortaSerialBalanca(parametros, *porta);
    } else if (parametros.balancaComunicacao == QStringLiteral("I") && !m_ssClientBalanca.isActive()) {
        // No null check is needed: the pointer starts at m_portaInicial and is only ever replaced
        // by a channel that was found.
        FecharPorta(*m_comPortBalanca);
        AbrirPortaBalanca(m_ssClientBalanca, parametros);
        VerificarConexaoBalanca(m_ssClientBalanca);
    }
}

// A frame is read after its port's read notice has returned: a message the frame opens (the
// automatic confirm's refusal) runs its own event loop, and a port does not tell new bytes again
// from inside its own notice, so the displays would stand still behind the message.
void StationScales::conectar(WeightAcquisition& acquisition)
{
    // Both lambdas hold the acquisition by reference with this object as context, so the
    // acquisition must outlive the connections. Call this once: a second call would deliver every
    // frame twice.
    connect(
        &m_comDataPacketBalanca, &PacketReader::packet, this,
        [&acquisition](const QString& text) { acquisition.ComDataPacketBalancaPacket(text); }, Qt::QueuedConnection);
    connect(
        &m_ssClientBalanca, &TcpChannel::textReceived, this,
        [&acquisition](const QString& text) { acquisition.ssClientBalancaRead(text); }, Qt::QueuedConnection);
}

void StationScales::solicitarPeso()
{
    // The command is a character code sent as a single byte: 5 goes out as 0x05.
    if (m_comPortBalanca->isConnected())
        m_comPortBalanca->write(QByteArray(1, char(m_parametroPeriferico.ComandoLeituraPrix)));
}

} // namespace korva::devices
