/*
 * Holds the operations that the station's other concerns share: resetting the weighing form,
 * numbering pieces, logging, testing typed numbers and looking up company or order settings.
 * Controls are set by name through the view, and the order's values come from the list context.
 * The calls meet in m_state: GravaLog writes the message left there, LimpaCampos shows the piece
 * number that AtualizaNumeroCarcaca computes, and TestaNumeracaoPecas remembers there that its
 * order update has run. Several lookups turn a null answer into a plain value such as 0, false or
 * an empty string, so callers cannot tell the two apart.
 */
#include "station/station_core.h"

#include "db/db_error.h"
#include "db/query.h"
#include "labels/barcode_layout.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"
#include "station/controls.h"
#include "station/query_rows.h"

#include <QDateTime>

namespace korva::station {

using db::Query;

StationCore::StationCore(ListContext& list, ControlView& view, ScaleSide& scales, StationScreen& screen,
                         LaterParts& later)
    : m_list(list), m_view(view), m_scales(scales), m_screen(screen), m_later(later)
{
}

void StationCore::LimpaDados()
{
    LimpaCampos();
    abrirPesagens();
}

void StationCore::LimpaCampos()
{
    m_view.setText(ctl::Label8, QStringLiteral("0.0"));
    m_view.setText(ctl::Label22, QStringLiteral("0.0"));
    const int mode = modo();
    // In the two reader modes the flags of a weighing in progress are dropped along with the
    // fields. When OPERACAO is R or vFormaMovimentacao is S they survive the reset.
    if ((mode == ModoLeitor || mode == ModoLeitorBalanca) && m_list.orderText("OPERACAO") != u"R"
        && m_state.vFormaMovimentacao != u"S") {
        m_state.Nova_Pesagem = false;
        m_state.PermiteGravar = false;
        m_state.Pesando = false;
    }
    m_view.setValue(ctl::Edit1, m_state.numero_carcaca);
    // Under stock control version 1 the contents of Edit2 and the manual quantity outlive the
    // reset.
    if (m_state.versaoControleEstoque != 1) {
        m_view.setValue(ctl::Edit2, 0);
        m_view.setValue(ctl::nEdtQtdManual, 1);
    }
    // The choices return to the current rows of their lists (the first).
    m_view.setIndex(ctl::cmbEspecie, m_especies.isEmpty() ? -1 : 0);
    // An empty list gets index -1, no selection, since index 0 would name a row that does not
    // exist.
    m_view.setIndex(ctl::cmbQualidade, m_qualidades.isEmpty() ? -1 : 0);
    m_view.setIndex(ctl::cmbTipificacao, m_tipificacoes.isEmpty() ? -1 : 0);
}

void StationCore::TocarSom(int Tipo)
{
    try {
        platform::operatorInteraction().play(Tipo == 0 ? platform::Sound::Ok : platform::Sound::Error);
    } catch (...) {
        // A sound that cannot be played is no reason to stop the weighing.
    }
}

void StationCore::GravaLog()
{
    // The current row can lie outside the pages read so far, for instance at 0 while the grid is
    // empty; the log entry then gets weighing 0. The COALESCE in the statement does the same for a
    // row whose ID is null.
    const QVariant idPesagem = pesagemAtual >= 0 && pesagemAtual < m_pesagens.size()
                                   ? m_pesagens.at(pesagemAtual).value(QStringLiteral("ID_PESAGEM_DESOSSA"))
                                   : QVariant(0);
    Query insert(QStringLiteral(
        "INSERT /*PRG #5107*/ INTO KORVA_PEC.PESAGEM_DESOSSA_LOG (ID_PESAGEM_DESOSSA_LOG, ID_PESAGEM_DESOSSA, DATA,\n"
        "       USERNAME, DESCRICAO, LIBERACAO, ID_ORDEM_PRODUCAO)\n"
        "VALUES (nextval('korva_pec.sq_pesagem_desossa_log'), COALESCE(CAST(:ID_PESAGEM_DESOSSA AS numeric), 0),\n"
        "        CAST(:DATA AS timestamp), :USERNAME, :DESCRICAO, 1, CAST(:ID_ORDEM_PRODUCAO AS numeric))"));
    // The text logged is whatever Mensagem holds at this moment, so a caller sets it first. DATA
    // is the station's clock, not the server's.
    insert.bind(QStringLiteral("ID_PESAGEM_DESOSSA"), idPesagem)
        .bind(QStringLiteral("DATA"), QDateTime::currentDateTime())
        .bind(QStringLiteral("USERNAME"), m_state.Usuario_conectado)
        .bind(QStringLiteral("DESCRICAO"), m_state.Mensagem)
        .bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.order("ID_ORDEM_PRODUCAO"))
        .exec();
}

void StationCore::AtualizaNumeroCarcaca()
{
    Query query(QStringLiteral("SELECT /*PRG #5107*/ MAX(NUMERO) AS NUMERO FROM KORVA_PEC.PESAGEM_DESOSSA\n"
                               " WHERE ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric)"));
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.order("ID_ORDEM_PRODUCAO"));
    // MAX is null for an order without weighings, which makes the first piece 1. Gaps are not
    // filled: numbers 1, 2 and 5 lead to 6. The new number reaches Edit1 at the next LimpaCampos.
    const QVariant maior = query.scalar();
    m_state.numero_carcaca = maior.isNull() ? 1 : maior.toDouble() + 1;
}

