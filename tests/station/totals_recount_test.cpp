/*
 * Checks the totals that StationCore::lerTotais reads against an independent count of the same
 * data. The recount is one SQL statement over the whole plant; both results are turned into lists
 * of NAME=value text, so a mismatch names its column. Set-up lays down a known mix of weighings,
 * reversals and returns, which the first test reads through many tables, products and days. The
 * second test runs a series of named writes and, after each one, also compares the per-order
 * totals kept by the database with a recount by order. All rows share one database, so the writes
 * build on one another.
 */
#include "db/databases.h"
#include "db/query.h"
#include "db/transaction.h"
#include "station/query_rows.h"
#include "station/station_core.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QtTest>
#include <algorithm>
#include <functional>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

namespace {

// The totals counted the plain way: every weighing of the plant grouped by order, every order of
// the plant with what it registered, then the day's, the order table's and the product's lines
// picked from all of them.
const QString kRecontagemSql = QStringLiteral(
    "WITH REG AS (\n"
    "SELECT ID_ORDEM_PRODUCAO, COUNT(*) AS QTDE_REG, SUM(PESO) AS PESO_REG\n"
    "  FROM KORVA_PEC.PESAGEM_DESOSSA GROUP BY ID_ORDEM_PRODUCAO),\n"
    "ORD AS (\n"
    "SELECT O.ID_TABELA_PCP, T.ORIGEM, T.DATA_PROGRAMACAO, PR.CODIGO_PRODUTO, L.PERMITIR_SUBST_MP_ENT_PROD,\n"
    "       UPPER(COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN')) AS UNIDADE, COALESCE(O.QUANTIDADE, 0) AS QUANTIDADE,\n"
    "       ROUND(CASE WHEN COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') = 'KG' THEN COALESCE(O.QUANTIDADE, 0)\n"
    "                  ELSE COALESCE(O.QUANTIDADE, 0) * COALESCE(PR.PESO_BRUTO, 1) END, 3) AS PESO_PRODUZIR,\n"
    "       ROUND(CASE WHEN COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') = 'KG'\n"
    "                  THEN COALESCE(O.QUANTIDADE, 0) / COALESCE(NULLIF(PR.PESO_BRUTO, 0), 1)\n"
    "                  ELSE COALESCE(O.QUANTIDADE, 0) END, 3) AS QTDE_PRODUZIR,\n"
    "       COALESCE(R.QTDE_REG, 0) AS QTDE_REG, COALESCE(R.PESO_REG, 0) AS PESO_REG\n"
    "  FROM KORVA_PCP.ORDEM_PRODUCAO O\n"
    "  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = O.ID_TABELA_PCP\n"
    "  JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO\n"
    "  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO\n"
    "  LEFT JOIN REG R ON R.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO),\n"
    "OP AS (SELECT * FROM ORD WHERE ID_TABELA_PCP = CAST(:TABELA AS numeric) AND ORIGEM <> 'I' AND QTDE_PRODUZIR > 0),\n"
    "PROD AS (\n"
    "SELECT UNIDADE, QTDE_REG, PESO_REG,\n"
    "       CASE WHEN ORIGEM = 'I' THEN QUANTIDADE ELSE PESO_PRODUZIR END AS PESO_PRODUZIR,\n"
    "       CASE WHEN ORIGEM = 'I' THEN 0 ELSE QTDE_PRODUZIR END AS QTDE_PRODUZIR\n"
    "  FROM ORD\n"
    " WHERE ID_TABELA_PCP = CAST(:TABELA AS numeric)\n"
    "   AND CASE PERMITIR_SUBST_MP_ENT_PROD\n"
    "       WHEN 0 THEN CODIGO_PRODUTO = CAST(NULLIF(:PRODUTO, '') AS numeric)\n"
    "       WHEN 1 THEN COALESCE(CAST(NULLIF(:PRINCIPAL, '') AS numeric), 0) IN (0, CODIGO_PRODUTO)\n"
    "       ELSE false END),\n"
    "PRODUTO AS (SELECT * FROM PROD WHERE PESO_PRODUZIR > 0),\n"
    "DIA AS (SELECT * FROM ORD WHERE ORIGEM = 'P' AND DATA_PROGRAMACAO = CAST(:DIA AS date)\n"
    "                         AND COALESCE(:TIPO_LINHA, ' ') <> 'I' AND PESO_PRODUZIR > 0)\n"
    "SELECT (SELECT COALESCE(SUM(QTDE_REG), 0) FROM DIA) AS QTDE_REG_DIA,\n"
    "       (SELECT COALESCE(SUM(PESO_REG), 0) FROM DIA) AS PESO_REG_DIA,\n"
    "       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM DIA) AS QTDE_REST_DIA,\n"
    "       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM DIA) AS PESO_REST_DIA,\n"
    "       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM OP) AS QTDE_REG_OP,\n"
    "       (SELECT COALESCE(SUM(PESO_REG), 0) FROM OP) AS PESO_REG_OP,\n"
    "       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM OP) AS QTDE_REST_OP,\n"
    "       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM OP) AS PESO_REST_OP,\n"
    "       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM PRODUTO) AS QTDE_REG_PRODUTO,\n"
    "       (SELECT COALESCE(SUM(PESO_REG), 0) FROM PRODUTO) AS PESO_REG_PRODUTO,\n"
    "       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM PRODUTO) AS QTDE_REST_PRODUTO,\n"
    "       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM PRODUTO) AS PESO_REST_PRODUTO,\n"
    "       (SELECT MAX(UNIDADE) FROM PRODUTO) AS UNIDADE_REGISTRADA_PRODUTO,\n"
    "       (SELECT COALESCE(SUM(PESO_PRODUZIR), 0) - COALESCE(SUM(PESO_REG), 0) FROM PRODUTO) AS RESTANTES");

// The order must match the values array in descrito, since the two are paired by index. A column
// added in one place only would put names on the wrong values or read past the end of the array.
const char* const kColunas[] = {"QTDE_REG_DIA", "PESO_REG_DIA", "QTDE_REST_DIA", "PESO_REST_DIA",
                                "QTDE_REG_OP", "PESO_REG_OP", "QTDE_REST_OP", "PESO_REST_OP",
                                "QTDE_REG_PRODUTO", "PESO_REG_PRODUTO", "QTDE_REST_PRODUTO", "PESO_REST_PRODUTO",
                                "UNIDADE_REGISTRADA_PRODUTO", "RESTANTES"};

// Both sides of a comparison pass through here, so numbers are compared as text, without a
// tolerance. A count of 3 becomes QTDE_REG_OP=3.
QStringList descrito(const Totals& t)
{
    const QVariant valores[] = {t.QTDE_REG_DIA, t.PESO_REG_DIA, t.QTDE_REST_DIA, t.PESO_REST_DIA,
                                t.QTDE_REG_OP, t.PESO_REG_OP, t.QTDE_REST_OP, t.PESO_REST_OP,
                                t.QTDE_REG_PRODUTO, t.PESO_REG_PRODUTO, t.QTDE_REST_PRODUTO, t.PESO_REST_PRODUTO,
                                t.UNIDADE_REGISTRADA_PRODUTO, t.RESTANTES};
    QStringList linhas;
    for (std::size_t i = 0; i < std::size(kColunas); ++i)
        linhas << QString::fromLatin1(kColunas[i]) + u'=' + valores[i].toString();
    return linhas;
}

// Counts the totals from scratch for one table, product and day. An order in KG has its quantity
// as the weight to produce, and that quantity divided by the product's gross weight as its count;
// an order in another unit has the quantity as its count and multiplies it for the weight. With a
// gross weight of 2, 10 KG give 10 and 5, while 10 UN give 20 and 10. A missing gross weight is
// taken as 1.
QStringList recontagem(double tabela, const QString& produto, const QString& principal, const QString& tipoLinha,
                       const QDate& dia)
{
    db::Query query(test::adminConnection(), kRecontagemSql);
    // TABELA stands twice in the statement, for the table's lines and for the product's, and is
    // bound once by name.
    query.bind(QStringLiteral("TABELA"), tabela)
        .bind(QStringLiteral("PRODUTO"), produto)
        .bind(QStringLiteral("PRINCIPAL"), principal)
        .bind(QStringLiteral("TIPO_LINHA"), tipoLinha)
        .bind(QStringLiteral("DIA"), dia);
    // The outer SELECT has no FROM, so there is one row even for a table without orders; the sums
    // in it are then 0 through COALESCE.
    const Row linha = fetchRow(query);
    Totals t;
    const auto numero = [&linha](const char* coluna) { return linha.value(QString::fromLatin1(coluna)).toDouble(); };
    t.QTDE_REG_DIA = numero("QTDE_REG_DIA");
    t.PESO_REG_DIA = numero("PESO_REG_DIA");
    t.QTDE_REST_DIA = numero("QTDE_REST_DIA");
    t.PESO_REST_DIA = numero("PESO_REST_DIA");
    t.QTDE_REG_OP = numero("QTDE_REG_OP");
    t.PESO_REG_OP = numero("PESO_REG_OP");
    t.QTDE_REST_OP = numero("QTDE_REST_OP");
    t.PESO_REST_OP = numero("PESO_REST_OP");
    t.QTDE_REG_PRODUTO = numero("QTDE_REG_PRODUTO");
    t.PESO_REG_PRODUTO = numero("PESO_REG_PRODUTO");
    t.QTDE_REST_PRODUTO = numero("QTDE_REST_PRODUTO");
    t.PESO_REST_PRODUTO = numero("PESO_REST_PRODUTO");
    // MAX over no orders is NULL, which becomes an empty string here. The station must also give
    // an empty unit when no order matches the product.
    t.UNIDADE_REGISTRADA_PRODUTO = linha.value(QStringLiteral("UNIDADE_REGISTRADA_PRODUTO")).toString();
    t.RESTANTES = numero("RESTANTES");
    return descrito(t);
}

// Inserts a weighing directly, without the station's routines. The weight is text so that it
// enters the SQL exactly as written, and caixa is pasted in as SQL too, which is why its default
// is the word NULL. The number must be known to the caller, because estorna finds the weighing by
// order and number.
void pesa(int ordem, int numero, const QString& peso, const QString& caixa = QStringLiteral("NULL"))
{
    exec(QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, "
                        "id_lote_entrada) VALUES (nextval('korva_pec.sq_pesagem_desossa'), %1, %2, %3, %4)")
             .arg(ordem)
             .arg(numero)
             .arg(peso, caixa));
}

