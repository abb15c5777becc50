/*
 * Turns weighings into label jobs and sends them to the label printer. impressoraResponde tests
 * the printer beforehand and refuses the weighing when it cannot print; the two Imprimir methods
 * then build a layout's lines and record each job in the outbox, and enviarPendentes sends what
 * has queued up. Recording and sending are separate steps, so a label that fails to print leaves
 * the saved weighing alone and its job recorded. Refusals and missing layouts are told to the
 * operator and set v_erro in the shared station state.
 */
#include "station/station_labels.h"

#include "db/databases.h"
#include "db/query.h"
#include "db/log.h"
#include "labels/label_outbox.h"
#include "labels/layout_query.h"
#include "labels/printer_port.h"
#include "services/mensagens.h"
#include "services/server_utilities.h"
#include "station/controls.h"
#include "station/query_rows.h"
#include "station/station_core.h"

#include <exception>

namespace korva::station {

using db::Query;

namespace {

// LOTE and DIA of the slaughter record the station read: the slaughter sequence in four digits;
// the day number, or the ear tag when the record has no day.
const QString kRegistroAbateSql = QStringLiteral(
    "SELECT /*PRG #5107*/ to_char(r.sequencia_abate, 'FM0000') AS lote_etiqueta,\n"
    "       coalesce(r.dia::text, r.brinco) AS dia\n"
    "  FROM korva_pec.registro_abate r WHERE r.id_registro_abate = CAST(:ID_REGISTRO_ABATE AS numeric)");

// The layouts set on the materials of the products weighed in the order, reached through each
// weighing's entry lot. DISTINCT gives a layout once however many pieces used it, and materials
// without one are left out.
const QString kLayoutsPesadosSql = QStringLiteral(
    "SELECT /*PRG #5107*/ DISTINCT m.id_layout_exp\n"
    "  FROM korva_pec.pesagem_desossa p\n"
    "  JOIN korva_pcp.lote_entrada le ON le.id_lote_entrada = p.id_lote_entrada\n"
    "  JOIN korva_ven.produto pr ON pr.sequencial_produto = le.sequencial_produto\n"
    "  JOIN korva_mat.material m ON m.codigo_material = pr.codigo_material\n"
    " WHERE p.id_ordem_producao = CAST(:ID_ORDEM_PRODUCAO AS numeric) AND m.id_layout_exp IS NOT NULL\n"
    " ORDER BY 1");

const QString kSemLayoutDestino =
    QStringLiteral("É necessário configurar o Layout de Etiqueta no cadastro Destino do Abate!!!");
const QString kSemLayoutLinha =
    QStringLiteral("É necessário configurar o Layout de Etiqueta no Cadastro de Linha de Produção!!!");

QString layoutInativo(const QString& nome)
{
    return QStringLiteral("O Layout (") + nome + QStringLiteral(") encontra-se inativo! Por favor, verifique! ");
}

} // namespace

StationLabels::StationLabels(StationCore& core) : m_core(core), m_daEstacao(core) {}

QString StationLabels::porta() const
{
    // A blank setting falls back to PRN, the Windows name of the default printer device. The
    // result is also the key under which estadoPermite remembers each printer.
    const QString porta = m_core.state().portaImpressora.trimmed();
    return porta.isEmpty() ? QStringLiteral("PRN") : porta;
}

bool StationLabels::impressoraResponde()
{
    QString motivo;
    if (!labels::printerAnswers(porta(), &motivo)) {
        recusaImpressora(QStringLiteral(") não responde: ") + motivo);
        return false;
    }
    if (!estadoPermite())
        return false;
    // Runs only after the connection and the status have both passed, so whatever is sent here
    // goes to a printer that has just been checked.
    m_daEstacao.antesDaPesagem(porta());
    return true;
}

void StationLabels::recusaImpressora(const QString& motivo)
{
    m_core.TocarSom(1);
    // The parenthesis opened before the port is closed by the reason itself, so each reason starts
    // with ")" and leaves out its full stop: ") não responde: x" on PRN reads "(PRN) não responde:
    // x. A pesagem...".
    services::ExibirMensagem(QStringLiteral("A impressora de etiquetas (") + porta() + motivo
                                 + QStringLiteral(". A pesagem não foi gravada. Verifique a impressora e confirme "
                                                  "novamente."),
                             20);
    m_core.state().v_erro = true;
}

// A network or serial printer is asked for its host status. One that never answered is taken for
// a printer without status (a raw sink) and keeps the connection check only; one that answered
// before and is silent now is refused, as a printer in a fault may not answer at all.
bool StationLabels::estadoPermite()
{
    const QString p = porta();
    // A port in m_portasSemEstado is not asked again, as nothing here takes it out of the set;
    // this saves waiting for a silent printer at each weighing.
    if (m_portasSemEstado.contains(p) || !labels::canAskHostStatus(p))
        return true;
    const std::optional<devices::ZplHostStatus> estado = labels::askHostStatus(p);
    if (!estado) {
        // The two sets never share a port: silence puts a port among those without status only if
        // it has never answered. A printer that answers on the first weighing and is silent on the
        // second is therefore refused.
        if (m_portasComEstado.contains(p)) {
            recusaImpressora(QStringLiteral(") não informou seu estado (sem etiquetas, sem ribbon ou com a cabeça "
                                            "aberta?)"));
            return false;
        }
        qCInfo(db::lcDb) << "label printer" << p << "gives no status: only its connection is checked";
        m_portasSemEstado.insert(p);
        return true;
    }
    m_portasComEstado.insert(p);
    if (estado->ready())
        return true;
    recusaImpressora(QStringLiteral(") ") + devices::zplFaultText(*estado));
    return false;
}

void StationLabels::aoAbrir() { m_daEstacao.aoAbrir(porta()); }

// The job's bytes are the lines as the port receives them, each ended by CR LF.
void StationLabels::registra(const QStringList& linhas, double idPesagem)
{
    QByteArray bytes;
    for (const QString& linha : linhas)
        bytes += linha.toUtf8() + "\r\n";
    // A layout that gives no lines leaves no job behind, neither in the outbox nor in the queue.
    if (bytes.isEmpty())
        return;
    labels::outbox::NewJob job;
    job.codigoEmpresa = m_core.list().codigoEmpresa();
    job.nomeTerminal = m_core.list().nomeTerminal();
    job.porta = porta();
    job.bytes = bytes;
    job.idPesagem = idPesagem;
    // The job is recorded before any attempt to send it, and its ID is kept beside the bytes so
    // that enviarPendentes can mark that very job as printed.
    m_pendentes.append({labels::outbox::record(job), bytes});
}

void StationLabels::marcaErro()
{
    StationState& s = m_core.state();
    s.v_erro = true;
    const int modo = m_core.modo();
    // erroUSB is raised only when all three hold: CheckBox2 is checked, the mode is one of the two
    // reader modes, and the reader types its labels like a keyboard. v_erro is set in every case.
    if (m_core.view().checked(ctl::CheckBox2) && (modo == ModoLeitor || modo == ModoLeitorBalanca)
        && m_core.tipoLeitorTeclado())
        s.erroUSB = true;
}

// Returns false in every case, so that the Imprimir methods can report the problem and leave in
// one statement.
bool StationLabels::layoutAusente(const QString& texto)
{
    services::ExibirMensagem(texto, 15);
    marcaErro();
    return false;
}

bool StationLabels::ImprimirEtiquetaDestinoAbate(const Row& destino, double idPesagem)
{
    const double layout = destino.value(QStringLiteral("LAYOUT")).toDouble();
    // A null layout converts to 0 and is reported as not configured, before the test for an
    // inactive one.
    if (layout == 0)
        return layoutAusente(kSemLayoutDestino);
    // The ID is held as a double, so it is written with no decimals; the default format would show
    // 1234567 as 1.23457e+06.
    if (destino.value(QStringLiteral("ATIVO")).toInt() == 0)
        return layoutAusente(layoutInativo(QString::number(layout, 'f', 0)));

    Query registro(kRegistroAbateSql);
    registro.bind(QStringLiteral("ID_REGISTRO_ABATE"), m_core.state().id_registro_abate).exec();
    const Row abate = fetchRow(registro);
    const labels::LayoutParameters parametros{
        {QStringLiteral("LOTE"), abate.value(QStringLiteral("LOTE_ETIQUETA")).toString()},
        {QStringLiteral("DATA_PRODUCAO"), m_core.list().data()},
        {QStringLiteral("DATA_ABATE"), m_core.list().order("DATA_ABATE").toDate()},
        {QStringLiteral("DIA"), abate.value(QStringLiteral("DIA")).toString()}};
    registra(linhasDoLayout(layout, parametros), idPesagem);
    // True means that the label was built and queued, not that it was printed; that is known only
    // from enviarPendentes.
    return true;
}

bool StationLabels::ImprimirEtiquetaLinhaProducao(double idPesagem)
{
    const ListContext& list = m_core.list();
    const double layout = list.lineValue("ID_LAYOUT_ETQ_ENTRADA_DESOSSA").toDouble();
    if (layout == 0)
        return layoutAusente(kSemLayoutLinha);
    if (list.lineValue("ATIVO").toInt() == 0)
        return layoutAusente(layoutInativo(list.lineValue("DESCRICAO_LAYOUT").toString()));
    // This layout gets the order's ID as its only parameter, unlike the slaughter destination's,
    // which is handed the lot, dates and day ready to print.
    const labels::LayoutParameters parametros{{QStringLiteral("ID_ORDEM_PRODUCAO"), list.idOrdemProducao()}};
    registra(linhasDoLayout(layout, parametros), idPesagem);
    return true;
}

QStringList StationLabels::linhasDoLayout(double layout, const labels::LayoutParameters& parametros)
{
    const double ordem = m_core.list().idOrdemProducao();
    // What m_layouts keeps belongs to one order. It is dropped as soon as the order differs, so
    // that labels of the new order do not use anything kept for the former one.
    if (ordem != m_ordemDosLayouts) {
        m_layouts.clear();
        m_ordemDosLayouts = ordem;
    }
    return m_layouts.lines(QString::fromLatin1(db::kDataBase), layout, parametros);
}

void StationLabels::B_CarregarGRFClick()
{
    constexpr qint32 kChave = 99;
    // The list under this key is emptied first, or layouts from an earlier load would stay in it.
    // Other lists use other keys, such as 43 for the boxes that SetConfirms splits.
    services::ExcluiClausulaIn(kChave);
    services::InsereClausulaIn(kChave, m_core.state().FpLayout);
    Query pesados(kLayoutsPesadosSql);
    pesados.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_core.list().idOrdemProducao()).exec();
    for (const Row& layout : fetchRows(pesados))
        services::InsereClausulaIn(kChave, layout.value(QStringLiteral("ID_LAYOUT_EXP")));
    // The line's own layout is added as well, since labels of the production line use it even when
    // no weighed product does. It may equal one passed above: DISTINCT covers only the rows of the
    // query.
    services::InsereClausulaIn(kChave, m_core.list().lineValue("ID_LAYOUT_ETQ_ENTRADA_DESOSSA"));
}

bool StationLabels::enviarPendentes()
{
    // The queue is emptied before sending, so a label that fails is not sent again by the next
    // call. If the second of three fails, the first is already marked as printed and the other two
    // remain in the outbox without that mark. An empty queue returns true.
    const QList<Trabalho> etiquetas = std::exchange(m_pendentes, {});
    try {
        for (const Trabalho& etiqueta : etiquetas) {
            labels::sendJob(porta(), etiqueta.bytes);
            m_daEstacao.impressa(etiqueta.id, porta());
        }
        return true;
    } catch (const std::exception& erro) {
        // By now the weighing is saved, so the failure is reported without setting v_erro, unlike
        // a refusal by impressoraResponde.
        m_daEstacao.naoImpressa();
        m_core.TocarSom(1);
        services::ExibirMensagem(QStringLiteral("A pesagem foi gravada, mas a etiqueta não foi impressa: ")
                                     + QString::fromUtf8(erro.what())
                                     + QStringLiteral("\rVerifique a impressora: a etiqueta fica pendente e é impressa antes da "
                                                    "próxima pesagem."),
                                 20);
        return false;
    }
}

} // namespace korva::station
