#include "station/confirm_retry.h"

#include "db/connection_loss.h"
#include "db/databases.h"
#include "db/db_error.h"
#include "services/mensagens.h"
#include "station/commit_outcome.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/station_core.h"

namespace korva::station {
namespace {

constexpr int kFonte = 20;

const QString kConexaoPerdida =
    QStringLiteral("A conexão com o banco de dados foi perdida e a operação não foi concluída. A pesagem não foi gravada.");
const QString kAindaSemServidor =
    QStringLiteral("O servidor do banco de dados ainda não responde. A pesagem não foi gravada.");
const QString kJaGravada = QStringLiteral("A conexão com o banco de dados voltou. Conferido no banco de dados: a "
                                          "pesagem foi gravada. Retire a carga da balança.");

// The database layer's words for a session gone end with advice for any screen, the station gives
// its own; a confirm whose commit went unanswered says what became of its weighing.
QString oQueHouve(const db::DbError& erro)
{
    return erro.message().startsWith(QString::fromUtf8(kQuedaNaGravacao)) ? erro.message() : kConexaoPerdida;
}

} // namespace

ConfirmRetry::ConfirmRetry(StationCore& core, Confirm& confirm) : m_core(core), m_confirm(confirm) {}

void ConfirmRetry::confirma(bool pelaBalanca)
{
    if (!m_pendente)
        executa(pelaBalanca);
    else if (!pelaBalanca)
        retenta();
}

void ConfirmRetry::executa(bool pelaBalanca)
{
    try {
        m_confirm.B_ConfirmaClick(pelaBalanca);
    } catch (const db::DbError& erro) {
        // A hook rack's or pallet's read owns the transaction: it rolls back and tells the operator.
        const StationState& s = m_core.state();
        if (!db::isConnectionLoss(erro) || s.lendo_gancheira || s.lendo_pallet)
            throw;
        ficaPendente(oQueHouve(erro));
    }
}

void ConfirmRetry::retenta()
{
    if (!servidorDeVolta()) {
        ficaPendente(kAindaSemServidor);
        return;
    }
    m_pendente = false;
    if (m_confirm.pesagemSemResposta() > 0) {
        // The unanswered commit read back on the session opened again.
        const CommitOutcome resultado =
            readCommitOutcome(m_confirm.pesagemSemResposta(), m_core.list().idOrdemProducao(), 0);
        if (resultado == CommitOutcome::Unknown) {
            ficaPendente(kAindaSemServidor);
            return;
        }
        m_confirm.esquecePesagemSemResposta();
        if (resultado == CommitOutcome::Recorded) {
            jaGravada();
            return;
        }
    }
    executa(false);
}

bool ConfirmRetry::servidorDeVolta()
{
    try {
        db::database(); // opens the session again when it was found gone
        return true;
    } catch (const db::DbError& erro) {
        if (!db::isConnectionLoss(erro))
            throw;
        return false;
    }
}

void ConfirmRetry::jaGravada()
{
    m_core.state().Nova_Pesagem = false; // this load is recorded: the next one arms the scale
    m_core.view().setVisible(ctl::lblPesoConfirmado, true);
    m_core.screen().iniciarTimer1();
    m_core.LimpaDados();
    m_core.TestaNumeracaoPecas();
    m_core.TocarSom(0);
    services::ExibirMensagemPadrao(kJaGravada, kFonte, false);
}

void ConfirmRetry::ficaPendente(const QString& oQueHouve)
{
    m_pendente = true;
    services::ExibirMensagem(oQueHouve + u' ' + comoRetomar(), kFonte);
}

QString ConfirmRetry::comoRetomar() const
{
    const int modo = m_core.modo();
    const bool naBalanca = modo == ModoBalanca || modo == ModoLeitorBalanca;
    return naBalanca ? QStringLiteral("Deixe a carga na balança e pressione F5 quando o servidor voltar.")
                     : QStringLiteral("Pressione F5 quando o servidor voltar.");
}

} // namespace korva::station