// As the station reverses a weighing: through the reversal routine, which also frees its box.
void estorna(int ordem, int numero)
{
    // The routine is selected from the weighing's own row, which supplies the id, box, weight and
    // product. If no row matches the order and number, the routine is not called and no error is
    // raised, so a wrong number would pass unnoticed.
    exec(QStringLiteral("SELECT korva_pec.pkg_pesagem_desossa__estornar_etiqueta("
                        "p_id_pesagem_desossa => p.id_pesagem_desossa, p_id_lote_entrada => p.id_lote_entrada, "
                        "p_codigo_barras => NULL, p_produto_composto => 0::smallint, p_especie_movimento => NULL, "
                        "p_peso => p.peso, p_sequencial_produto => p.sequencial_produto, p_tipo_movimento => NULL, "
                        "p_numero_caixa => NULL, p_id_parametro_lote => NULL, p_quantidade => 0, "
                        "p_id_linha_producao => 1, p_codigo_almoxarifado => 10) "
                        "FROM korva_pec.pesagem_desossa p WHERE p.id_ordem_producao = %1 AND p.numero = %2")
             .arg(ordem)
             .arg(numero));
}

// The registered count and weight of each order that has weighings, "order:count:weight": as the
// database keeps them, and counted over every weighing of the plant.
QStringList linhasDe(const QString& sql)
{
    db::Query query(test::adminConnection(), sql);
    query.exec();
    QStringList linhas;
    while (query.next())
        linhas << query.value(0).toString();
    return linhas;
}

