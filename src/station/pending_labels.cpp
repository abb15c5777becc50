#include "station/pending_labels.h"

#include "db/connection_loss.h"
#include "db/databases.h"
#include "db/log.h"
#include "db/transaction.h"
#include "labels/printer_port.h"
#include "labels/t_gera_etiqueta_testeira.h"
#include "platform/operator_interaction.h"
#include "station/station_core.h"

#include <QSet>

namespace korva::station {

namespace outbox = labels::outbox;
using outbox::PendingJob;

namespace {

QString lista(const QList<PendingJob>& jobs)
{
    QStringList linhas;
    for (const PendingJob& job : jobs)
        linhas << outbox::describe(job);
    return linhas.join(u'\n');
}

// The label request of a job the generator makes, as its screen made it.
labels::TEtiqueta pedidoDoGerador(const PendingJob& job, const QString& porta, const QString& nomeTerminal)
{
    labels::TEtiqueta pedido;
    pedido.nomeTerminal = nomeTerminal;
    pedido.imprimeTesteira = true;
    pedido.qtdEtiquetas = 1;
    pedido.numeroCaixa = job.numeroCaixa;
    pedido.portaImpressora = porta;
    pedido.idLayoutImpressao = job.idLayout;
    pedido.idIdioma = job.idIdioma;
    pedido.codigoEmpresa = job.codigoEmpresa;
    pedido.idLoteEntrada = job.idLoteEntrada;
    pedido.seta2ViaImpressa = !job.idMotivoSegundaVia.isNull();
    pedido.idMotivoSegundaVia = job.idMotivoSegundaVia;
    pedido.idEtiquetaPendente = job.id;
    return pedido;
}

} // namespace

PendingLabels::PendingLabels(StationCore& core) : m_core(core) {}

bool PendingLabels::reconectou()
{
    const quint64 geracao = db::connectionGeneration(db::database());
    const bool mudou = geracao != m_geracao;
    m_geracao = geracao;
    return mudou;
}

void PendingLabels::aoAbrir(const QString& porta)
{
    m_inicio = outbox::serverNow();
    reconectou();
    enviarDaEstacao(porta);
}

// A session found lost on the way is opened again and the jobs asked for once more; what still
// fails is left for the next weighing, which goes on its own way (and meets the same server).
void PendingLabels::antesDaPesagem(const QString& porta)
{
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        try {
            if (db::Transaction::isActive(db::database()))
                return; // a hook rack's or pallet's transaction: its rows would stay locked under it
            if (!reconectou() && !m_reenviar && m_semMarca.isEmpty())
                return;
            enviarDaEstacao(porta);
            return;
        } catch (const std::exception& erro) {
            m_reenviar = true;
            qCWarning(db::lcDb) << "labels left unprinted not sent:" << erro.what();
        }
    }
}

void PendingLabels::impressa(double id, const QString& porta)
{
    try {
        outbox::markPrinted(id, porta);
    } catch (const std::exception& erro) {
        qCWarning(db::lcDb) << "label job" << qint64(id) << "printed, its mark waits for the connection:" << erro.what();
        m_semMarca << qMakePair(id, porta);
    }
}

void PendingLabels::marcaImpressasSemMarca()
{
    while (!m_semMarca.isEmpty()) {
        outbox::markPrinted(m_semMarca.constFirst().first, m_semMarca.constFirst().second);
        m_semMarca.removeFirst();
    }
}

void PendingLabels::enviarDaEstacao(const QString& porta)
{
    marcaImpressasSemMarca();
    const QList<PendingJob> jobs = outbox::pending(m_core.list().nomeTerminal());
    m_reenviar = false;
    QList<PendingJob> antigas, novas;
    for (const PendingJob& job : jobs) {
        if (m_inicio.isValid() && job.createdAt < m_inicio)
            antigas << job;
        else if (!job.bytes.isEmpty())
            novas << job;
        // A generator's label written since the opening is this station's generator's to print:
        // made again now, it could come out twice; it waits for the workstation's next opening.
    }

    platform::OperatorInteraction& operador = platform::operatorInteraction();
    if (!antigas.isEmpty()) {
        platform::Message pergunta;
        pergunta.kind = platform::MessageKind::Question;
        pergunta.title = QStringLiteral("Etiquetas não impressas");
        pergunta.text = QStringLiteral("Estas pesagens foram gravadas nesta estação e suas etiquetas não foram "
                                       "impressas:\n")
                        + lista(antigas)
                        + QStringLiteral("\n\nImprimir as etiquetas agora? (Não: as etiquetas são descartadas e o "
                                         "descarte é registrado com o seu usuário.)");
        pergunta.buttons = {platform::Answer::Yes, platform::Answer::No};
        pergunta.defaultButton = platform::Answer::Yes;
        if (operador.show(pergunta) == platform::Answer::Yes) {
            imprimir(antigas, porta);
        } else {
            for (const PendingJob& job : antigas)
                outbox::discard(job.id);
        }
    }
    if (novas.isEmpty())
        return;
    const QList<PendingJob> impressas = imprimir(novas, porta);
    if (!impressas.isEmpty())
        operador.information(QStringLiteral("Etiquetas de pesagens gravadas que não tinham sido impressas, impressas "
                                            "agora:\n")
                             + lista(impressas));
}

// The chosen jobs, locked while they are sent and marked one by one; a printer that fails stops
// the batch and leaves the rest for later.
QList<PendingJob> PendingLabels::imprimir(const QList<PendingJob>& escolhidas, const QString& porta)
{
    QSet<double> ids;
    for (const PendingJob& job : escolhidas)
        ids.insert(job.id);
    QList<PendingJob> impressas;
    QString falha;
    {
        db::Transaction transacao(db::database());
        for (const PendingJob& job : outbox::pending(m_core.list().nomeTerminal())) {
            if (!ids.contains(job.id))
                continue;
            if (job.bytes.isEmpty()) {
                // A label the generator makes: it is made again and marked by the generator.
                labels::TGeraEtiquetaTesteira::CriarEtq(pedidoDoGerador(job, porta, m_core.list().nomeTerminal()));
                impressas << job;
                continue;
            }
            try {
                labels::sendJob(porta, job.bytes);
            } catch (const labels::PrinterError& erro) {
                falha = erro.message();
                break;
            }
            outbox::markPrinted(job.id, porta);
            impressas << job;
        }
        transacao.commit();
    }
    if (!falha.isEmpty()) {
        m_reenviar = true;
        m_core.TocarSom(1);
        platform::operatorInteraction().error(
            QStringLiteral("As etiquetas não impressas desta estação continuam pendentes: ") + falha
            + QStringLiteral("\nVerifique a impressora: elas serão impressas antes da próxima pesagem."));
    }
    return impressas;
}

} // namespace korva::station