void StationCore::TestaNumeracaoPecas()
{
    AtualizaGrids();
    if (m_totais.RESTANTES == 0)
        return;
    // The flag spares the database the same update for each further piece. It is set after exec,
    // so an update that throws is tried again on the next call.
    if (!m_state.AtualizouOrdem) {
        Query update(QStringLiteral("UPDATE /*PRG #5107*/ KORVA_PCP.ORDEM_PRODUCAO SET SITUACAO = 'P'\n"
                                    " WHERE ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric)"));
        update.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), m_list.order("ID_ORDEM_PRODUCAO")).exec();
        m_state.AtualizouOrdem = true;
    }
    for (const QString& choice : {ctl::cmbEspecie, ctl::cmbTipificacao, ctl::cmbQualidade}) {
        m_view.setReadOnly(choice, false);
        m_view.setEnabled(choice, true);
    }
}

bool StationCore::TestaReal(const QString& Linha)
{
    QString text = Linha.trimmed();
    if (text.isEmpty())
        return false;
    // Thousand separators go first: with a point for thousands and a comma for decimals, 1.234,5
    // becomes 1234,5 and then 1234.5. In the reverse order the new decimal point would be removed
    // too, leaving 12345.
    text.remove(platform::Formats::thousandSeparator());
    text.replace(platform::Formats::decimalSeparator(), u'.');
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

QList<Row> StationCore::LocalizaParametros(const QString& coluna_relacionada, double campo_chave)
{
    return labels::itensLayoutCodigoBarras(coluna_relacionada, int(campo_chave));
}

bool StationCore::verifica_habilitado_ue()
{
    Query query(QStringLiteral("SELECT /*PRG #5107*/ HABILITADO_UE FROM KORVA_PEC.PARAMETROS\n"
                               " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    query.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa());
    return query.scalar().toInt() == 1;
}

double StationCore::ParametroProducao(const QString& coluna)
{
    // The column is a constant of the callers; anything else is refused rather than spliced.
    if (coluna != u"TARA_CARRETILHA" && coluna != u"TARA_GANCHEIRA")
        return 0;
    try {
        Query query(QStringLiteral("SELECT /*PRG #5107*/ %1 FROM KORVA_PCP.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")
                        .arg(coluna));
        query.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa());
        return query.scalar().toDouble();
    } catch (const db::DbError&) {
        // A failed query reads as no tare, just as a null column does, so the error never reaches
        // the caller.
        return 0;
    }
}

QString StationCore::ProcedenciasPermitidas(double idOrdemProducao)
{
    Query query(QStringLiteral(
        "SELECT /*PRG #5107*/ PP.ID_DESTINO_ABATE, TRIM(DA.SIGLA) SIGLA\n"
        "  FROM KORVA_PCP.ORDEM_PRODUCAO_PROCEDENCIA PP, KORVA_PEC.DESTINO_ABATE DA\n"
        " WHERE DA.ID_DESTINO_ABATE = PP.ID_DESTINO_ABATE AND PP.ID_ORDEM_PRODUCAO = CAST(:ID_ORDEM_PRODUCAO AS numeric)\n"
        " ORDER BY PP.ID_DESTINO_ABATE"));
    query.bind(QStringLiteral("ID_ORDEM_PRODUCAO"), idOrdemProducao);
    QStringList codigos;
    while (query.next())
        codigos << query.value(QStringLiteral("SIGLA")).toString();
    // The operator's message travels in the same string as the codes, so a caller that splits the
    // result at its commas must expect this text as well.
    if (codigos.isEmpty())
        return QStringLiteral("Nenhuma Procêdencia permitida para essa Ordem de Produção! Por favor, verifique.");
    return codigos.join(u',');
}

QString StationCore::DesclassificacaoDestino(double idLoteAbate, double idOrdemProducao)
{
    Query query(QStringLiteral("SELECT /*PRG #5107*/ korva_pec.desclassifica_destino_abate(CAST(:ID_LOTE_ABATE AS numeric),"
                               " CAST(:ID_ORDEM_PRODUCAO AS numeric)) AS DESCLASSIFICA_LOTE"));
    query.bind(QStringLiteral("ID_LOTE_ABATE"), idLoteAbate).bind(QStringLiteral("ID_ORDEM_PRODUCAO"), idOrdemProducao);
    return query.scalar().toString();
}

QString StationCore::ExtraiEntreDelimitadores(const QString& inicio, const QString& fim, QString texto)
{
    QString resultado;
    if (inicio.isEmpty() || fim.isEmpty())
        return resultado;
    // The last pair found wins. With ( and ) as delimiters, "a)b(12)c(34)" first loses "a)", whose
    // end mark comes before any start, then yields 12, then 34, and 34 is returned. Each pass
    // removes at least the end mark, so the loop ends.
    for (;;) {
        const qsizetype posInicio = texto.indexOf(inicio);
        const qsizetype posFim = texto.indexOf(fim);
        if (posFim < 0 || posInicio < 0)
            break;
        if (posFim > posInicio) {
            resultado = texto.mid(posInicio + 1, posFim - posInicio - 1);
            texto.remove(0, posFim + fim.size());
        } else {
            texto.remove(0, posFim + fim.size());
        }
    }
    return resultado;
}

} // namespace korva::station