// Nothing in these tests writes to total_ordem_pesagem; its rows have to follow the weighings by
// the database's own means.
QStringList totaisMantidos()
{
    return linhasDe(QStringLiteral("SELECT id_ordem_producao || ':' || qtde_reg || ':' || peso_reg "
                                   "FROM korva_pec.total_ordem_pesagem ORDER BY id_ordem_producao"));
}

// The cast fixes the weight at three decimals, so that equal weights also give equal text: three
// weighings of 0.75 on order 2 read 2:3:2.250. An order without weighings forms no group and has
// no line, so a row kept for it with zeros would count as a difference.
QStringList totaisRecontados()
{
    return linhasDe(QStringLiteral("SELECT id_ordem_producao || ':' || count(*) || ':' || "
                                   "CAST(coalesce(sum(peso), 0) AS numeric(15,3)) FROM korva_pec.pesagem_desossa "
                                   "GROUP BY id_ordem_producao ORDER BY id_ordem_producao"));
}

// The colon belongs to the prefix: without it order 1 would also match the lines of orders 10, 11
// and 12.
bool temPesagens(const QStringList& totais, int ordem)
{
    const QString prefixo = QString::number(ordem) + u':';
    return std::any_of(totais.begin(), totais.end(), [&prefixo](const QString& t) { return t.startsWith(prefixo); });
}

