/*
 * Resolves the lot typed or picked by the operator into m_state.id_parametro_lote and answers
 * whether the user may use it for a species. Edit4Exit does the resolving, and SpeedButton12Click
 * passes a lot picked in the search through that same path. With yield control (utiliza_rendimento
 * 1) a lot must also belong to the family of the current order, so the check, the search and the
 * entry each add that condition. lotePermitido reads the id Edit4Exit stored, so the field has to
 * be resolved before it is asked.
 */
#include "station/station_core.h"

#include "db/query.h"
#include "platform/operator_interaction.h"
#include "services/server_utilities.h"
#include "station/controls.h"
#include "station/query_rows.h"

namespace korva::station {

using db::Query;

namespace {

const QString kLoteDaFamiliaSql = QStringLiteral(R"(select /*PRG #5107*/ p.id_parametro_lote from korva_pcp.parametro_lote p
 where p.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)
   and p.numero_lote = CAST(:NUMERO_LOTE AS numeric)
   and exists (select 1 from korva_pcp.familia_lote f
                where f.id_parametro_lote = p.id_parametro_lote
                  and f.id_familia = CAST(:ID_FAMILIA AS numeric)))");

const QString kLoteSql = QStringLiteral(R"(SELECT /*PRG #5107*/ P.ID_PARAMETRO_LOTE, P.DESCRICAO
  FROM KORVA_PCP.PARAMETRO_LOTE P
 WHERE P.NUMERO_LOTE = CAST(:NUMERO_LOTE AS numeric)
   AND P.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric))");

// The company's lots the user may use for the species.
const QString kBuscaLoteSql = QStringLiteral(
    R"( SELECT /*PRG #5107*/ l.numero_lote "Número Lote", l.descricao "Descrição", l.codigo_empresa "Empresa", l.origem "Origem", l.operacao "Operação"   FROM korva_pcp.parametro_lote l   WHERE l.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)
   AND EXISTS (SELECT 1 FROM korva_pcp.parametro_lote_usuario u
                WHERE u.id_parametro_lote = l.id_parametro_lote
                  AND u.usuario LIKE :USUARIO)
   AND EXISTS (SELECT 1 FROM korva_pcp.parametro_lote_especie e
                WHERE e.id_parametro_lote = l.id_parametro_lote
                  AND e.id_especie_gado = CAST(:ID_ESPECIE_GADO AS numeric)))");

// Appended to queries that end in their WHERE conditions and name the lot table l; a query using
// it must also bind ID_FAMILIA.
const QString kLotesDaFamilia = QStringLiteral(R"(
   AND EXISTS (SELECT 1 FROM korva_pcp.familia_lote f
                WHERE f.id_parametro_lote = l.id_parametro_lote
                  AND f.id_familia = CAST(:ID_FAMILIA AS numeric)))");

// Q_Lote: the lot (any of the company's when none is chosen) the user may use for the species and,
// with yield control, the order's family.
const QString kLotePermitidoSql = QStringLiteral(R"(SELECT /*PRG #5107*/ 1 FROM korva_pcp.parametro_lote l
 WHERE l.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)
   AND l.id_parametro_lote = CASE WHEN CAST(:ID_PARAMETRO_LOTE AS numeric) = 0 THEN l.id_parametro_lote
                                  ELSE CAST(:ID_PARAMETRO_LOTE AS numeric) END
   AND EXISTS (SELECT 1 FROM korva_pcp.parametro_lote_usuario u
                WHERE u.id_parametro_lote = l.id_parametro_lote AND u.usuario LIKE :USUARIO)
   AND EXISTS (SELECT 1 FROM korva_pcp.parametro_lote_especie e
                WHERE e.id_parametro_lote = l.id_parametro_lote
                  AND e.id_especie_gado = CAST(:ID_ESPECIE_GADO AS numeric)))");

// The lot field as a number; null when it holds none.
QVariant numeroLote(const QString& texto)
{
    // Text that is no number becomes a null bind, and a comparison with null finds no lot, so
    // "abc" ends like an unknown lot instead of failing in the CAST.
    bool ok = false;
    const double numero = texto.trimmed().toDouble(&ok);
    return ok ? QVariant(numero) : QVariant();
}

} // namespace

QVariant StationCore::especieSelecionada() const
{
    // The combo's index is used directly as the position in m_especies, so both must keep the same
    // order. No selection gives null, which matches no species in the lot queries.
    const int i = m_view.index(ctl::cmbEspecie);
    return i >= 0 && i < m_especies.size() ? m_especies[i].value(QStringLiteral("ID_ESPECIE_GADO")) : QVariant();
}