// The condition is SQL text that must use the alias p and the parameter :VALOR. Ids come from a
// sequence, so the highest one is the latest weighing. When nothing matches, max() is NULL and the
// result is 0.
double idPesagem(const QString& condicao, const QVariant& valor)
{
    db::Query query(test::adminConnection(),
                    QStringLiteral("SELECT max(p.id_pesagem_desossa) FROM korva_pec.pesagem_desossa p WHERE ") + condicao);
    query.bind(QStringLiteral("VALOR"), valor);
    return query.scalar().toDouble();
}

// The answer changes as the writes go on. After the pieces have been recorded it is the 11.25 one
// of order 2; once that is reversed it is the 10.5 one, which the weight correction then raises to
// 11.
double ultimaPesagemDaOrdem(int ordem)
{
    return idPesagem(QStringLiteral("p.id_ordem_producao = CAST(:VALOR AS numeric)"), ordem);
}

// A box may have several weighings; this gives the one with the highest id, so for the box of two
// pieces the later of them.
double pesagemDaCaixa(const QString& numeroCaixa)
{
    return idPesagem(QStringLiteral("p.id_lote_entrada = (SELECT l.id_lote_entrada FROM korva_pcp.lote_entrada l "
                                    "WHERE l.numero_caixa = :VALOR)"),
                     numeroCaixa);
}

// What the station writes, through its routines on the operator's connection.
void gravaComoEstacao(int ordem, const QString& peso, const QString& numeroCaixa = QString())
{
    db::Query query(QStringLiteral(
        "SELECT korva_pec.pkg_pesagem_desossa__gravar_peca(p_id_pesagem_desossa => "
        "nextval('korva_pec.sq_pesagem_desossa'), p_id_ordem_producao => CAST(:ORDEM AS numeric), "
        "p_peso => CAST(:PESO AS numeric), p_sequencial_produto => NULL, p_usuario => 'operador', "
        "p_forma_entrada => 'L', p_nome_terminal => 'DESOSSA01', p_id_lote_entrada => "
        "(SELECT l.id_lote_entrada FROM korva_pcp.lote_entrada l WHERE l.numero_caixa = :CAIXA))"));
    // Without a box number NULL is bound, the inner SELECT finds no lot and the piece is stored
    // without a box. A number that does not exist gives the same result, with no error.
    query.bind(QStringLiteral("ORDEM"), ordem)
        .bind(QStringLiteral("PESO"), peso)
        .bind(QStringLiteral("CAIXA"), numeroCaixa.isEmpty() ? QVariant() : QVariant(numeroCaixa))
        .exec();
}

// Calls the same routine as estorna, but finds the weighing by id and names no connection, so it
// runs on the operator's one. With the id 0 of a failed lookup it selects no row and reverses
// nothing.
void estornaComoEstacao(double idPesagemDesossa)
{
    db::Query query(QStringLiteral(
        "SELECT korva_pec.pkg_pesagem_desossa__estornar_etiqueta("
        "p_id_pesagem_desossa => p.id_pesagem_desossa, p_id_lote_entrada => p.id_lote_entrada, "
        "p_codigo_barras => NULL, p_produto_composto => 0::smallint, p_especie_movimento => NULL, "
        "p_peso => p.peso, p_sequencial_produto => p.sequencial_produto, p_tipo_movimento => NULL, "
        "p_numero_caixa => NULL, p_id_parametro_lote => NULL, p_quantidade => 0, "
        "p_id_linha_producao => 1, p_codigo_almoxarifado => 10) "
        "FROM korva_pec.pesagem_desossa p WHERE p.id_pesagem_desossa = CAST(:ID AS numeric)"));
    query.bind(QStringLiteral("ID"), idPesagemDesossa).exec();
}

// Two returns from the box order 1 consumed, the first of them reversed.
void retornosComoEstacao()
{
    // Returns the id of the new return, which the reversal below needs. Of the 2.5 and 1.25 given
    // back, the 1.25 stays.
    const auto retorna = [](const QString& peso) {
        db::Query query(QStringLiteral("SELECT o_id_entrada_desossa_retorno FROM "
                                       "korva_pec.pkg_entrada_desossa_retorno__grava_retorno("
                                       "1, 11, CAST(:PESO AS numeric), 1, 0, 1, 'DESOSSA01')"));
        query.bind(QStringLiteral("PESO"), peso);
        return query.scalar();
    };
    const QVariant primeiro = retorna(QStringLiteral("2.5"));
    retorna(QStringLiteral("1.25"));
    db::Query(QStringLiteral("SELECT korva_pec.pkg_entrada_desossa_retorno__estorna_retorno("
                             "CAST(:ID AS numeric), 1)"))
        .bind(QStringLiteral("ID"), primeiro)
        .exec();
}