// Runs for stock control version 1 only. An empty field returns early and leaves the stored lot id
// as it was. With yield control the id comes from the family query; without it, from the plain
// lookup by number and company that also supplies the description.
void StationCore::Edit4Exit()
{
    const QString texto = m_view.text(ctl::Edit4).trimmed();
    if (m_state.versaoControleEstoque != 1 || texto.isEmpty())
        return;
    const QVariant numero = numeroLote(texto);
    if (m_state.utiliza_rendimento == 1) {
        Query daFamilia(kLoteDaFamiliaSql);
        daFamilia.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa())
            .bind(QStringLiteral("NUMERO_LOTE"), numero)
            .bind(QStringLiteral("ID_FAMILIA"), familiaDaOrdem());
        const Row lote = fetchRow(daFamilia);
        if (!lote.isEmpty()) {
            m_state.id_parametro_lote = lote.value(QStringLiteral("ID_PARAMETRO_LOTE")).toDouble();
            if (modo() == ModoBalanca || modo() == ModoManual)
                m_view.setEnabled(ctl::SpeedButton10, true);
        } else {
            // Id 0 means no lot chosen, so a lot outside the family does not leave the previous
            // one in force. The lookup below still runs, and the refused lot's description is
            // shown.
            m_state.id_parametro_lote = 0;
            m_view.setEnabled(ctl::SpeedButton10, false);
            platform::operatorInteraction().error(QStringLiteral("Este Lote não pertence à Família ")
                                                  + m_list.orderText("DESC_FAMILIA") + QStringLiteral("!"));
        }
    }
    Query lote(kLoteSql);
    lote.bind(QStringLiteral("NUMERO_LOTE"), numero).bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa());
    const Row row = fetchRow(lote);
    // With yield control the id was settled above and must not be overwritten, as this query does
    // not look at the family. An unknown number gives an empty row, hence id 0 and an empty
    // description.
    if (m_state.utiliza_rendimento != 1)
        m_state.id_parametro_lote = row.value(QStringLiteral("ID_PARAMETRO_LOTE")).toDouble();
    m_view.setCaption(ctl::lblDescricaoLote, row.value(QStringLiteral("DESCRICAO")).toString());
}

bool StationCore::lotePermitido(const QVariant& especie)
{
    QString sql = kLotePermitidoSql;
    if (m_state.utiliza_rendimento == 1)
        sql += kLotesDaFamilia;
    Query lote(sql + QStringLiteral(" LIMIT 1"));
    // Id 0 makes the CASE compare each lot with itself, so the answer becomes whether the user has
    // some permitted lot for the species; another id tests that lot alone.
    lote.bind(QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa())
        .bind(QStringLiteral("ID_PARAMETRO_LOTE"), m_state.id_parametro_lote)
        .bind(QStringLiteral("USUARIO"), services::Get_Usuario())
        .bind(QStringLiteral("ID_ESPECIE_GADO"), especie);
    if (m_state.utiliza_rendimento == 1)
        lote.bind(QStringLiteral("ID_FAMILIA"), familiaDaOrdem());
    return !lote.scalar().isNull();
}

QString StationCore::sqlBuscaLote() const
{
    return m_state.utiliza_rendimento == 1 ? kBuscaLoteSql + kLotesDaFamilia : kBuscaLoteSql;
}

// Follows the same utiliza_rendimento test as sqlBuscaLote, so that ID_FAMILIA is supplied exactly
// when the text holds its placeholder. Change the two together.
StationCore::Parametros StationCore::parametrosBuscaLote() const
{
    Parametros valores{{QStringLiteral("CODIGO_EMPRESA"), m_list.codigoEmpresa()},
                       {QStringLiteral("USUARIO"), services::Get_Usuario()},
                       {QStringLiteral("ID_ESPECIE_GADO"), especieSelecionada()}};
    if (m_state.utiliza_rendimento == 1)
        valores << qMakePair(QStringLiteral("ID_FAMILIA"), familiaDaOrdem());
    return valores;
}

void StationCore::SpeedButton12Click()
{
    m_view.focus(ctl::Edit4);
    const QVariant escolhido = m_screen.pesquisar(sqlBuscaLote(), parametrosBuscaLote(), 1, 2, 1);
    if (escolhido.isNull())
        return;
    // The picked number is only text at this point; the call below turns it into the lot id and
    // applies the family check. A cancelled search returned earlier, with the lot untouched.
    m_view.setText(ctl::Edit4, escolhido.toString());
    Edit4Exit();
}

} // namespace korva::station