// The writes of a shift, one kind per name; each leaves the plant as the next one expects.
const QHash<QString, std::function<void()>>& escritas()
{
    // The keys are the texts of the escrita column in the data function, and both must change
    // together. The lambdas look up their weighings when they are called, so they see what the
    // earlier writes have left.
    static const QHash<QString, std::function<void()>> porNome{
        {QStringLiteral("pieces"),
         [] {
             gravaComoEstacao(2, QStringLiteral("10.5"));
             gravaComoEstacao(2, QStringLiteral("11.25"));
             // Order 12 has no weighing until now, so its kept total has to appear with this
             // piece. The move to order 4 later on depends on it.
             gravaComoEstacao(12, QStringLiteral("0.125"));
         }},
        {QStringLiteral("box of two pieces"),
         [] {
             // Both pieces are written before the commit, so the total of order 1 has to take in
             // two changes from one transaction: 2 weighings and 13.75 in weight.
             db::Transaction transacao(db::database());
             gravaComoEstacao(1, QStringLiteral("7.5"), QStringLiteral("00000001"));
             gravaComoEstacao(1, QStringLiteral("6.25"), QStringLiteral("00000001"));
             transacao.commit();
         }},
        {QStringLiteral("returns"), retornosComoEstacao},
        {QStringLiteral("piece reversed"), [] { estornaComoEstacao(ultimaPesagemDaOrdem(2)); }},
        {QStringLiteral("box reversed"), [] { estornaComoEstacao(pesagemDaCaixa(QStringLiteral("00000001"))); }},
        {QStringLiteral("moved"),
         [] {
             // Moves the single weighing of order 12, so the kept totals must take it off one
             // order and add it to another. Number 900 stays clear of numbers 1 and 2, already
             // used on order 4.
             exec(QStringLiteral("UPDATE korva_pec.pesagem_desossa SET id_ordem_producao = 4, numero = 900 "
                                 "WHERE id_ordem_producao = 12"));
         }},
        {QStringLiteral("weight corrected"),
         [] {
             // Changes the weight while the count stays the same, which shows whether the kept
             // weight follows an update as well as inserts and deletes.
             test::adminQuery(QStringLiteral("UPDATE korva_pec.pesagem_desossa SET peso = peso + 0.5 "
                                             "WHERE id_pesagem_desossa = CAST(:ID AS numeric)"))
                 .bind(QStringLiteral("ID"), ultimaPesagemDaOrdem(2))
                 .exec();
         }},
        {QStringLiteral("last of an order reversed"), [] { estornaComoEstacao(ultimaPesagemDaOrdem(5)); }},
        {QStringLiteral("several orders deleted"),
         [] { exec(QStringLiteral("DELETE FROM korva_pec.pesagem_desossa WHERE id_ordem_producao IN (9, 10, 11)")); }},
        {QStringLiteral("other columns"),
         [] {
             // Assigns the column to itself: the rows are updated, but neither the order nor the
             // weight changes, so the totals must stay as they are.
             exec(QStringLiteral("UPDATE korva_pec.pesagem_desossa SET data_movimento = data_movimento "
                                 "WHERE id_ordem_producao IN (1, 2, 4)"));
         }},
    };
    return porNome;
}

} // namespace

// The station's totals read only the orders and weighings they sum; they must still equal the
// totals counted over every weighing of the plant, on every day and kind of table.
class TotalsRecountTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("totals-recount"));
        // Of the demo plant's orders: 1 to 3 on today's table 1, 4 and 5 on today's table 2, 6
        // yesterday, 7 two days ago (with two weighings), 8 tomorrow, 9 a trimming table, 10 an
        // industrial one, 11 another line's, 12 today's table 9 (none weighed); order 1 holds a
        // weighing of box 11.
        exec(QStringLiteral("UPDATE korva_ven.produto SET peso_bruto = 0 WHERE sequencial_produto = 5;"
                            "UPDATE korva_pcp.ordem_producao SET codigo_unidade_medida = NULL WHERE id_ordem_producao = 2"));
        // Numbers 101 to 105 weigh 11.125 to 15.125, all different, so a wrong weighing left out
        // would show in the sum. The reversal of 103 takes off 13.125 and leaves 52.5 of these
        // five.
        for (int n = 1; n <= 5; ++n)
            pesa(1, 100 + n, QStringLiteral("1%1.125").arg(n));
        for (int n = 1; n <= 3; ++n)
            pesa(2, n, QStringLiteral("0.75"));
        for (int n = 1; n <= 4; ++n)
            pesa(3, n, QStringLiteral("9.8"));
        pesa(4, 1, QStringLiteral("60.2"));
        pesa(4, 2, QStringLiteral("59.9"));
        pesa(5, 1, QStringLiteral("20.05"));
        for (int n = 1; n <= 3; ++n)
            pesa(6, n, QStringLiteral("8%1.5").arg(n));
        pesa(8, 1, QStringLiteral("77"));
        pesa(9, 1, QStringLiteral("40.4"));
        pesa(10, 1, QStringLiteral("24.5"));
        pesa(10, 2, QStringLiteral("25.5"));
        pesa(11, 1, QStringLiteral("30"));
        // Adds number 4 to order 2 with box 4, already marked as cancelled. It is reversed again
        // below, which leaves order 2 with three weighings of 0.75, 2.25 in all.
        exec(QStringLiteral("UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 4;"
                            "INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso,"
                            " id_lote_entrada) VALUES (nextval('korva_pec.sq_pesagem_desossa'), 2, 4, 12.3, 4)"));
        // Reversals: every weighing of order 3, one in the middle of order 1, the box weighing.
        for (int n = 1; n <= 4; ++n)
            estorna(3, n);
        estorna(1, 103);
        estorna(2, 4);
        // Returns from the box weighed on order 1 give back raw material, not weighings.
        exec(QStringLiteral("SELECT * FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno(1, 11, 2.5, 1, 0, 1, 'T1');"
                            "SELECT * FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno(1, 11, 1.25, 1, 0, 1, 'T1')"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void totals_equal_a_full_recount_data()
    {
        QTest::addColumn<double>("tabela");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("principal");
        QTest::addColumn<QString>("tipoLinha");
        // Days from today, added to the current date when the row runs; -1 is yesterday.
        QTest::addColumn<int>("dias");
        QTest::addColumn<bool>("substituiMateriaPrima");
        QTest::newRow("today's table, its main product") << 1.0 << "1001" << "1001" << "P" << 0 << false;
        // Order 2 has its unit set to NULL during set-up; the recount treats it as UN and reports
        // that unit.
        QTest::newRow("today's table, a product in no unit") << 1.0 << "2001" << "1001" << "P" << 0 << false;
        QTest::newRow("today's table, the product all reversed") << 1.0 << "2002" << "1001" << "P" << 0 << false;
        // An empty product becomes NULL in the recount and equals no code, so the product's totals
        // are 0 and its unit is empty, while the day's and the table's lines are still filled.
        QTest::newRow("today's table, no product typed") << 1.0 << "" << "1001" << "P" << 0 << false;
        // With a gross weight of 0, an order in units has no weight to produce. The recount leaves
        // it out of the day's and the product's lines but keeps it in the table's, which look at
        // the count. An order in KG divides by 1 instead.
        QTest::newRow("today's second table, a product without weight") << 2.0 << "2003" << "1002" << "P" << 0 << false;
        // The day's lines follow the date and the others follow the table, so here they describe
        // different orders. The next row puts the same table on its own day.
        QTest::newRow("yesterday's table on today's day") << 3.0 << "1001" << "1001" << "P" << 0 << false;
        QTest::newRow("yesterday's table on its day") << 3.0 << "1001" << "1001" << "P" << -1 << false;
        QTest::newRow("two days ago") << 4.0 << "1001" << "1001" << "P" << -2 << false;
        QTest::newRow("tomorrow") << 5.0 << "1001" << "1001" << "P" << 1 << false;
        QTest::newRow("trimming table") << 6.0 << "1001" << "1001" << "T" << 0 << false;
        QTest::newRow("industrial table") << 7.0 << "2004" << "2004" << "I" << 0 << false;
        QTest::newRow("another line's table") << 8.0 << "2004" << "2004" << "P" << 0 << false;
        QTest::newRow("a table of no order") << 999.0 << "1001" << "1001" << "P" << 0 << false;
        QTest::newRow("a day without tables") << 1.0 << "1001" << "1001" << "P" << 30 << false;
        // With substitutes allowed the recount ignores the typed product and goes by the
        // principal, so 2001 gives the totals of 1001. An empty principal or 0, as in the two rows
        // after this, takes in all the orders of the table.
        QTest::newRow("substitutes allowed, principal named") << 1.0 << "2001" << "1001" << "P" << 0 << true;
        QTest::newRow("substitutes allowed, no principal") << 1.0 << "2001" << "" << "P" << 0 << true;
        QTest::newRow("substitutes allowed, principal 0") << 2.0 << "2003" << "0" << "P" << 0 << true;
    }
    void totals_equal_a_full_recount()
    {
        QFETCH(double, tabela);
        QFETCH(QString, produto);
        QFETCH(QString, principal);
        QFETCH(QString, tipoLinha);
        QFETCH(int, dias);
        QFETCH(bool, substituiMateriaPrima);
        // There is no WHERE, so the setting is written to all the lines for each data row, and no
        // row depends on what the one before it left.
        exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET permitir_subst_mp_ent_prod = %1")
                 .arg(substituiMateriaPrima ? 1 : 0));
        const QDate dia = QDate::currentDate().addDays(dias);
        const QStringList lidos = descrito(StationCore::lerTotais(tabela, produto, principal, tipoLinha, dia));
        QCOMPARE(lidos, recontagem(tabela, produto, principal, tipoLinha, dia));
    }

    // After each kind of write a shift makes, in turn, the totals the database keeps equal a
    // recount over every weighing, orders left without weighings included, and the station's
    // totals still equal the full recount.
    void kept_totals_equal_a_recount_after_each_write_data()
    {
        QTest::addColumn<QString>("escrita");
        QTest::addColumn<bool>("mudaPesagens");
        // The order whose weighings the write must use up, or 0 when there is none to check.
        QTest::addColumn<int>("ordemZerada");
        // The rows have to run in this order. The reversals need the pieces and the box recorded
        // first, and the move needs the weighing that the pieces give to order 12.
        QTest::newRow("pieces recorded by the station") << "pieces" << true << 0;
        QTest::newRow("a box of two pieces in one transaction") << "box of two pieces" << true << 0;
        QTest::newRow("returns and a return's reversal") << "returns" << false << 0;
        QTest::newRow("a piece reversed by the station") << "piece reversed" << true << 0;
        QTest::newRow("the box of two pieces reversed") << "box reversed" << true << 0;
        QTest::newRow("a weighing moved to another order") << "moved" << true << 12;
        QTest::newRow("a weight corrected") << "weight corrected" << true << 0;
        // Order 5 was given one weighing during set-up, so a single reversal leaves it with none.
        QTest::newRow("an order's last weighing reversed") << "last of an order reversed" << true << 5;
        // One statement empties orders 9, 10 and 11. Order 10 is checked by name; the other two
        // are covered by the comparison of the whole lists.
        QTest::newRow("several orders' weighings deleted at once") << "several orders deleted" << true << 10;
        QTest::newRow("other columns of weighings changed") << "other columns" << false << 0;
    }
    void kept_totals_equal_a_recount_after_each_write()
    {
        QFETCH(QString, escrita);
        QFETCH(bool, mudaPesagens);
        QFETCH(int, ordemZerada);
        const QStringList antes = totaisRecontados();
        // A name that is not in the hash gives an empty std::function, and calling it throws.
        escritas().value(escrita)();
        const QStringList depois = totaisRecontados();
        // Guards against a write that hit no rows: the totals would still agree, but nothing would
        // have been tested. For returns and other columns it demands the opposite, that the
        // recount stays the same.
        QCOMPARE(depois != antes, mudaPesagens);
        if (ordemZerada != 0) {
            // Checked before the write as well, since an order that was empty from the start would
            // prove nothing.
            QVERIFY(temPesagens(antes, ordemZerada));
            QVERIFY(!temPesagens(depois, ordemZerada));
        }
        QCOMPARE(totaisMantidos(), depois);
        // One date serves both sides, so a change of day between the two reads cannot make them
        // differ.
        const QDate hoje = QDate::currentDate();
        for (const double tabela : {1.0, 2.0}) {
            // No product is typed, so the product's lines depend on whether substitutes are
            // allowed. The last row of the previous test leaves that on, and the recount then goes
            // by principal 1001.
            const QStringList lidos = descrito(StationCore::lerTotais(tabela, QString(), QStringLiteral("1001"),
                                                                      QStringLiteral("P"), hoje));
            QCOMPARE(lidos, recontagem(tabela, QString(), QStringLiteral("1001"), QStringLiteral("P"), hoje));
        }
    }
};

KORVA_TEST(TotalsRecountTest)
#include "totals_recount_test.moc"
