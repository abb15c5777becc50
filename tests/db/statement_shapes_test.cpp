/*
 * Checks that a collection of SQL statements still parses and plans on a PostgreSQL test database,
 * without running them. A data slot gathers the rows from a set of helper functions; a row holds
 * the statement text and a flag that picks one of two connections. The test function rewrites the
 * named binds to positional ones, prepares the statement under a fixed name, explains it with NULL
 * arguments and drops it again. Rows share the two sessions, so a prepared statement left behind
 * would break the next row on that connection.
 */
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::DbError;
using korva::db::Query;

namespace {

// ":NAME" binds become "$n" (the same name, the same number); quoted literals and "::" casts stay.
QString toPositional(const QString& sql, int* parameterCount)
{
    // Grows by one character per loop pass, except where a whole bind is replaced at once. Traced:
    // "a = :ID AND b = :X OR c = :id" gives "a = $1 AND b = $2 OR c = $1" and a count of 2.
    QString out;
    // Distinct bind names in the order of their first appearance. Position plus one is the
    // parameter number, as PostgreSQL counts from $1, so the final size of the list is also the
    // highest number used.
    QStringList names;
    // Needed because a literal may hold a colon followed by a letter: without this flag 'HH24:MI'
    // in the "station parameters" row would turn into 'HH24$1' and count as a parameter.
    bool inLiteral = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // A doubled quote inside a literal flips the flag twice and leaves it right: over 'a''b'
        // the state runs in, out, in, out. Double quotes are not tracked, so a quoted column name
        // in a statement must not hold a colon followed by a letter.
        if (c == u'\'') {
            inLiteral = !inLiteral;
        } else if (!inLiteral && c == u':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')
                   && (i == 0 || sql.at(i - 1) != u':')) {
            // Reached only for a bind: the character after the colon is a letter or underscore and
            // the one before it is not a colon. In r.dia::varchar the first colon fails the first
            // test and the second colon fails the other, so both are copied unchanged.
            qsizetype end = i + 1;
            // Digits count from the second character on, so a name with digits inside is taken
            // whole. The size check covers a bind that ends the statement; end finally points one
            // past the name.
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
                ++end;
            // Upper case makes :Id and :ID one parameter. The colon itself is left out: with the
            // colon at 10 and end at 13, mid() takes the two characters at 11 and 12.
            const QString name = sql.mid(i + 1, end - i - 1).toUpper();
            if (!names.contains(name))
                names << name;
            // A repeated name finds its first position again and so gets the same number. The
            // caller therefore has to supply one value per distinct name, not one per use.
            out += u'$' + QString::number(names.indexOf(name) + 1);
            // Steps to the last character of the name, and the loop's ++i then lands on the first
            // one behind it. Setting i to end would swallow that character, such as the comma in
            // ":A, :B".
            i = end - 1;
            continue;
        }
        // Everything that is not a bind passes through here, including the quotes themselves, both
        // colons of a cast and the full content of literals.
        out += c;
    }
    *parameterCount = int(names.size());
    return out;
}

} // namespace

// The shapes of the statements the screens send: each one must at least be analysed and planned
// against the schema by the module's role (tables, columns, joins, functions, rights). Statements
// that run inside the routines running with their owner's rights are planned as that owner: the
// module role has no right to send them itself. Nothing is executed: a statement is prepared and
// explained with null values.
class StatementShapesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    // Session for the rows added with addRow. QSqlDatabase objects are shared handles, so this
    // member and m_owner must be given up before their named connections are closed.
    QSqlDatabase m_operator;
    // Session for the rows added with addRoutineRow. A row that lands here says nothing about the
    // rights of the module role.
    QSqlDatabase m_owner;

    // The values must follow the order of the columns in the data slot: first sql, then
    // insideRoutine. fromUtf8 is needed because some statements hold accented text, such as
    // 'Balança' or the column name "Código".
    void addRow(const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql) << false; }
    // Meant for a statement that an owner's-rights routine runs itself. A statement the screens
    // send directly belongs in addRow; flagged here, a right missing from the module role would go
    // unnoticed.
    void addRoutineRow(const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql) << true; }

private Q_SLOTS:
    // Qt Test calls this slot once, before the first test function, so the rows share one database
    // and the same two sessions.
    void initTestCase()
    {
        // Has to come first, as both connections are opened through this object.
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_operator = m_database->connectOperator("shapes_operator");
        m_owner = m_database->connectAdmin("shapes_owner");
    }
    // Runs once after the last test function and takes things down in the reverse order of the
    // set-up: handles, connections, database.
    void cleanupTestCase()
    {
        // A QSqlDatabase copy keeps its connection in use, and Qt warns when such a connection is
        // removed. Overwriting both members with empty handles releases them before the names are
        // closed.
        m_operator = m_owner = QSqlDatabase();
        // The two names must stay the same as those passed to connectOperator and connectAdmin in
        // initTestCase.
        korva::db::closeConnection("shapes_operator");
        korva::db::closeConnection("shapes_owner");
        // Stands last so that the database object goes after the handles and connections that were
        // opened through it.
        m_database.reset();
    }

    // Qt Test finds this slot by its _data ending and runs it before the test function of the same
    // name, which is then called once for each row added here.
    void statement_is_planned_by_the_module_role_data()
    {
        // The columns must exist before the first newRow. Their names and types have to match the
        // QFETCH calls in the test function; a mismatch shows up when the test runs, not when it
        // compiles.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("insideRoutine");
        // The order of these calls sets only the order of the rows, as each row drops its prepared
        // statement before the next one starts. A new group of statements has to be called here
        // too, or its rows are never tested.
        addEntryListStatements();
        addStationSetUpStatements();
        addOrderAndProductStatements();
        addLabelReadingStatements();
        addConfirmAndRecordingStatements();
        addPalletAndReversalStatements();
        addCarcassAndDestinationStatements();
        addDeviceAndLabelStatements();
        addReturnStatements();
        addControlStatements();
    }
    // PREPARE makes the server parse the statement and resolve its names and types. EXPLAIN
    // EXECUTE then builds the plan and also reaches the check of table rights, which PREPARE alone
    // does not. As ANALYZE is not asked for, the INSERT, UPDATE and DELETE rows change no data.
    void statement_is_planned_by_the_module_role()
    {
        QFETCH(QString, sql);
        QFETCH(bool, insideRoutine);
        // The flag decides nothing but the session, and with it the role whose rights are checked;
        // the steps below are the same for both.
        const QSqlDatabase& connection = insideRoutine ? m_owner : m_operator;
        int parameters = 0;
        // PREPARE accepts parameters only in the $n form, so the statement cannot be sent with its
        // :NAME binds as they stand.
        const QString positional = toPositional(sql, &parameters);
        QStringList nulls;
        // One NULL per distinct bind: a count of 3 gives the list NULL,NULL,NULL. PostgreSQL
        // refuses an EXECUTE whose number of values differs from the parameters of the prepared
        // statement.
        for (int i = 0; i < parameters; ++i)
            nulls << QStringLiteral("NULL");
        try {
            // No type list is given, so the server infers each parameter's type from its use. A
            // CAST in the statement settles the type where the use leaves it open. A bind that
            // occurs several times is one parameter here, so its uses must agree on one type or
            // this step fails.
            Query(connection, QStringLiteral("PREPARE korva_shape AS ") + positional).exec();
            // With two parameters the text becomes EXPLAIN EXECUTE korva_shape(NULL,NULL). For a
            // count of 0 the parentheses are left out altogether, since an empty pair is a syntax
            // error in EXECUTE.
            Query(connection, QStringLiteral("EXPLAIN EXECUTE korva_shape")
                                  + (parameters ? u'(' + nulls.join(u',') + u')' : QString()))
                .exec();
            // A prepared statement lasts as long as its session and the name is fixed. Without
            // this step the next row on the same connection would fail because korva_shape already
            // exists.
            Query(connection, QStringLiteral("DEALLOCATE korva_shape")).exec();
        } catch (const DbError& error) {
            // The failure may have come before korva_shape existed, and dropping an unknown name
            // is itself an error. The ALL form also succeeds when there is nothing to drop.
            Query(connection, QStringLiteral("DEALLOCATE ALL")).exec();
            // QFAIL returns from the test function, so it must stay behind the clean-up. It fails
            // this row only, and Qt Test goes on with the next one.
            QFAIL(error.what());
        }
    }

private:
    // These helpers stand under plain private and not under the slots, as Qt Test would otherwise
    // run them as test functions. They may only be called from the data slot, after its columns
    // have been added, because newRow needs them.
    void addEntryListStatements();
    void addStationSetUpStatements();
    void addOrderAndProductStatements();
    void addLabelReadingStatements();
    void addConfirmAndRecordingStatements();
    void addPalletAndReversalStatements();
    void addCarcassAndDestinationStatements();
    void addDeviceAndLabelStatements();
    void addReturnStatements();
    void addControlStatements();
};

// Server utilities, base forms, the production entry list and the weighing report.
void StatementShapesTest::addEntryListStatements()
{
    // The asterisks are ordinary characters in LIKE; only the percent sign matches freely. The
    // statement has no bind, so it is explained without an argument list.
    addRow("session parameters", R"(SELECT name, c_value FROM korva.korva_session WHERE name LIKE '*BDE*%' ORDER BY n_value)");
    // Stores numbers under a key (chave), which other rows read back with IN (SELECT numero ...
    // WHERE chave = ...): key 1 in "split: selection" and "package members", 3 in "product
    // received", 33 in "graphics packages of layouts", 99 in "layouts in use". The list has to be
    // filled before such a statement is sent.
    addRow("in-list insert", R"(INSERT INTO korva.clausula_in (chave, numero) VALUES (CAST(:CHAVE AS integer), CAST(:DADOS AS numeric)))");
    addRow("company logo", R"(SELECT logotipo, razao_social, sif FROM korva_fis.empresa WHERE codigo_empresa = korva.pkg_korva__get_empresa())");
    // An unset restriction comes back from its function as null and coalesce turns it into 0, so
    // the three columns always hold a value.
    addRow("user restrictions", R"(SELECT coalesce(korva.pkg_korva__get_no_insert(), 0) AS no_insert,
        coalesce(korva.pkg_korva__get_no_update(), 0) AS no_update, coalesce(korva.pkg_korva__get_no_delete(), 0) AS no_delete)");
    addRow("error translation", R"(SELECT korva.pkg_erro__mensagem_erro(CAST(:MENSAGEM AS text)) AS mensagem)");
    // An empty result has two meanings: the user has no place, or producao_por_local is not 1 for
    // the company. The inner join to the parameters works as that switch.
    addRow("place of the user", R"(SELECT u.id_local_producao, l.descricao FROM korva_pcp.local_producao_usuario u
        JOIN korva_pcp.parametros p ON p.codigo_empresa = u.codigo_empresa
        JOIN korva_pcp.local_producao l ON l.id_local_producao = u.id_local_producao
        WHERE u.codigo_empresa = :CODIGO_EMPRESA AND upper(u.usuario) = upper(session_user) AND p.producao_por_local = 1)");
    // The join to the weighings multiplies an order and GROUP BY folds it back. Weighings of 80.5
    // and 79.5 give pesadas 160 for unit KG and 2 for another unit; an order without weighings
    // gives 0. ID_PROCESSO 0 compares the column with itself and so accepts any process. A
    // CONTROLA_PRODUCAO_TERMINAL other than 0 keeps only orders assigned to the terminal.
    // Ungrouped columns such as the quantity are accepted only because the grouped order and table
    // ids are primary keys; without those keys the statement is rejected.
    addRow("order lines of a line and date", R"(
        SELECT ordp.id_ordem_producao, ordp.id_procedencia, ordp.codigo_empresa, ordp.data, ordp.data_abate, ordp.quantidade,
               ordp.situacao, ordp.placa, ordp.codigo_unidade_medida, ordp.observacao_ordem_producao,
               pc.descricao AS descricao_procedencia, t.id_tabela_pcp, t.descricao AS descricao_tabela_pcp, t.id_familia,
               f.descricao AS desc_familia, t.operacao, t.origem, t.lote_abate_etiqueta,
               t.id_tabela_pcp || ' - ' || t.descricao AS desc_quebra,
               substr(korva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(t.id_tabela_pcp), 1, 30) AS d_situacao_tabela_pcp,
               substr(korva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(t.id_tabela_pcp), 1, 1) AS situacao_historico,
               (SELECT count(*) FROM korva_pcp.item_tabela_pcp i WHERE i.id_tabela_pcp = t.id_tabela_pcp
                   AND i.id_ordem_venda IS NOT NULL) AS op_exportacao,
               pr.codigo_produto, pr.descricao AS descricao_produto, pr.forma_movimentacao,
               pl.numero_lote, pl.descricao AS descricao_lote, pl.id_parametro_lote, NULL AS lote_abate,
               CAST(:ID_LOCAL_PRODUCAO AS numeric) AS id_local_producao,
               coalesce(lp.id_local_producao || ' - ' || lp.descricao, pc.descricao) AS descricao_local,
               sum(CASE coalesce(ordp.codigo_unidade_medida, 'UN') WHEN 'KG' THEN coalesce(pesd.peso, 0)
                   ELSE CASE WHEN pesd.id_pesagem_desossa IS NULL THEN 0 ELSE 1 END END) AS pesadas
          FROM korva_pcp.ordem_producao ordp
          JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = ordp.id_tabela_pcp
          JOIN korva_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao
          LEFT JOIN korva_pcp.procedencia pc ON pc.id_procedencia = ordp.id_procedencia
          LEFT JOIN korva_pcp.familia f ON f.id_familia = t.id_familia
          LEFT JOIN korva_ven.produto pr ON pr.sequencial_produto = ordp.sequencial_produto
          LEFT JOIN korva_pcp.parametro_lote pl ON pl.id_parametro_lote = ordp.id_parametro_lote
          LEFT JOIN korva_pcp.local_producao lp ON lp.id_local_producao = CAST(:ID_LOCAL_PRODUCAO AS numeric)
          LEFT JOIN korva_pec.pesagem_desossa pesd ON pesd.id_ordem_producao = ordp.id_ordem_producao
               AND coalesce(pesd.id_local_producao, CAST(:ID_LOCAL_PRODUCAO AS numeric)) = CAST(:ID_LOCAL_PRODUCAO AS numeric)
         WHERE t.id_linha_producao = :ID_LINHA_PRODUCAO AND t.data_programacao = CAST(:DATA AS date)
           AND coalesce(ordp.id_processo, 0) = CASE WHEN CAST(:ID_PROCESSO AS numeric) = 0 THEN coalesce(ordp.id_processo, 0)
                                                    ELSE CAST(:ID_PROCESSO AS numeric) END
           AND coalesce(korva_pcp.pkg_linha_producao__visualizaopturno(t.id_tabela_pcp, l.id_linha_producao, 'M'), 1) = 1
           AND (CAST(:CONTROLA_PRODUCAO_TERMINAL AS integer) = 0 OR EXISTS (
                SELECT 1 FROM korva_pcp.ordem_producao_terminal opt
                  JOIN korva_pcp.parametro_balanca pb ON pb.id_parametro_balanca = opt.id_parametro_balanca
                 WHERE opt.id_ordem_producao = ordp.id_ordem_producao AND pb.estacao = CAST(:TERMINAL AS varchar)))
         GROUP BY ordp.id_ordem_producao, pc.descricao, t.id_tabela_pcp, f.descricao, pr.codigo_produto, pr.descricao,
               pr.forma_movimentacao, pl.numero_lote, pl.descricao, pl.id_parametro_lote, lp.id_local_producao, lp.descricao
         ORDER BY t.prioridade, t.id_tabela_pcp, pr.codigo_produto)");
    // The id is drawn from the sequence inside the statement, so no query has to fetch it first.
    // Explaining the INSERT does not call nextval, so the test leaves the sequence where it was.
    addRow("closing log", R"(INSERT INTO korva_pec.pesagem_desossa_log (id_pesagem_desossa_log, id_pesagem_desossa, data, username,
        descricao, liberacao, id_ordem_producao)
        VALUES (nextval('korva_pec.sq_pesagem_desossa_log'), :ID_PESAGEM, CAST(:DATA AS timestamp), :USUARIO, :TEXTO,
                :LIBERACAO, :ID_ORDEM_PRODUCAO))");
    addRow("order closing", R"(UPDATE korva_pcp.ordem_producao SET situacao = :SITUACAO WHERE id_ordem_producao = :ID_ORDEM_PRODUCAO)");
    // The CAST fixes the type of the second argument for the search for a matching function. The
    // third argument is the constant 'E', so this shape covers one way of calling the routine.
    addRow("table activity end", R"(SELECT korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(:P_ID_TABELA_PCP, CAST(:P_MOTIVO_PARADA AS varchar), 'E'))");
    // QUEBRA_QUALIDADE decides what DISTINCT sees. With 1 the quality is part of the line, so an
    // order weighed in two qualities gives two lines; any other value puts constants there, and
    // lines that differ only in quality fold into one.
    addRow("report analytic", R"(
        SELECT DISTINCT ordp.id_ordem_producao, ordp.id_procedencia, ordp.codigo_empresa, ordp.quantidade, ordp.placa,
               ordp.numero_certificado, pr.codigo_produto, pr.descricao AS descricao_produto, pc.descricao AS descricao_procedencia,
               eg.descricao AS descricao_especie_gado,
               CASE WHEN CAST(:QUEBRA_QUALIDADE AS integer) = 1 THEN qual.id_qualidade_carcaca ELSE 0 END AS id_qualidade_carcaca,
               CASE WHEN CAST(:QUEBRA_QUALIDADE AS integer) = 1 THEN qual.descricao ELSE '' END AS descricao_qualidade_carcaca,
               pesd.id_especie_gado, pesd.sequencial_produto, pesd.tara_gancheira, pesd.tara_carretilha,
               CAST(:DATA_DESOSSA AS date) AS data
          FROM korva_pec.pesagem_desossa pesd
          JOIN korva_pcp.ordem_producao ordp ON ordp.id_ordem_producao = pesd.id_ordem_producao
          JOIN korva_ven.produto pr ON pr.sequencial_produto = pesd.sequencial_produto
          LEFT JOIN korva_pcp.procedencia pc ON pc.id_procedencia = ordp.id_procedencia
          LEFT JOIN korva_pec.especie_gado eg ON eg.id_especie_gado = pesd.id_especie_gado
          LEFT JOIN korva_pec.qualidade_carcaca qual ON qual.id_qualidade_carcaca = pesd.id_qualidade_carcaca
         WHERE ordp.codigo_empresa = :CODIGO_EMPRESA AND ordp.id_ordem_producao = :ORDEM_PRODUCAO
           AND ordp.data = CAST(:DATA_DESOSSA AS date))");
    // Two weighings with tares 5 + 2 + 1 and 6 + 2 + 0 give 16 / 2 = 8. A weighing without tares
    // adds 0 to the sum but still counts in the divisor. With no weighing at all the sum is null,
    // so the mean is null as well and no division error arises.
    addRow("report product sums", R"(SELECT sum(pesd.peso) AS peso, count(*) AS quantidade,
        round(sum(coalesce(pesd.tara_gancheira, 0) + coalesce(pesd.tara_carretilha, 0) + coalesce(pesd.tara_balancim, 0)) / count(*), 3) AS tara_media
        FROM korva_pec.pesagem_desossa pesd WHERE pesd.id_ordem_producao = :ORDEM_PRODUCAO
        AND pesd.id_especie_gado = :ESPECIE AND pesd.sequencial_produto = :SEQ_PRODUTO)");
}

// Station set-up (parameters, employee, addresses, species, weighings grid, destination rules,
// label graphics) and its tares.
void StatementShapesTest::addStationSetUpStatements()
{
    // The left join keeps the parameter line when no movement type is set; tm.descricao is then
    // null. The time of the transaction comes from the server's clock, not from that of the
    // workstation.
    addRow("station parameters", R"(SELECT p.hora_inicio_dia, to_char(localtimestamp, 'HH24:MI') AS hora_transacao,
        p.limite_peso_minimo, p.limite_peso_maximo, p.pecas_maxima_gancheira, p.tipo_mov_quarteio_entrada,
        p.especie_relacionada_quarteio, p.utiliza_quebra_frio_desossa, p.data_abate_mercado_destino,
        p.exige_produto_materia_prima_op, tm.descricao
        FROM korva_pcp.parametros p LEFT JOIN korva_mat.tipo_movimentacao tm ON tm.tipo_movimento = p.tipo_mov_quarteio_entrada
        WHERE p.codigo_empresa = :CODIGO_EMPRESA)");
    addRow("employee", R"(SELECT f.permite_pesagem_desossa_manual, f.permitir_pesagem_desossa_aut, f.pesagem_desossa_manual,
        f.pesagem_desossa_leitor, f.permite_impressao_2_via FROM korva_rh.funcionario f WHERE f.username LIKE btrim(session_user))");
    // The left join lets the parameters come back even when no return warehouse is set, with null
    // in the two warehouse columns.
    addRow("sales parameters", R"(SELECT v.almoxarifado_devolucao, a.descricao, a.devolucao FROM korva_ven.parametros v
        LEFT JOIN korva_mat.almoxarifado a ON a.codigo_almoxarifado = v.almoxarifado_devolucao WHERE v.codigo_empresa = :CODIGO_EMPRESA)");
    addRow("label numbering", R"(SELECT p.formato_numero_caixa, p.imprime_empresa, e.sif FROM korva_pcp.parametro_numero_etiqueta p
        JOIN korva_fis.empresa e ON e.codigo_empresa = p.codigo_empresa WHERE p.codigo_empresa = :CODIGO_EMPRESA)");
    addRow("addresses", R"(SELECT id_endereco_almoxarifado, descricao FROM korva_mat.endereco_almoxarifado
        WHERE codigo_almoxarifado = :CODIGO_ALMOXARIFADO ORDER BY busca)");
    // EXISTS lists a species once, however many lots allow it. The family check counts only if
    // utiliza_rendimento is not 0 and ORIGEM is not 'T'. The setting is read as a single value, so
    // config_korva may hold at most one row. Tables written without a schema are found through the
    // session's search_path, which this row therefore checks too.
    addRow("species of lots", R"(SELECT e.id_especie_gado, e.descricao FROM korva_pec.especie_gado e
        WHERE EXISTS (SELECT 1 FROM korva_pcp.parametro_lote l JOIN parametro_lote_usuario u ON u.id_parametro_lote = l.id_parametro_lote
                        JOIN parametro_lote_especie s ON s.id_parametro_lote = l.id_parametro_lote
                       WHERE l.codigo_empresa = :CODIGO_EMPRESA AND u.usuario LIKE CAST(:USUARIO AS varchar)
                         AND s.id_especie_gado = e.id_especie_gado
                         AND ((SELECT coalesce(utiliza_rendimento, 0) FROM korva.config_korva) = 0 OR CAST(:ORIGEM AS varchar) = 'T'
                              OR EXISTS (SELECT 1 FROM korva_pcp.familia_lote fl WHERE fl.id_parametro_lote = l.id_parametro_lote
                                            AND fl.id_familia = :ID_FAMILIA))))");
    // A null forma_entrada is shown as 'Balança'; a code outside the four gives null, as the CASE
    // has no ELSE. ID_LOCAL_PRODUCAO 0 compares the column with itself and so lists the weighings
    // of all places, while 4 lists those of place 4 alone.
    addRow("weighings grid", R"(SELECT e.descricao AS especie, p.numero, p.peso, t.codigo AS sigla, t.descricao AS tipificacao,
        q.descricao AS qualidade, p.id_local_producao, p.id_pesagem_desossa, p.usuario, pr.codigo_produto, pr.descricao AS descricao_produto,
        p.id_parametro_lote, l.numero_lote, p.data_movimento,
        CASE coalesce(p.forma_entrada, 'B') WHEN 'B' THEN 'Balança' WHEN 'M' THEN 'Manual' WHEN 'L' THEN 'Leitor' WHEN 'A' THEN 'Leitor/Bal' END AS entrada,
        p.etiqueta_rastreabilidade, p.id_recipiente_industrial, p.peso_recipiente, p.qtde_vara, p.tara_total_vara, p.tara_balancim
        FROM korva_pec.pesagem_desossa p LEFT JOIN korva_pec.especie_gado e ON e.id_especie_gado = p.id_especie_gado
        LEFT JOIN korva_pec.tipificacao_gado t ON t.id_tipificacao_gado = p.id_tipificacao_gado
        LEFT JOIN korva_pec.qualidade_carcaca q ON q.id_qualidade_carcaca = p.id_qualidade_carcaca
        LEFT JOIN korva_ven.produto pr ON pr.sequencial_produto = p.sequencial_produto
        LEFT JOIN korva_pcp.parametro_lote l ON l.id_parametro_lote = p.id_parametro_lote
        WHERE p.id_ordem_producao = :ID_ORDEM_PRODUCAO
          AND coalesce(p.id_local_producao, 0) = CASE WHEN CAST(:ID_LOCAL_PRODUCAO AS numeric) = 0 THEN coalesce(p.id_local_producao, 0)
                                                      ELSE CAST(:ID_LOCAL_PRODUCAO AS numeric) END
        ORDER BY p.numero DESC)");
    // An aggregate without GROUP BY returns a row in any case, so an order without weighings
    // yields one row with null, not an empty result. The reader of the value has to handle that
    // null.
    addRow("next weighing number", R"(SELECT max(numero) AS numero FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = :ID_ORDEM_PRODUCAO)");
    // Several destinations behind one order fold into the strictest rule: flags and minimums take
    // the max, maximums the min. Destinations with pH 5.4 to 6.0 and 5.6 to 5.9 give 5.6 to 5.9. A
    // destination without the rule adds 0 and 99, which do not narrow the range. For the
    // traceability model S (3) beats B (2) and N (1). Without a sales order one row still comes
    // back, with ordem_exportacao 0 and null limits.
    addRow("destination rules", R"(SELECT coalesce(max(d.data_abate), 0) AS data_abate, coalesce(max(d.ph), 0) AS ph,
        coalesce(max(d.tempo_maturacao), 0) AS tempo_maturacao, coalesce(max(d.classificado_abate), 0) AS classificado_abate,
        coalesce(max(d.imprime_etiqueta), 0) AS imprime_etiqueta, coalesce(max(d.exigencia_cronologia), 0) AS exigencia_cronologia,
        coalesce(max(le.ativo), 0) AS ativo, coalesce(max(o.data_abate), DATE '1900-01-01') AS data_abate_op,
        max(d.layout_etiqueta) AS layout, coalesce(max(d.quantidade_tempo), 0) AS qtde_tempo_maturacao,
        coalesce(max(CASE d.modelo_rastreabilidade WHEN 'S' THEN 3 WHEN 'B' THEN 2 WHEN 'N' THEN 1 END), 0) AS modelo_rastreabilidade,
        max(CASE WHEN d.exigencia_cronologia = 1 THEN d.mes_minimo_cronologia ELSE 0 END) AS mes_minino_cronologia,
        min(CASE WHEN d.exigencia_cronologia = 1 THEN d.mes_maximo_cronologia ELSE 99 END) AS mes_maximo_cronologia,
        max(CASE WHEN d.ph = 1 THEN d.minimo_ph ELSE 0 END) AS minimo_ph, min(CASE WHEN d.ph = 1 THEN d.maximo_ph ELSE 99 END) AS maximo_ph,
        max(CASE WHEN d.ph = 1 THEN d.minimo_ph_maturado ELSE 0 END) AS minimo_ph_maturado,
        min(CASE WHEN d.ph = 1 THEN d.maximo_ph_maturado ELSE 99 END) AS maximo_ph_maturado, count(1) AS ordem_exportacao
        FROM korva_pcp.ordem_producao op JOIN korva_pcp.item_tabela_pcp i ON i.id_tabela_pcp = op.id_tabela_pcp
        JOIN korva_ven.ordem_venda o ON o.id_ordem_venda = i.id_ordem_venda
        JOIN korva_pec.destino_abate d ON d.id_destino_abate = o.id_destino_abate
        LEFT JOIN korva_ven.layout_exp le ON le.id_layout_exp = d.layout_etiqueta
        WHERE op.id_ordem_producao = :ID_ORDEM_PRODUCAO)");
    // The inner joins drop weighings without a box and boxes whose product has no matching
    // material, so the result covers only layouts reached through a weighed box.
    addRow("layouts of weighed materials", R"(SELECT DISTINCT m.id_layout_exp FROM korva_pec.pesagem_desossa p
        JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = p.id_lote_entrada
        JOIN korva_ven.produto pr ON pr.sequencial_produto = l.sequencial_produto
        JOIN korva_mat.material m ON m.codigo_material = pr.codigo_material
        WHERE p.id_ordem_producao = :ID_ORDEM_PRODUCAO AND m.id_layout_exp IS NOT NULL)");
    // Reads the layout ids stored under key 33, so "in-list insert" must have filled that key. An
    // empty list gives no packages and no error.
    addRow("graphics packages of layouts", R"(SELECT DISTINCT exg.id_pacote_grf, p.descricao FROM korva_ven.layout_exp_grf exg
        JOIN pacote_grf p ON p.id_pacote_grf = exg.id_pacote_grf
        WHERE exg.id_layout_exp IN (SELECT numero FROM korva.clausula_in WHERE chave = 33))");
    // Writes to the same table as "closing log", but liberacao is the constant 1 here and not a
    // bind, so the two shapes have to be kept apart.
    addRow("operation log", R"(INSERT INTO korva_pec.pesagem_desossa_log (id_pesagem_desossa_log, id_pesagem_desossa, data, username,
        descricao, liberacao, id_ordem_producao) VALUES (nextval('korva_pec.sq_pesagem_desossa_log'), :ID_PESAGEM_DESOSSA,
        CAST(:DATA AS timestamp), :USERNAME, :DESCRICAO, 1, :ID_ORDEM_PRODUCAO))");
    // Sets 'P' without looking at the old situation; whether the order may go into production has
    // to be settled before this is sent.
    addRow("order in production", R"(UPDATE korva_pcp.ordem_producao SET situacao = 'P' WHERE id_ordem_producao = :ID_ORDEM_PRODUCAO)");
    addRow("containers", R"(SELECT r.codigo, r.descricao, r.peso, r.id_recipiente_industrial FROM korva_pcp.recipiente_industrial r ORDER BY r.codigo)");
    addRow("product tares", R"(SELECT p.utiliza_recipiente_industrial, p.tara_vara, p.tara_gancheira, p.tara_balancim, p.tara_carretilha
        FROM korva_ven.produto p WHERE p.codigo_produto = CAST(:CODIGO_PRODUTO AS numeric))");
    addRow("fixed tares", R"(SELECT tara_fixa_desossa, tara_carretilha, tara_gancheira FROM korva_pcp.parametros WHERE codigo_empresa = :CODIGO_EMPRESA)");
    // "Latest" means the highest id, so the result rests on ids growing with time. The left join
    // keeps a weighing without a container: if that is the newest one today, the container code is
    // null and no older container is searched for.
    addRow("latest container of the day", R"(SELECT pd.id_recipiente_industrial, pd.qtde_vara, r.codigo FROM korva_pec.pesagem_desossa pd
        JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = pd.id_ordem_producao
        JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = o.id_tabela_pcp
        JOIN korva_ven.produto pr ON pr.sequencial_produto = pd.sequencial_produto
        LEFT JOIN korva_pcp.recipiente_industrial r ON r.id_recipiente_industrial = pd.id_recipiente_industrial
        WHERE pr.codigo_produto = :CODIGO_PRODUTO AND t.id_linha_producao = :ID_LINHA_PRODUCAO
          AND date_trunc('day', pd.data_movimento) >= current_date ORDER BY pd.id_pesagem_desossa DESC LIMIT 1)");
}

// Order list, totals, product lists, lots moved by lot, active hook-rail table.
void StatementShapesTest::addOrderAndProductStatements()
{
    // Joining text with || gives null as soon as one part is null, so the product branch is used
    // only when the order has a product. Table 12 with product 345 named X gives "OP: 12 -
    // Produto: 345 - X". Lines of process type 'T' show only tables whose operation is 'R'.
    addRow("station order list", R"(SELECT substr('OP: ' || ordp.id_tabela_pcp || ' - ' || CASE WHEN pr.codigo_produto IS NULL THEN t.descricao
               ELSE ' Produto: ' || pr.codigo_produto || ' - ' || coalesce(pr.descricao, t.descricao) END, 1, 200) AS descricao_op,
        ordp.id_tabela_pcp, ordp.id_ordem_producao, pr.sequencial_produto, pr.codigo_produto, ordp.codigo_unidade_medida,
        pr.forma_movimentacao, ordp.id_recepcao_produto, ordp.ignora_leitura_etiqueta, ordp.id_recepcao_item_rastreado
        FROM korva_pcp.ordem_producao ordp JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = ordp.id_tabela_pcp
        JOIN korva_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao
        JOIN korva_pcp.parametros par ON par.codigo_empresa = l.codigo_empresa
        LEFT JOIN korva_ven.produto pr ON pr.sequencial_produto = ordp.sequencial_produto
        WHERE (l.tipo_processo <> 'T' OR t.operacao = 'R') AND l.id_linha_producao = :ID_LINHA_PRODUCAO
          AND ordp.data = CAST(:DATA AS date) ORDER BY ordp.id_ordem_producao)");
    // Converts between kilos and pieces through the gross weight. An order of 500 KG at 25 per
    // piece gives 500 to produce by weight and 500 / 25 = 20 pieces; an order of 20 pieces gives
    // 20 * 25 = 500 and 20. A missing gross weight counts as 1. CODIGO_PRODUTO_PRINCIPAL 0 accepts
    // any product, but only on lines that allow substitution.
    addRow("order totals", R"(SELECT count(p.id_pesagem_desossa) AS qtde_registrada, coalesce(sum(p.peso), 0) AS peso_registrado,
        round(CASE coalesce(o.codigo_unidade_medida, 'UN') WHEN 'KG' THEN coalesce(o.quantidade, 0)
              ELSE coalesce(o.quantidade, 0) * coalesce(pr.peso_bruto, 1) END, 3) AS peso_produzir,
        round(CASE coalesce(o.codigo_unidade_medida, 'UN') WHEN 'KG' THEN coalesce(o.quantidade, 0) / coalesce(pr.peso_bruto, 1)
              ELSE coalesce(o.quantidade, 0) END, 3) AS qtde_produzir, upper(o.codigo_unidade_medida) AS unidade_registrada_produto
        FROM korva_pcp.ordem_producao o JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = o.id_tabela_pcp
        JOIN korva_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao
        LEFT JOIN korva_ven.produto pr ON pr.sequencial_produto = o.sequencial_produto
        LEFT JOIN korva_pec.pesagem_desossa p ON p.id_ordem_producao = o.id_ordem_producao
        WHERE t.id_tabela_pcp = :ID_TABELA_PCP AND (pr.codigo_produto = :CODIGO_PRODUTO
              OR (l.permitir_subst_mp_ent_prod = 1 AND CAST(:CODIGO_PRODUTO_PRINCIPAL AS numeric) IN (0, pr.codigo_produto)))
        GROUP BY o.id_ordem_producao, pr.peso_bruto)");
    // Takes the totals from total_ordem_pesagem, whereas "order totals" adds up the weighings. An
    // order without a stored total comes back with 0 and 0.
    addRow("order totals kept", R"(SELECT coalesce(r.qtde_reg, 0) AS qtde_reg, coalesce(r.peso_reg, 0) AS peso_reg
        FROM korva_pcp.ordem_producao o LEFT JOIN korva_pec.total_ordem_pesagem r ON r.id_ordem_producao = o.id_ordem_producao
        WHERE o.id_tabela_pcp = CAST(:ID_TABELA_PCP AS numeric))");
    // Four sources are merged: products ordered in the table, products whose material belongs to
    // the family, products made of exactly one component that is ordered, and substitutes the
    // recipe allows for SEQUENCIAL_PRODUTO. UNION removes a product found by more than one route.
    // It compares whole product rows, so a column type without an equality operator in that table
    // would make this statement fail.
    addRow("product list branches", R"(SELECT DISTINCT forma_movimentacao, sequencial_produto, descricao, codigo_produto, tara_carretilha,
        tara_gancheira, apuracao_quantidade_expedida, tara_balancim FROM (
          SELECT p.* FROM korva_ven.produto p WHERE EXISTS (SELECT 1 FROM korva_pcp.ordem_producao o
              WHERE o.id_tabela_pcp = :ID_TABELA_PCP AND o.sequencial_produto = p.sequencial_produto)
          UNION SELECT p.* FROM korva_ven.produto p JOIN korva_pcp.familia_materia_prima fm ON fm.codigo_material = p.codigo_material
              WHERE fm.id_familia = :ID_FAMILIA
          UNION SELECT p.* FROM korva_ven.produto p WHERE p.romaneio_composicao = 0
              AND (SELECT count(*) FROM korva_ven.composicao c WHERE c.sequencial_produto = p.sequencial_produto) = 1
              AND EXISTS (SELECT 1 FROM korva_ven.composicao c JOIN korva_pcp.ordem_producao o ON o.sequencial_produto = c.sequencial_produto_filho
                           WHERE c.sequencial_produto = p.sequencial_produto AND o.id_tabela_pcp = :ID_TABELA_PCP)
          UNION SELECT p.* FROM korva_ven.produto p JOIN korva_pcp.ficha_tecnica_item_sub s ON s.codigo_material = p.codigo_material
              JOIN korva_pcp.ficha_tecnica_item fi ON fi.id_ficha_tecnica_item = s.id_ficha_tecnica_item AND fi.alteracao_producao = 1
              JOIN korva_pcp.ficha_tecnica ft ON ft.id_ficha_tecnica = fi.id_ficha_tecnica
              JOIN korva_pcp.item_tabela_pcp it ON it.sequencial_produto = ft.sequencial_produto AND it.id_tabela_pcp = :ID_TABELA_PCP
              JOIN korva_ven.produto mp ON mp.codigo_material = fi.codigo_material AND mp.sequencial_produto = :SEQUENCIAL_PRODUTO
        ) tmp)");
    addRow("leftover and entry flags", R"(SELECT o.sobra, o.ignora_pesagem_conferencia, o.ignora_leitura_etiqueta FROM korva_pcp.ordem_producao o
        JOIN korva_ven.produto pr ON pr.sequencial_produto = o.sequencial_produto
        WHERE o.id_tabela_pcp = :ID_TABELA_PCP AND pr.codigo_produto = CAST(:CODIGO_PRODUTO AS numeric))");
    // max() settles on the highest table id if several are active and returns one row with null if
    // none is. Active means an open history entry (no data_fim) in situation 'A'.
    addRow("active hook-rail table", R"(SELECT max(t.id_tabela_pcp) FROM korva_pcp.tabela_pcp t
        JOIN korva_pcp.historico_horas_tabela_pcp h ON h.id_tabela_pcp = t.id_tabela_pcp
        WHERE t.codigo_empresa = :CODIGO_EMPRESA AND t.origem = 'T' AND h.situacao = 'A' AND h.data_fim IS NULL)");
    // The label text is a prefix and two zero-padded numbers: table 1234 and product 56 give
    // OP00000123400000056. FM removes the blank that to_char keeps for the sign; a number too long
    // for its mask would come out as # signs. The prefixes keep the two branches apart, so UNION
    // ALL is enough, and ORDER BY 1, 2 sorts the whole union.
    addRow("pending lots of a product", R"(SELECT 'OP' || to_char(l.id_tabela_pcp, 'FM000000000') || to_char(p.codigo_produto, 'FM00000000') AS etiqueta,
        l.data_producao, to_char(sum(l.peso), 'FM999G999D000') AS peso FROM korva_pcp.lote_entrada l
        JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
        WHERE p.codigo_produto = :CODIGO_PRODUTO AND l.cancelado = 0 AND l.expedido = 0 AND l.id_item_pedido_lote IS NULL
          AND NOT EXISTS (SELECT 1 FROM korva_pec.pesagem_desossa d WHERE d.id_lote_entrada = l.id_lote_entrada)
        GROUP BY l.id_tabela_pcp, p.codigo_produto, l.data_producao
        UNION ALL
        SELECT 'RP' || to_char(i.id_recepcao_produto, 'FM000000000') || to_char(p.codigo_produto, 'FM00000000'), l.data_producao,
        to_char(sum(l.peso), 'FM999G999D000') FROM korva_pcp.lote_entrada l
        JOIN korva_ven.item_recepcao_produto i ON i.id_item_recepcao_produto = l.id_item_recepcao_produto
        JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
        WHERE p.codigo_produto = :CODIGO_PRODUTO AND l.cancelado = 0 AND l.expedido = 0
        GROUP BY i.id_recepcao_produto, p.codigo_produto, l.data_producao ORDER BY 1, 2)");
    // The function's answer is compared with the word 'Iniciada', so its exact wording is part of
    // the contract. A changed text would still plan here but would return no orders.
    addRow("raw-material order of a box", R"(SELECT o.id_ordem_producao, 'O.P: ' || t.id_tabela_pcp || ' - ' || t.descricao
        || ', Matéria-Prima: ' || pr.descricao AS texto FROM korva_pcp.ordem_producao o
        JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = o.id_tabela_pcp JOIN korva_ven.produto pr ON pr.sequencial_produto = o.sequencial_produto
        WHERE t.id_linha_producao = :ID_LINHA_PRODUCAO AND o.data = CAST(:DATA AS date) AND o.sequencial_produto = :SEQUENCIAL_PRODUTO
          AND korva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada')");
}

// Box lookups and the checks of a read label.
void StatementShapesTest::addLabelReadingStatements()
{
    // A null COLUNA_RELACIONADA makes the column compare with itself, which returns the items of
    // the key field for every filled column. The CAST gives the bind a definite type inside
    // NULLIF.
    addRow("barcode layout items", R"(SELECT i.*, p.campo_chave FROM korva_pcp.item_parametro_codigo_barras i
        JOIN korva_pcp.parametro_codigo_barras p ON p.id_parametro_codigo_barras = i.id_parametro_codigo_barras
        WHERE p.campo_chave = :CAMPO_CHAVE
          AND i.coluna_relacionada = coalesce(NULLIF(CAST(:COLUNA_RELACIONADA AS varchar), ''), i.coluna_relacionada))");
    // Looks only at boxes in stock: not cancelled, not shipped and not tied to an order item. Of
    // several boxes with one number the highest id comes first. As l.* already delivers bloqueado,
    // the variant without nulls needs the separate name bloqueado_. The shipped quantity is the
    // box's own only if apuracao_quantidade_expedida is 1, and otherwise 1.
    addRow("box lookup", R"(SELECT l.*, p.tipo_classificacao, p.codigo_produto, p.descricao AS desc_produto, p.apuracao_quantidade_expedida,
        p.forma_movimentacao, p.movimentacao_producao,
        CASE WHEN p.apuracao_quantidade_expedida = 1 THEN l.quantidade ELSE 1 END AS quantidade_expedida,
        coalesce(l.bloqueado, 0) AS bloqueado_,
        CASE WHEN irp.sequencial_produto_origem IS NOT NULL THEN 1 ELSE 0 END AS produto_composto,
        q.id_quarteio, coalesce(pa.desmontar_automatico, 0) AS desmontar_automatico, irp.id_recepcao_produto
        FROM korva_pcp.lote_entrada l JOIN korva_mat.almoxarifado a ON a.codigo_almoxarifado = l.codigo_almoxarifado
        JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
        LEFT JOIN korva_ven.item_recepcao_produto irp ON irp.id_item_recepcao_produto = l.id_item_recepcao_produto
        LEFT JOIN korva_pcp.quarteio q ON q.id_lote_entrada = l.id_lote_entrada
        LEFT JOIN korva_pcp.pallet pa ON pa.id_pallet = l.id_pallet
        WHERE l.numero_caixa = :NUMERO_CAIXA AND a.codigo_empresa = :CODIGO_EMPRESA
          AND l.cancelado = 0 AND l.expedido = 0 AND l.id_item_pedido_lote IS NULL
        ORDER BY l.expedido, l.id_lote_entrada DESC)");
    // The join to config_korva has no join column and works as a switch: unless
    // gerar_estoque_abate is 'X', no product comes back.
    addRow("automatic quartering product", R"(SELECT p.sequencial_produto, p.codigo_produto,
        korva_pcp.pkg_regra_quarteio_automatico__produto_quarteio_automatico(p.sequencial_produto) AS quarteio_automatico
        FROM korva_ven.produto p, korva.config_korva c WHERE p.codigo_produto = :CODIGO_PRODUTO AND c.gerar_estoque_abate = 'X')");
    // The first branch finds boxes through a quartering of the piece that has not been reversed,
    // the second by box number. NOT EXISTS limits the second to boxes without any quartering, so
    // UNION ALL cannot deliver the same box from both branches.
    addRow("quartering of a piece", R"(SELECT l.id_lote_entrada, l.numero_caixa AS codbarra, p.codigo_produto FROM korva_pcp.quarteio q
        JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = q.id_lote_entrada JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
        WHERE q.id_registro_abate = :ID_REGISTRO_ABATE AND q.banda = :BANDA AND q.tipo_peca = :TIPO_PECA AND q.data_estorno IS NULL
          AND l.cancelado = 0 AND l.expedido = 0
        UNION ALL SELECT l.id_lote_entrada, l.numero_caixa, p.codigo_produto FROM korva_pcp.lote_entrada l
        JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto JOIN korva_mat.almoxarifado a ON a.codigo_almoxarifado = l.codigo_almoxarifado
        WHERE l.numero_caixa = :NUMERO_CAIXA AND a.codigo_empresa = :CODIGO_EMPRESA
          AND NOT EXISTS (SELECT 1 FROM korva_pcp.quarteio q WHERE q.id_lote_entrada = l.id_lote_entrada))");
    addRow("hook rack of a box", R"(SELECT id_gancheira FROM korva_pcp.lote_entrada WHERE numero_caixa = :NUMERO_CAIXA AND id_gancheira IS NOT NULL)");
    addRow("hook rack", R"(SELECT g.id_gancheira, g.data_desmontagem, g.usuario_desmontagem FROM korva_pcp.gancheira g WHERE g.id_gancheira = CAST(:ID_GANCHEIRA AS numeric))");
    addRow("hook rack boxes", R"(SELECT numero_caixa FROM korva_pcp.lote_entrada WHERE id_gancheira = :ID_GANCHEIRA ORDER BY id_lote_entrada)");
    // The presence of a row is the answer; the value 1 carries no meaning. One weighing is enough
    // for a box to count as weighed.
    addRow("box already weighed", R"(SELECT 1 FROM korva_pec.pesagem_desossa WHERE id_lote_entrada = :ID_LOTE_ENTRADA)");
    addRow("blocking history", R"(SELECT mensagem_erro, mensagem_erro_pallet FROM korva_pcp.v_hist_bloqueio_lote_entrada WHERE id_lote_entrada = :ID_LOTE_ENTRADA)");
    addRow("order lot SIF", R"(SELECT lmp.sif AS codigo_sif FROM korva_pcp.ordem_producao lmp JOIN korva_pcp.tabela_pcp op ON op.id_tabela_pcp = lmp.id_tabela_pcp
        WHERE lmp.id_ordem_producao = :ID_ORDEM_PRODUCAO AND op.id_tabela_pcp = :ID_TABELA_PCP)");
    addRow("quartering of a box", R"(SELECT l.id_lote_entrada, coalesce(q.id_carcaca_pesagem, 0) AS id_carcaca_pesagem, q.banda,
        coalesce(p.sobra_producao, 0) AS sobra_producao FROM korva_pcp.lote_entrada l
        LEFT JOIN korva_pcp.quarteio q ON q.id_lote_entrada = l.id_lote_entrada
        LEFT JOIN korva_pcp.parametro_lote p ON p.id_parametro_lote = l.id_parametro_lote WHERE l.numero_caixa = :NUMERO_CAIXA)");
    addRow("receipt kind of a box", R"(SELECT re.tipo_recepcao FROM korva_pcp.recepcao_item_rastreado rir
        JOIN korva_ven.item_recepcao_produto irp ON irp.id_item_recepcao_produto = rir.id_item_recepcao_produto
        JOIN korva_ven.recepcao_produto re ON re.id_recepcao_produto = irp.id_recepcao_produto
        JOIN korva_pcp.lote_entrada l ON l.id_item_recepcao_produto = irp.id_item_recepcao_produto
        WHERE l.id_lote_entrada = :ID_LOTE_ENTRADA)");
    addRow("box dismantling", R"(SELECT korva_pcp.pkg_pallet__desmontar_pallet(:ID_PALLET, 1))");
}

// Lots, reference weights, the recording block and the set-based confirms.
void StatementShapesTest::addConfirmAndRecordingStatements()
{
    // For a routine call the binds without a CAST take their types from the routine's arguments. A
    // call that no longer fits any signature, in number or types, therefore already fails at
    // PREPARE.
    addRow("label outbox: job recorded", R"(SELECT korva_pec.pkg_etiqueta_pendente__registrar(CAST(:EMPRESA AS numeric), :TERMINAL, :PORTA,
       :CONTEUDO, CAST(:PESAGEM AS numeric), CAST(:RETORNO AS numeric), :CAIXA, CAST(:SEGUNDA_VIA AS numeric)))");
    addRow("label outbox: generator's label recorded", R"(SELECT korva_pec.pkg_etiqueta_pendente__registrar_pedido(CAST(:EMPRESA AS numeric), :TERMINAL,
       :PORTA, :CAIXA, CAST(:LAYOUT AS numeric), CAST(:IDIOMA AS numeric), CAST(:RETORNO AS numeric),
       CAST(:LOTE_ENTRADA AS numeric), CAST(:MOTIVO AS numeric)))");
    addRow("label outbox: job printed", R"(SELECT korva_pec.pkg_etiqueta_pendente__marcar_impressa(CAST(:ID AS numeric), :PORTA))");
    addRow("label outbox: job discarded", R"(SELECT korva_pec.pkg_etiqueta_pendente__descartar(CAST(:ID AS numeric)))");
    // The routine is read like a table, so the row also fails when one of the listed columns is
    // missing from what the routine returns.
    addRow("label outbox: the workstation's jobs", R"(SELECT id_etiqueta_pendente, criada_em, conteudo, id_pesagem_desossa, numero, codigo_produto,
       peso, numero_caixa, segunda_via_por, codigo_empresa, id_layout_exp, id_idioma, id_lote_entrada,
       id_motivo_segunda_via
  FROM korva_pec.pkg_etiqueta_pendente__pendentes(:TERMINAL))");
    // ID_PARAMETRO_LOTE 0 lists the lots the user may use for the species; another value tests
    // that single lot, and an empty result means it is not permitted. The family link is needed
    // only when utiliza_rendimento is not 0.
    addRow("lot permission", R"(SELECT l.* FROM korva_pcp.parametro_lote l WHERE l.codigo_empresa = :CODIGO_EMPRESA
        AND EXISTS (SELECT 1 FROM parametro_lote_usuario u WHERE u.id_parametro_lote = l.id_parametro_lote AND u.usuario LIKE CAST(:USUARIO AS varchar))
        AND EXISTS (SELECT 1 FROM parametro_lote_especie e WHERE e.id_parametro_lote = l.id_parametro_lote AND e.id_especie_gado = :ID_ESPECIE_GADO)
        AND l.id_parametro_lote = CASE WHEN CAST(:ID_PARAMETRO_LOTE AS numeric) = 0 THEN l.id_parametro_lote ELSE CAST(:ID_PARAMETRO_LOTE AS numeric) END
        AND ((SELECT utiliza_rendimento FROM korva.config_korva) = 0 OR EXISTS (SELECT 1 FROM korva_pcp.familia_lote f
             WHERE f.id_parametro_lote = l.id_parametro_lote AND f.id_familia = :ID_FAMILIA)))");
    addRow("reference weight", R"(SELECT peso_bruto FROM korva_ven.produto WHERE codigo_produto = :PRODUTO)");
    addRow("table situation", R"(SELECT situacao FROM korva_pcp.tabela_pcp WHERE id_tabela_pcp = :ID_TABELA_PCP)");
    addRow("family lot", R"(SELECT p.id_parametro_lote, p.descricao FROM korva_pcp.parametro_lote p
        JOIN korva_pcp.familia_lote f ON f.id_parametro_lote = p.id_parametro_lote
        WHERE p.codigo_empresa = :CODIGO_EMPRESA AND p.numero_lote = :NUMERO_LOTE AND f.id_familia = :ID_FAMILIA)");
    // Piece type 9 is looked up as 2, the others as they are: 9 and 2 reach the same families, 3
    // stays 3.
    addRow("family of a piece type", R"(SELECT 1 FROM korva_pcp.familia_materia_prima fm JOIN korva_pcp.familia f ON f.id_familia = fm.id_familia
        JOIN korva_ven.produto p ON p.codigo_material = fm.codigo_material
        WHERE f.referencia_rastreabilidade = CASE WHEN CAST(:TIPO_PECA AS integer) = 9 THEN 2 ELSE CAST(:TIPO_PECA AS integer) END
          AND p.codigo_produto = :CODIGO_PRODUTO)");
    // The left join keeps a product without packaging data: its packaging columns are null, while
    // tara_total still comes from the function.
    addRow("packaging tare", R"(SELECT korva_ven.peso_bruto_produto(p.sequencial_produto, 0, :P_QTD_PC, :P_QTD_CX) AS tara_total,
        e.embalagem_individual, e.embalagem_coletiva, e.peso_embalagem FROM korva_ven.produto p
        LEFT JOIN korva_ven.embalagem_produto e ON e.sequencial_produto = p.sequencial_produto WHERE p.sequencial_produto = :SEQUENCIAL_PRODUTO)");
    // The storage address from the slaughter wins, and the station's address is used only if that
    // one is null. The constant origem 'D' matters later: "reversal: quartering" skips origins H,
    // A and P and so accepts the rows written here.
    addRoutineRow("quartering row", R"(INSERT INTO korva_pcp.quarteio (id_quarteio, codigo_almoxarifado, id_endereco_almoxarifado, sequencial_produto,
        id_carcaca_pesagem, data_movimentacao, peso, tara, usuario_criacao, id_linha_producao, forma_pesagem, tipo_peca,
        id_registro_abate, banda, origem, nome_terminal, id_tabela_pcp)
        VALUES (:ID_QUARTEIO, :CODIGO_ALMOXARIFADO, coalesce(CAST(:ID_ENDERECO_ALMOXARIFADO_ABATE AS numeric), :ID_ENDERECO_ALMOXARIFADO),
        :SEQUENCIAL_PRODUTO, :ID_CARCACA_PESAGEM, localtimestamp, :PESO, :TARA, btrim(session_user), :ID_LINHA_PRODUCAO,
        :FORMA_PESAGEM, :TIPO_PECA, :ID_REGISTRO_ABATE, :BANDA, 'D', :NOME_TERMINAL, :ID_TABELA_PCP_TENDAL))");
    // Values meet columns by position only. The constants 0, 1, 0 fall on reimpressao, producao
    // and reprocessamento, the pair 1, 1 on quarteio and desossa, and the last 0 on liberado. A
    // column inserted in the middle needs its value at the same place, or the later ones shift.
    addRoutineRow("quartering box", R"(INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,
        tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem, tara_total, reimpressao, producao,
        reprocessamento, tara_embalagem, tara_caixa, data_impressa, codigo_sif, codigo_almoxarifado, id_endereco_almoxarifado,
        quarteio, desossa, origem, data_etiqueta, nome_terminal, id_tabela_pcp, liberado)
        VALUES (:ID_LOTE_ENTRADA, :NUMERO_CAIXA, current_date, :SEQUENCIAL_PRODUTO, :PESO, :TIPO_MOVIMENTO, :ESPECIE_MOVIMENTO,
        CAST(:DATA_VALIDADE AS date), :QUANTIDADE, :TIPO_EMBALAGEM, :TARA_TOTAL, 0, 1, 0, :TARA_EMBALAGEM, :TARA_CAIXA,
        current_date, :CODIGO_SIF, :CODIGO_ALMOXARIFADO, :ID_ENDERECO_ALMOXARIFADO, 1, 1, 'QA', localtimestamp,
        :NOME_TERMINAL, :ID_TABELA_PCP_TENDAL, 0))");
    addRow("quartering completion", R"(SELECT korva_pcp.pkg_quarteio__gerar_quarteio_automatico(:ID_REGISTRO_ABATE, :BANDA, :ID_QUARTEIO, :SEQUENCIAL_PRODUTO))");
    // A null hook tare writes 0 to the box and so replaces the old value; it does not mean "leave
    // unchanged".
    addRoutineRow("hook tare of a box", R"(UPDATE korva_pcp.lote_entrada SET tara_total = coalesce(CAST(:TARA_GANCHEIRA AS numeric), 0) WHERE id_lote_entrada = :ID_LOTE_ENTRADA)");
    // A null FORMA_ENTRADA is stored as 'B'. The four hook and trolley tares are stored as 0 when
    // null, but the container and rod values and tara_balancim keep their null. Statements that
    // add up tares must allow for this, as "report product sums" does with coalesce.
    addRoutineRow("weighing row", R"(INSERT INTO korva_pec.pesagem_desossa (numero, peso, id_pesagem_desossa, id_ordem_producao, id_qualidade_carcaca,
        id_tipificacao_gado, id_especie_gado, usuario, sequencial_produto, id_parametro_lote, data_movimento, id_local_producao,
        forma_entrada, id_lote_entrada, id_endereco_almoxarifado, id_registro_abate, etiqueta_rastreabilidade, banda,
        tara_gancheira, tara_carretilha, tara_gancheira_produto, tara_carretilha_produto, nome_terminal, id_recipiente_industrial,
        peso_recipiente, qtde_vara, tara_total_vara, tara_balancim)
        VALUES (:NUMERO, :PESO, :ID_PESAGEM_DESOSSA, :ID_ORDEM_PRODUCAO, :ID_QUALIDADE_CARCACA, :ID_TIPIFICACAO_GADO, :ID_ESPECIE_GADO,
        :USUARIO, :SEQUENCIAL_PRODUTO, :ID_PARAMETRO_LOTE, CAST(:DATA_MOVIMENTO AS timestamp), :ID_LOCAL_PRODUCAO,
        coalesce(CAST(:FORMA_ENTRADA AS varchar), 'B'), :ID_LOTE_ENTRADA, :ID_ENDERECO_ALMOXARIFADO, :ID_REGISTRO_ABATE,
        :ETIQUETA_RASTREABILIDADE, :BANDA, coalesce(CAST(:TARA_GANCHEIRA AS numeric), 0), coalesce(CAST(:TARA_CARRETILHA AS numeric), 0),
        coalesce(CAST(:TARA_GANCHEIRA_PRODUTO AS numeric), 0), coalesce(CAST(:TARA_CARRETILHA_PRODUTO AS numeric), 0), :NOME_TERMINAL,
        :ID_RECIPIENTE_INDUSTRIAL, :PESO_RECIPIENTE, :QTDE_VARA, :TARA_TOTAL_VARA, :TARA_BALANCIM))");
    // Sets date, user and flag together. "reversal: box re-opened" resets the same three columns,
    // so a column added to one of the two statements belongs in the other as well.
    addRoutineRow("weighed box cancelled", R"(UPDATE korva_pcp.lote_entrada SET data_cancelamento = current_date, usuario_cancelamento = btrim(session_user),
        cancelado = 1 WHERE id_lote_entrada = :ID_LOTE_ENTRADA)");
    // The order of the three calls matters: replication mode is switched on, the variable is set,
    // the mode is switched off again. They travel in one statement, so the first two are not sent
    // without the third.
    addRow("package variable and replication", R"(SELECT korva.pkg_rpl__enable_replication_mode(),
        korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(CAST(:VALOR AS smallint)), korva.pkg_rpl__disable_replication_mode())");
    // The company comes from the session function and not from a bind, so the movement is booked
    // for whatever company the session has set at that moment.
    addRow("stock movement", R"(SELECT korva_pcp.pkg_lote_entrada__incluir_conta_corrente(localtimestamp, :ESPECIE, :ID_LOTE_ENTRADA, :PESO,
        :SEQUENCIAL_PRODUTO, :TIPO_MOVIMENTO, :NUMERO_CAIXA, 0, 0, 0, korva.pkg_korva__get_empresa(), :ID_PARAMETRO_LOTE,
        :QUANTIDADE, :ID_LINHA_PRODUCAO, :CODIGO_ALMOXARIFADO, 0, 0, 'S', NULL))");
    addRow("cover record", R"(SELECT korva_pec.pkg_pesagem_desossa__inserir_registro_capote(:P_ID_PESAGEM_DESOSSA))");
    // A returned row means that the piece has already left: shipped, not cancelled, and its
    // quartering not reversed. ID_LOTE_ENTRADA 0 accepts any box of the piece, another value asks
    // about that box alone.
    addRow("shipped quartering", R"(SELECT 1 FROM korva_pcp.quarteio q JOIN korva_pcp.lote_entrada le ON le.id_lote_entrada = q.id_lote_entrada
        JOIN korva_mat.almoxarifado a ON a.codigo_almoxarifado = le.codigo_almoxarifado
        WHERE q.id_registro_abate = :ID_REGISTRO_ABATE AND q.banda = :BANDA AND q.tipo_peca = :TIPO_PECA
          AND q.data_estorno IS NULL AND q.usuario_estorno IS NULL AND a.codigo_empresa = :CODIGO_EMPRESA
          AND le.expedido = 1 AND le.cancelado = 0
          AND le.id_lote_entrada = CASE WHEN CAST(:ID_LOTE_ENTRADA AS numeric) = 0 THEN le.id_lote_entrada ELSE CAST(:ID_LOTE_ENTRADA AS numeric) END)");
    // The window functions put the totals on each line without folding the lines: boxes of 10 and
    // 15 both carry peso_total 25. Because of the descending order maior_id is the id of the first
    // line. The boxes are those listed under key 1.
    addRow("split: selection", R"(SELECT l.*, t.id_linha_producao AS id_linha_tabela, sum(l.peso) OVER () AS peso_total,
        sum(l.quantidade) OVER () AS quantidade_total, max(l.id_lote_entrada) OVER () AS maior_id
        FROM korva_pcp.lote_entrada l LEFT JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = l.id_tabela_pcp
        WHERE l.id_lote_entrada IN (SELECT numero FROM korva.clausula_in WHERE chave = 1) ORDER BY l.id_lote_entrada DESC)");
    addRow("split: weighing links", R"(SELECT s.* FROM korva_pec.pesagem_desossa_saida_auto s WHERE s.id_lote_entrada = :ID_LOTE_ENTRADA)");
    addRoutineRow("split: new link", R"(INSERT INTO korva_pec.pesagem_desossa_saida_auto (id_pesagem_desossa_saida_auto, id_pesagem_desossa, id_lote_entrada)
        VALUES (nextval('korva_pec.sq_pesagem_desossa_saida_auto'), :ID_PESAGEM_DESOSSA, :ID_NOVO))");
    addRow("split: box number", R"(SELECT korva_pcp.pkg_lote_entrada__gera_numero_caixa(:ID_LINHA_PRODUCAO))");
    // Makes one new ledger line for each line of the old box, and none if it has none. New are the
    // sequence number, the box id, the weight (in quantidade), the box number (in historico), the
    // constant 1 in quantidade2 and the user; the other columns are copied as they stand.
    addRoutineRow("split: ledger copy", R"(INSERT INTO korva_ven.conta_corrente_produto (sequencial_conta_corrente, data_movimento, especie, id_lote_entrada,
        quantidade, sequencial_produto, tipo_movimento, historico, valor_unitario, valor_total, valor_custo, codigo_empresa,
        id_parametro_lote, quantidade2, id_linha_producao, codigo_almoxarifado, id_documento, sequencial_documento, operacao,
        observacao, id_pesagem_desossa, usuario)
        SELECT nextval('korva_ven.sq_conta_corrente_produto'), c.data_movimento, c.especie, :ID_NOVO, :NOVO_PESO, c.sequencial_produto,
        c.tipo_movimento, :NUMERO_CAIXA, c.valor_unitario, c.valor_total, c.valor_custo, c.codigo_empresa, c.id_parametro_lote, 1,
        c.id_linha_producao, c.codigo_almoxarifado, c.id_documento, c.sequencial_documento, c.operacao, c.observacao,
        c.id_pesagem_desossa, btrim(session_user) FROM korva_ven.conta_corrente_produto c WHERE c.id_lote_entrada = :ID_LOTE_ENTRADA)");
    addRow("split: receipt box number", R"(SELECT korva_ven.pkg_item_recepcao_produto__gera_numero_caixa(:CODIGO_EMPRESA))");
    addRow("split: export item detached", R"(SELECT ipl.sequencial_item_pedido FROM korva_ven.item_pedido_lote ipl
        JOIN korva_ven.item_recepcao_produto irp ON irp.id_item_recepcao_produto = ipl.id_item_recepcao_produto
        JOIN korva_ven.recepcao_produto r ON r.id_recepcao_produto = irp.id_recepcao_produto
        WHERE r.tipo_recepcao = 'X' AND r.sequencial_item_pedido = ipl.sequencial_item_pedido
          AND ipl.id_item_recepcao_produto = :ID_ITEM_RECEPCAO_PRODUTO)");
    addRow("split: order item totals", R"(SELECT korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(:SEQUENCIAL_ITEM_PEDIDO))");
    // TIPO decides which branch can return rows, and with it what ID_NOVO means: a box id for
    // 'OP', a receipt item id for 'RP'. Both uses become one parameter, so the two columns must
    // have types that agree.
    addRow("split: new box of a receipt", R"(SELECT numero_caixa, id_lote_entrada FROM korva_pcp.lote_entrada
        WHERE id_lote_entrada = :ID_NOVO AND CAST(:TIPO AS varchar) = 'OP'
        UNION ALL SELECT numero_caixa, id_lote_entrada FROM korva_pcp.lote_entrada
        WHERE id_item_recepcao_produto = :ID_NOVO AND CAST(:TIPO AS varchar) = 'RP')");
}

// Pallet loads and the reversal of weighings at the station.
void StatementShapesTest::addPalletAndReversalStatements()
{
    // The filter runs before the window sum, so peso_total covers only the boxes not weighed yet:
    // a pallet of 10, 20 and 30 with the 10 already weighed shows 50. existe_produto_rendimento is
    // 1 or null, never 0, as the CASE has no ELSE.
    addRow("pallet boxes", R"(SELECT le.numero_caixa, le.id_pallet, le.id_lote_entrada, p.codigo_produto, le.peso,
        sum(le.peso) OVER () AS peso_total,
        CASE WHEN c.utiliza_rendimento = 0 THEN 1 WHEN EXISTS (SELECT 1 FROM korva_pcp.familia_materia_prima f
             WHERE f.codigo_material = p.codigo_material AND f.id_familia = :ID_FAMILIA) THEN 1 END AS existe_produto_rendimento
        FROM korva_pcp.lote_entrada le JOIN korva_ven.produto p ON p.sequencial_produto = le.sequencial_produto
        CROSS JOIN korva.config_korva c
        WHERE le.id_pallet = :ID_PALLET AND NOT EXISTS (SELECT 1 FROM korva_pec.pesagem_desossa d WHERE d.id_lote_entrada = le.id_lote_entrada)
        ORDER BY p.codigo_produto)");
    addRow("hook-rail pallet check", R"(SELECT count(1) AS qtde FROM korva_pcp.lote_entrada le JOIN korva_ven.produto p ON p.sequencial_produto = le.sequencial_produto
        JOIN korva_ven.linha li ON li.sequencial_linha = p.sequencial_linha WHERE le.id_pallet = :ID_PALLET AND li.origem = 'T')");
    // TIPO lets one branch through. For 'RP' the column id_pallet holds the receipt id, as a union
    // takes its column names from the first branch. Boxes of 10 and 20 on one pallet and 5 on
    // another show pallet totals of 30, 30 and 5 and an overall 35. ID_RASTREIO_ORIGEM is tested
    // in the 'OP' branch only, where 0 accepts any origin. The sort goes by production date,
    // pallet or receipt, then box.
    addRow("grouped set", R"(SELECT 'OP' AS tipo, le.numero_caixa, le.data_producao, le.id_pallet, le.id_lote_entrada, p.codigo_produto, le.peso,
        sum(le.peso) OVER (PARTITION BY le.id_pallet) AS peso_total_pallet, sum(le.peso) OVER () AS peso_total
        FROM korva_pcp.lote_entrada le JOIN korva_ven.produto p ON p.sequencial_produto = le.sequencial_produto
        WHERE CAST(:TIPO AS varchar) = 'OP' AND le.id_tabela_pcp = :ID_CHAVE AND p.codigo_produto = :CODIGO_PRODUTO
          AND le.expedido = 0 AND le.cancelado = 0
          AND coalesce(le.id_rastreio_origem, 0) = CASE WHEN CAST(:ID_RASTREIO_ORIGEM AS numeric) = 0 THEN coalesce(le.id_rastreio_origem, 0)
                                                        ELSE CAST(:ID_RASTREIO_ORIGEM AS numeric) END
        UNION ALL
        SELECT 'RP', le.numero_caixa, le.data_producao, irp.id_recepcao_produto, le.id_lote_entrada, p.codigo_produto, le.peso,
        sum(le.peso) OVER (PARTITION BY irp.id_recepcao_produto), sum(le.peso) OVER ()
        FROM korva_pcp.lote_entrada le JOIN korva_ven.item_recepcao_produto irp ON irp.id_item_recepcao_produto = le.id_item_recepcao_produto
        JOIN korva_ven.produto p ON p.sequencial_produto = le.sequencial_produto
        WHERE CAST(:TIPO AS varchar) = 'RP' AND irp.id_recepcao_produto = :ID_CHAVE AND p.codigo_produto = :CODIGO_PRODUTO
          AND le.expedido = 0 AND le.cancelado = 0 ORDER BY 3, 4, 5)");
    // Uses the same terminal rule as "order lines of a line and date": 0 switches it off,
    // otherwise the order must be assigned to a scale set of this station. The two conditions
    // should be changed together.
    addRow("order of a grouped set", R"(SELECT o.id_ordem_producao FROM korva_pcp.ordem_producao o WHERE o.id_tabela_pcp = :ID_TABELA_PCP
        AND o.sequencial_produto = :SEQUENCIAL_PRODUTO AND o.data = CAST(:DATA_DESOSSA AS date)
        AND (CAST(:CONTROLA_PRODUCAO_TERMINAL AS integer) = 0 OR EXISTS (SELECT 1 FROM korva_pcp.ordem_producao_terminal t
             JOIN korva_pcp.parametro_balanca pb ON pb.id_parametro_balanca = t.id_parametro_balanca
             WHERE t.id_ordem_producao = o.id_ordem_producao AND pb.estacao = CAST(:TERMINAL AS varchar))))");
    // Here ID_LOCAL_PRODUCAO 0 finds only weighings without a place (or with place 0). In
    // "weighings grid" the same 0 means all places, so the two statements can disagree on which
    // weighing is the last.
    addRow("last weighing", R"(SELECT p.*, q.id_quarteio, l.numero_caixa FROM korva_pec.pesagem_desossa p
        LEFT JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = p.id_lote_entrada
        LEFT JOIN korva_pcp.quarteio q ON q.id_lote_entrada = p.id_lote_entrada
        WHERE p.id_ordem_producao = :ID_ORDEM_PRODUCAO AND coalesce(p.id_local_producao, 0) = CAST(:ID_LOCAL_PRODUCAO AS numeric)
        ORDER BY p.numero DESC LIMIT 1)");
    // The window count stands on each line, so the first line already tells how many reader
    // weighings the box has.
    addRow("reader weighings of a box", R"(SELECT p.id_pesagem_desossa, count(1) OVER () AS total_registros FROM korva_pec.pesagem_desossa p
        WHERE p.id_lote_entrada = :ID_LOTE_ENTRADA AND p.forma_entrada = 'L')");
    // The last condition leaves a weighing alone when both links are already null, so sending the
    // statement a second time changes nothing.
    addRoutineRow("reversal: unlink stock", R"(UPDATE korva_pec.pesagem_desossa SET sq_conta_corrente_entrada = NULL, sq_conta_corrente_saida = NULL
        WHERE id_pesagem_desossa = :ID_PESAGEM_DESOSSA AND (sq_conta_corrente_saida IS NOT NULL OR sq_conta_corrente_entrada IS NOT NULL))");
    // Removes only movements whose operacao is 'S'; others of the same weighing stay in the
    // ledger.
    addRoutineRow("reversal: stock movements", R"(DELETE FROM korva_ven.conta_corrente_produto WHERE id_pesagem_desossa = :ID_PESAGEM_DESOSSA AND operacao = 'S')");
    // Works by box and not by weighing id: if a box was weighed several times, all its weighings
    // go.
    addRoutineRow("reversal: weighings of a box", R"(DELETE FROM korva_pec.pesagem_desossa WHERE id_lote_entrada = :ID_LOTE_ENTRADA)");
    // Marks the quartering as reversed and does not delete it. "quartering of a piece" and
    // "shipped quartering" skip rows with a data_estorno, which is how the reversal takes effect.
    // A null origem is left untouched too, since NOT IN then gives null.
    addRoutineRow("reversal: quartering", R"(UPDATE korva_pcp.quarteio SET data_estorno = localtimestamp, usuario_estorno = btrim(session_user)
        WHERE id_quarteio = :ID_QUARTEIO AND origem NOT IN ('H', 'A', 'P'))");
    addRow("reversal: automatic quartering", R"(SELECT korva_pcp.pkg_quarteio__estornar_quarteio_automatico(:ID_REGISTRO_ABATE, :BANDA))");
    addRoutineRow("reversal: box re-opened", R"(UPDATE korva_pcp.lote_entrada SET cancelado = 0, data_cancelamento = NULL, usuario_cancelamento = NULL
        WHERE id_lote_entrada = :ID_LOTE_ENTRADA)");
}

// Traceability labels, destination requirements, permitted origins, receipts, slaughter dates.
void StatementShapesTest::addCarcassAndDestinationStatements()
{
    // CAMPO chooses which of six flag columns is compared with 1. A value outside the list gives
    // null and so no row, which looks the same as a piece not read yet.
    addRow("piece already read", R"(SELECT 1 FROM korva_pec.registro_abate r WHERE r.id_registro_abate = :ID_REGISTRO_ABATE
        AND CASE CAST(:CAMPO AS varchar) WHEN 'A1' THEN r.a1 WHEN 'A2' THEN r.a2 WHEN 'A3' THEN r.a3
                                         WHEN 'B1' THEN r.b1 WHEN 'B2' THEN r.b2 WHEN 'B3' THEN r.b3 END = 1)");
    // Walks from a composed product to its components and their families and returns the
    // references other than REFERENCIA. An empty result means that no component belongs to another
    // piece; null references drop out because the comparison is not true for them.
    addRow("pieces of a composition", R"(SELECT DISTINCT f.referencia_rastreabilidade FROM korva_ven.produto p
        JOIN korva_ven.composicao c ON c.sequencial_produto = p.sequencial_produto
        JOIN korva_ven.produto filho ON filho.sequencial_produto = c.sequencial_produto_filho
        JOIN korva_pcp.familia_materia_prima fm ON fm.codigo_material = filho.codigo_material
        JOIN korva_pcp.familia f ON f.id_familia = fm.id_familia
        WHERE p.codigo_produto = :CODIGO_PRODUTO AND f.referencia_rastreabilidade <> :REFERENCIA)");
    // A record without a classification result reads as 'AA', and one without an age class as 0 to
    // 0 months, so 0 as the upper age stands for "unknown" here.
    addRow("carcass", R"(SELECT r.id_carcaca_pesagem, r.id_endereco_almoxarifado, r.data_abate, r.id_especie, r.id_tipificacao, r.id_qualidade,
        coalesce(r.resultado_classificacao, 'AA') AS resultado_classificacao, coalesce(i.meses_inicio, 0) AS idade_minima,
        coalesce(i.meses_fim, 0) AS idade_maxima FROM korva_pec.registro_abate r LEFT JOIN korva_pec.idade i ON i.id_idade = r.id_idade
        WHERE r.id_registro_abate = :ID_REGISTRO_ABATE)");
    // The origin is the first value found in this order: the box, the final origin of the side,
    // the slaughter lot, the tracked receipt. BANDA 'B' reads procedencia_final_b, any other value
    // procedencia_final. A record is found by the carcass id or by a quartering of the box; that
    // box condition stands in the join, so that records without a quartering survive for the first
    // route. to_char keeps a blank for the sign, so sequence 123 becomes " 0123".
    addRow("slaughter record of a box", R"(SELECT r.id_registro_abate, r.id_lote_abate, r.data_abate, r.sequencia_abate, r.id_especie, r.id_tipificacao,
        r.id_qualidade, r.classificacao_chile_a, r.classificacao_chile_b,
        coalesce(le.procedencia, CASE WHEN CAST(:BANDA AS varchar) = 'B' THEN r.procedencia_final_b ELSE r.procedencia_final END,
                 la.id_destino_abate, rir.id_destino_abate) AS id_destino_procedencia,
        la.numero_lote, la.sequencia, to_char(r.sequencia_abate, '0000') AS lote_etiqueta, coalesce(r.dia::varchar, r.brinco) AS dia,
        coalesce(i.meses_inicio, 0) AS idade_minima, coalesce(i.meses_fim, 0) AS idade_maxima
        FROM korva_pec.registro_abate r LEFT JOIN korva_pec.lote_abate la ON la.id_lote_abate = r.id_lote_abate
        LEFT JOIN korva_pec.idade i ON i.id_idade = r.id_idade
        LEFT JOIN korva_pcp.quarteio q ON q.id_registro_abate = r.id_registro_abate AND q.id_lote_entrada = :ID_LOTE_ENTRADA
        LEFT JOIN korva_pcp.lote_entrada le ON le.id_lote_entrada = q.id_lote_entrada
        LEFT JOIN korva_pcp.recepcao_item_rastreado rir ON rir.id_item_recepcao_produto = le.id_item_recepcao_produto
        WHERE r.id_carcaca_pesagem = :ID_CARCACA_PESAGEM OR q.id_quarteio IS NOT NULL)");
    addRow("disqualified lot", R"(SELECT korva_pec.desclassifica_destino_abate(:ID_LOTE_ABATE, :ID_ORDEM_PRODUCAO) AS desclassifica_lote)");
    // Takes in the destinations of the sales orders behind the production order. If the order also
    // has an item without a sales order, domestic destinations of type 'D' are added, so a mixed
    // order is tested against both groups.
    addRow("market origin permissions", R"(SELECT o.sigla AS sigla_procedencia, o.descricao AS descricao_procedencia, d.sigla, d.descricao,
        dp.permitir, dp.exige_classificacao_chile, dp.id_destino_procedencia, dp.id_destino_abate, dp.classificacoes_permitidas
        FROM korva_pec.destino_abate_procedencia dp JOIN korva_pec.destino_abate o ON o.id_destino_abate = dp.id_destino_procedencia
        JOIN korva_pec.destino_abate d ON d.id_destino_abate = dp.id_destino_abate
        WHERE dp.id_destino_procedencia = :ID_DESTINO_PROCEDENCIA
          AND (dp.id_destino_abate IN (SELECT ov.id_destino_abate FROM korva_pcp.ordem_producao op
                  JOIN korva_pcp.item_tabela_pcp it ON it.id_tabela_pcp = op.id_tabela_pcp
                  JOIN korva_ven.ordem_venda ov ON ov.id_ordem_venda = it.id_ordem_venda WHERE op.id_ordem_producao = :ID_ORDEM_PRODUCAO)
               OR (d.mercado_interno = 1 AND d.tipo_destino = 'D' AND EXISTS (SELECT 1 FROM korva_pcp.ordem_producao op
                  JOIN korva_pcp.item_tabela_pcp it ON it.id_tabela_pcp = op.id_tabela_pcp
                  WHERE op.id_ordem_producao = :ID_ORDEM_PRODUCAO AND it.id_ordem_venda IS NULL))))");
    // The permitted classes are one text split at semicolons: 'A;B;C' becomes three lines, and
    // CLASSIFICACAO 'B' matches one. The comparison is exact, so a blank after a semicolon ('A;
    // B') would keep 'B' from matching.
    addRow("Chile classification", R"(SELECT c.classificacao FROM korva_pec.destino_abate_procedencia dp,
        LATERAL unnest(string_to_array(dp.classificacoes_permitidas, ';')) AS c(classificacao)
        WHERE dp.id_destino_procedencia = :ID_DESTINO_PROCEDENCIA AND dp.id_destino_abate = :ID_DESTINO_ABATE
          AND c.classificacao = CAST(:CLASSIFICACAO AS varchar))");
    // Joins readings from the chambers with readings noted on receipt. The receipt branch has no
    // chamber and no classification and fills those columns with null; its maturing flag is 1 as
    // soon as sanitary maturing is set. Both branches must keep the same number and kinds of
    // columns.
    addRow("pH readings", R"(SELECT c.numero_camara || ' - ' || c.descricao AS camara, h.resultado_classificacao,
        korva.horas(korva.diferenca_data_hora(h.data_fechamento, h.data_abertura)) AS horas, h.maturacao, hi.valor_ph
        FROM korva_pec.historico_abertura_camara h JOIN korva_pec.historico_abertura_camara_item hi
             ON hi.id_historico_abertura_camara = h.id_historico_abertura_camara
        JOIN korva_mat.camara c ON c.id_camara = h.id_camara WHERE hi.id_registro_abate = :ID_REGISTRO_ABATE
        UNION ALL SELECT NULL, NULL, rir.maturacao_sanitaria::integer, CASE WHEN rir.maturacao_sanitaria IS NOT NULL THEN 1 ELSE 0 END,
        rir.valor_ph FROM korva_pcp.quarteio q JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = q.id_lote_entrada
        JOIN korva_pcp.recepcao_item_rastreado rir ON rir.id_item_recepcao_produto = l.id_item_recepcao_produto
        WHERE q.id_registro_abate = :ID_REGISTRO_ABATE)");
    // An anomaly stored with 'AB' counts for both sides: BANDA 'A' finds 'AB' and 'A', but not
    // 'B'. Domestic destinations are tested for any order, the others only when a sales order of
    // this production order goes there.
    addRow("disqualifying anomalies", R"(SELECT d.sigla AS sigla_mercado, m.descricao FROM korva_pec.historico_anomalia ha
        JOIN korva_pec.destino_abate_motivo dm ON dm.id_motivo_anomalia = ha.id_motivo_anomalia AND dm.desclassifica = 1
        JOIN korva_pec.destino_abate d ON d.id_destino_abate = dm.id_destino_abate
        JOIN korva_pec.motivo_anomalia m ON m.id_motivo_anomalia = ha.id_motivo_anomalia
        WHERE ha.id_registro_abate = :ID_REGISTRO_ABATE AND ha.banda IN ('AB', CAST(:BANDA AS varchar))
          AND (d.id_destino_abate IN (SELECT ov.id_destino_abate FROM korva_pcp.ordem_producao op
               JOIN korva_pcp.item_tabela_pcp it ON it.id_tabela_pcp = op.id_tabela_pcp
               JOIN korva_ven.ordem_venda ov ON ov.id_ordem_venda = it.id_ordem_venda WHERE op.id_ordem_producao = :ID_ORDEM_PRODUCAO)
               OR d.mercado_interno = 1))");
    // The order is found through the slaughter lot of the carcass, so it appears only if that lot
    // has been assigned to an order with the same product and date.
    addRow("order of a carcass lot", R"(SELECT ordp.id_ordem_producao FROM korva_pcp.ordem_producao_lote opl
        JOIN korva_pcp.ordem_producao ordp ON ordp.id_ordem_producao = opl.id_ordem_producao
        JOIN korva_pec.registro_abate ra ON ra.id_lote_abate = opl.id_lote_abate
        WHERE ra.id_registro_abate = :ID_REGISTRO_ABATE AND ordp.sequencial_produto = :SEQUENCIAL_PRODUTO
          AND ordp.data = CAST(:DATA AS date))");
    addRow("slaughter lot numbers", R"(SELECT la.numero_lote::text AS numero_lote, la.sequencia::text AS sequencia FROM korva_pec.registro_abate r
        JOIN korva_pec.lote_abate la ON la.id_lote_abate = r.id_lote_abate WHERE r.id_registro_abate = :ID_REGISTRO_ABATE)");
    addRow("receipts of the order", R"(SELECT lmp.id_recepcao_produto, lmp.sif FROM korva_pcp.ordem_producao lmp
        JOIN korva_pcp.tabela_pcp op ON op.id_tabela_pcp = lmp.id_tabela_pcp
        WHERE lmp.id_recepcao_produto IS NOT NULL AND lmp.id_ordem_producao = :ID_ORDEM_PRODUCAO AND op.id_tabela_pcp = :ID_TABELA_PCP)");
    // The receipts to search are those stored under key 3. The product counts as received if
    // either its material or the product itself appears in one of them, and the result is a single
    // line at most per product.
    addRow("product received", R"(SELECT 1 FROM korva_ven.produto p WHERE p.codigo_produto = :CODIGO_PRODUTO
        AND (EXISTS (SELECT 1 FROM korva_ven.item_recepcao_material m JOIN korva.clausula_in c ON c.numero = m.id_recepcao_produto AND c.chave = 3
                     WHERE m.codigo_material = p.codigo_material)
          OR EXISTS (SELECT 1 FROM korva_ven.item_recepcao_produto i JOIN korva.clausula_in c ON c.numero = i.id_recepcao_produto AND c.chave = 3
                     WHERE i.sequencial_produto = p.sequencial_produto)))");
    addRow("quartered box", R"(SELECT 1 AS existe FROM korva_pcp.quarteio q JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = q.id_lote_entrada
        WHERE q.id_registro_abate IS NOT NULL AND l.numero_caixa = :NUMERO_CAIXA)");
    // Of several domestic destinations of type 'D' the one with the lowest id decides; without the
    // ORDER BY, LIMIT 1 could return any of them.
    addRow("first domestic market", R"(SELECT d.data_abate FROM korva_pec.destino_abate d WHERE d.mercado_interno = 1 AND d.tipo_destino = 'D'
        ORDER BY d.id_destino_abate LIMIT 1)");
    // The line's setting comes back in either case; the second column is 1 if the origin is listed
    // for the order and null if it is not. As the inner query is read as a single value, an order
    // may hold the same origin only once.
    addRow("origin check of a line", R"(SELECT l.ativar_validacao_procedencia, (SELECT 1 FROM korva_pcp.ordem_producao_procedencia pp
        WHERE pp.id_destino_abate = :ID_DESTINO_ABATE AND pp.id_ordem_producao = :ID_ORDEM_PRODUCAO)
        FROM korva_pcp.linha_producao l WHERE l.id_linha_producao = :ID_LINHA_PRODUCAO)");
    addRow("permitted origins", R"(SELECT pp.id_destino_abate, btrim(da.sigla) AS sigla FROM korva_pcp.ordem_producao_procedencia pp,
        korva_pec.destino_abate da WHERE da.id_destino_abate = pp.id_destino_abate AND pp.id_ordem_producao = :ID_ORDEM_PRODUCAO)");
}

// Scale parameter sets and the label layouts, templates, graphics and second copies.
void StatementShapesTest::addDeviceAndLabelStatements()
{
    // A value of the scale item wins, and the station's or the scale model's own value fills the
    // gap. The left joins keep a station without items, while one with two items gives two lines.
    // Columns built with coalesce have no alias and share one name, so they can only be told apart
    // by position; a new column belongs at the end.
    addRow("scale parameter set", R"(SELECT p.id_parametro_balanca, pbi.id_parametro_balanca_item, coalesce(b.nome_modelo_balanca, p.balanca),
        coalesce(b.rotina, 'G'), coalesce(pbi.porta, p.porta), coalesce(pbi.sleep, p.sleep), coalesce(pbi.caracter_estab, p.caracter_estab),
        coalesce(pbi.tamanho_buffer, 0), coalesce(pbi.forma_envio_peso, b.forma_envio_peso),
        coalesce(pbi.posicao_inicio_seq_pesagem, b.posicao_inicio_seq_pesagem), coalesce(pbi.tamanho_seq_pesagem, b.tamanho_seq_pesagem),
        p.porta_leitor, p.tipo_leitor, p.utiliza_leitor_ph, p.equip_clas_porta, pbi.comando_leitura_balanca, pbi.protocolo_captura_peso,
        p.trocar_prod_balanca_zerada, p.porta_impressora_1, p.porta_impressora_2, pbi.comunicacao, pbi.ip, pbi.ip_porta, p.terminal_dif,
        pbi.detectar_porta_serial, p.resolucao_impressora_zebra
        FROM korva_pcp.parametro_balanca p LEFT JOIN parametro_balanca_item pbi ON pbi.id_parametro_balanca = p.id_parametro_balanca
        LEFT JOIN balanca b ON b.id_balanca = pbi.id_balanca
        WHERE p.estacao = :NOME_ESTACAO AND p.codigo_empresa = :CODIGO_EMPRESA)");
    addRow("serial port detected", R"(SELECT korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(:P_ID_PARAMETRO_BALANCA_ITEM, CAST(:P_PORTA AS varchar)))");
    // The sort is by record first and by field within the record, so the fields arrive grouped in
    // the order in which a record is put together.
    addRow("layout field list", R"(SELECT r.ordem AS ordem_registro, l.id_layout_exp_campo, l.id_layout_exp_registro, l.ordem, l.tipo, l.formato,
        l.tamanho, l.conteudo, l.nome, r.fixo, l.elimina_espaco_vazio FROM layout_exp_campo l
        JOIN layout_exp_registro r ON r.id_layout_exp_registro = l.id_layout_exp_registro
        WHERE r.id_layout_exp = :ID_LAYOUT_EXP ORDER BY r.ordem, l.ordem)");
    // A null novo_layout reads as 0. "template layout" accepts only layouts where the column is 1,
    // so each layout is either one or the other kind.
    addRow("layout of the generator", R"(SELECT l.id_layout_exp, l.descricao, l.prefixo, l.extensao, l.tipo, l.id_idioma, l.sql, l.ativo,
        coalesce(l.novo_layout, 0) AS novo_layout FROM korva_ven.layout_exp l WHERE l.id_layout_exp = :ID_LAYOUT)");
    addRow("template layout", R"(SELECT l.sql, l.layout_etiqueta, l.layout_etiqueta_300dpi, l.layout_etiqueta_600dpi FROM korva_ven.layout_exp l
        WHERE l.id_layout_exp = :ID_LAYOUT_EXP AND l.novo_layout = 1)");
    // Only the column is turned to upper case, so ESTACAO must be passed in upper case already;
    // otherwise no resolution is found.
    addRow("printer resolution", R"(SELECT resolucao_impressora_zebra FROM korva_pcp.parametro_balanca WHERE codigo_empresa = :CODIGO_EMPRESA
        AND upper(estacao) = CAST(:ESTACAO AS varchar))");
    addRow("layout last use", R"(SELECT korva_ven.pkg_layout_exp__setar_data_utilizacao(:ID_LAYOUT_EXP))");
    addRow("factory code of a line", R"(SELECT codigo_fabrica, codigo_empresa FROM korva_pcp.linha_producao WHERE id_linha_producao = :ID_LINHA_PRODUCAO)");
    // Planned as the module role, unlike the other updates of lote_entrada in these groups, which
    // are routine rows. The role thus needs the right to update this column directly.
    addRow("second copy flag", R"(UPDATE korva_pcp.lote_entrada SET segunda_via = 1 WHERE numero_caixa = CAST(:NUMERO_CAIXA AS varchar))");
    addRow("second copy row", R"(INSERT INTO korva_pcp.segunda_via (id_lote_entrada, id_motivo_segunda_via, estacao)
        VALUES (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO))");
    addRow("graphics packages", R"(SELECT 0 AS selecionado, p.* FROM pacote_grf p ORDER BY p.id_pacote_grf)");
    // Shows only layouts whose ids were stored under key 99 beforehand; the separate key keeps
    // this list apart from the 33 of "graphics packages of layouts".
    addRow("layouts in use", R"(SELECT le.id_layout_exp, le.descricao FROM korva_ven.layout_exp le
        WHERE le.id_layout_exp IN (SELECT numero FROM korva.clausula_in WHERE chave = 99) ORDER BY le.id_layout_exp)");
    // Reads key 1, as "split: selection" does, but expects package ids there and not box ids. The
    // list under that key has to be refilled between the two uses.
    addRow("package members", R"(SELECT g.*, p.descricao AS descricao_pacote FROM arquivos_grf g JOIN pacote_grf p ON p.id_pacote_grf = g.id_pacote_grf
        WHERE g.id_pacote_grf IN (SELECT numero FROM korva.clausula_in WHERE chave = 1))");
    // The table is found through the search_path, while the sequence is named with its schema
    // korva_pcp. Time and user come from the server session, so the log does not depend on what
    // the workstation sends for them.
    addRow("graphics print log", R"(INSERT INTO arquivos_grf_impressao (id_arquivos_grf_impressao, id_arquivos_grf, descricao_pacote, nome_arquivo,
        data_impressao, usuario_impressao, estacao_trabalho, porta_impressao)
        VALUES (nextval('korva_pcp.sq_arquivos_grf_impressao'), :ID_ARQUIVOS_GRF, :DESCRICAO_PACOTE, btrim(CAST(:NOME_ARQUIVO AS varchar)),
        localtimestamp, btrim(session_user), :ESTACAO_TRABALHO, :PORTA_IMPRESSAO))");
    // Gross is net plus tare: 20 and 1.5 give 21.5, and a null tare makes the gross weight null.
    // Product 42 is printed as 00042. The second-copy text appears only if segunda_via is 1. A
    // shipped box or one tied to an order item returns no row and so cannot be copied.
    addRow("label to copy", R"(SELECT l.*, to_char(p.codigo_produto, 'FM00000') || ' - ' || p.descricao AS produto, pl.numero_lote,
        l.peso + l.tara_total AS peso_bruto, l.peso AS peso_liquido, CASE l.segunda_via WHEN 1 THEN '2ª VIA' ELSE '' END AS segunda_via_texto,
        l.id_idioma, l.usuario_criacao, l.producao FROM korva_pcp.lote_entrada l
        JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
        LEFT JOIN korva_pcp.parametro_lote pl ON pl.id_parametro_lote = l.id_parametro_lote
        WHERE l.id_lote_entrada = :ID_LOTE_ENTRADA AND l.expedido = 0 AND l.id_item_pedido_lote IS NULL)");
    // The double quotes keep capitals and accents in the column names; unquoted names would be
    // folded to lower case.
    addRow("second copy reasons", R"(SELECT m.id_motivo_segunda_via AS "Código", m.descricao AS "Descrição" FROM motivo_segunda_via m)");
}

// Return weighing, return reversal, weighing reversal dialog.
void StatementShapesTest::addReturnStatements()
{
    // id_idioma_pcp is the lowest language id among the items of the box's table, or null if there
    // is none. Box details come from the returned box, not from the one that was read.
    addRow("returns of an order", R"(SELECT e.id_entrada_desossa_retorno, e.id_ordem_producao, e.id_lote_entrada_lido, e.peso_retorno,
        e.qtde_pecas_retorno, e.id_lote_entrada_retorno, e.id_item_recepcao_produto, l.numero_caixa, l.peso, l.data_producao,
        l.data_validade, l.quantidade, l.segunda_via, l.id_idioma, l.id_lote_entrada, l.expedido, l.cancelado, pr.descricao,
        pr.codigo_produto, substr(pr.codigo_produto || ' - ' || pr.descricao, 1, 250) AS descricao_produto, m.id_layout_exp,
        (SELECT min(i.id_idioma) FROM korva_pcp.item_tabela_pcp i WHERE i.id_tabela_pcp = l.id_tabela_pcp) AS id_idioma_pcp
        FROM korva_pec.entrada_desossa_retorno e JOIN korva_pcp.lote_entrada l ON l.id_lote_entrada = e.id_lote_entrada_retorno
        JOIN korva_ven.produto pr ON pr.sequencial_produto = l.sequencial_produto
        LEFT JOIN korva_mat.material m ON m.codigo_material = pr.codigo_material
        WHERE e.id_ordem_producao = :ID_ORDEM_PRODUCAO ORDER BY e.id_entrada_desossa_retorno DESC)");
    // Weighings of 12 and 8 for one box give two lines, both with peso_entrada_desossa 20. The
    // total rests on each box having at most one return row joined to it, since a second one would
    // repeat the weighings in the sum. The receipt item falls back to that return row when the box
    // has none of its own.
    addRow("consumed box of an order", R"(SELECT l.id_lote_entrada, l.sequencial_produto, l.data_validade, l.data_producao, l.tipo_embalagem,
        l.origem, coalesce(l.id_item_recepcao_produto, edr.id_item_recepcao_produto) AS id_item_recepcao_produto, l.id_idioma,
        pr.descricao, pr.codigo_produto, l.sexo, m.id_layout_exp, li.descricao AS descricao_linha, t.data_programacao,
        t.id_tabela_pcp AS id_tabela_pcp_producao, p.peso AS peso_desossa,
        (SELECT min(i.id_idioma) FROM korva_pcp.item_tabela_pcp i WHERE i.id_tabela_pcp = t.id_tabela_pcp) AS id_idioma_pcp,
        sum(p.peso) OVER () AS peso_entrada_desossa, l.codigo_sif, l.data_impressa
        FROM korva_pcp.lote_entrada l JOIN korva_pec.pesagem_desossa p ON p.id_lote_entrada = l.id_lote_entrada
        JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = p.id_ordem_producao
        JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = o.id_tabela_pcp
        JOIN korva_pcp.linha_producao li ON li.id_linha_producao = t.id_linha_producao
        JOIN korva_ven.produto pr ON pr.sequencial_produto = l.sequencial_produto
        LEFT JOIN korva_mat.material m ON m.codigo_material = pr.codigo_material
        LEFT JOIN korva_pec.entrada_desossa_retorno edr ON edr.id_lote_entrada_retorno = l.id_lote_entrada
        WHERE l.numero_caixa = :NUMERO_CAIXA AND p.id_ordem_producao = :ID_ORDEM_PRODUCAO ORDER BY l.id_lote_entrada DESC)");
    // Without returns the sum is null and not 0, so a reader that subtracts it from the box weight
    // has to turn null into 0 first.
    addRow("returned weight of a box", R"(SELECT sum(e.peso_retorno) FROM korva_pec.entrada_desossa_retorno e WHERE e.id_lote_entrada_lido = :ID_LOTE_ENTRADA)");
    // Accepts open entries in situation 'A' or 'E', whereas "active hook-rail table" accepts 'A'
    // only.
    addRow("active production table", R"(SELECT 1 FROM korva_pcp.historico_horas_tabela_pcp h WHERE h.id_tabela_pcp = :ID_TABELA_PCP
        AND h.situacao IN ('A', 'E') AND h.data_fim IS NULL)");
    // The constants after the terminal name fall by position on tara_embalagem, tara_caixa,
    // reimpressao, producao, reprocessamento, quarteio and desossa. Unlike "quartering box", the
    // production and print dates come from binds, so a returned box can keep earlier dates, and
    // liberado is left to the column's default.
    addRoutineRow("returned box", R"(INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, data_validade,
        tipo_embalagem, origem, id_item_recepcao_produto, codigo_sif, data_impressa, peso, quantidade, tara_total, tipo_movimento,
        especie_movimento, codigo_almoxarifado, id_endereco_almoxarifado, id_tabela_pcp, nome_terminal, tara_embalagem, tara_caixa,
        reimpressao, producao, reprocessamento, quarteio, desossa, data_etiqueta)
        VALUES (:ID_LOTE_ENTRADA, :NUMERO_CAIXA, CAST(:DATA_PRODUCAO AS date), :SEQUENCIAL_PRODUTO, CAST(:DATA_VALIDADE AS date),
        :TIPO_EMBALAGEM, :ORIGEM, :ID_ITEM_RECEPCAO_PRODUTO, :CODIGO_SIF, CAST(:DATA_IMPRESSA AS date), :PESO, :QUANTIDADE,
        :TARA_TOTAL, :TIPO_MOVIMENTO, :ESPECIE_MOVIMENTO, :CODIGO_ALMOXARIFADO, :ID_ENDERECO_ALMOXARIFADO, :ID_TABELA_PCP,
        :NOME_TERMINAL, 0, 0, 0, 1, 0, 1, 1, localtimestamp))");
    // Ties the box that was read to the box created for the return. Both box ids are binds, so the
    // id of the new box has to be fetched before "returned box" and this statement are sent.
    addRoutineRow("return row", R"(INSERT INTO korva_pec.entrada_desossa_retorno (id_entrada_desossa_retorno, id_ordem_producao, id_lote_entrada_lido,
        peso_retorno, qtde_pecas_retorno, id_lote_entrada_retorno, id_item_recepcao_produto)
        VALUES (nextval('korva_pec.sq_entrada_desossa_retorno'), :ID_ORDEM_PRODUCAO, :ID_LOTE_ENTRADA_LIDO, :PESO_RETORNO,
        :QTDE_PECAS_RETORNO, :ID_LOTE_ENTRADA_RETORNO, :ID_ITEM_RECEPCAO_PRODUTO))");
    addRow("print decision of a product", R"(SELECT imprimir_etiqueta_producao FROM korva_ven.produto WHERE codigo_produto = :CODIGO_PRODUTO)");
    addRow("second copy right", R"(SELECT permite_impressao_2_via FROM korva_rh.funcionario WHERE username = CAST(:USERNAME AS varchar))");
    addRow("products of the table's weighings", R"(SELECT DISTINCT pr.codigo_produto AS "Código", pr.descricao AS "Descrição"
        FROM korva_pec.pesagem_desossa p JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = p.id_ordem_producao
        JOIN korva_ven.produto pr ON pr.sequencial_produto = p.sequencial_produto WHERE o.id_tabela_pcp = :ID_TABELA_PCP)");
    // Deletes the link row only; the box named in it is not changed by this statement.
    addRoutineRow("return reversal", R"(DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_entrada_desossa_retorno = :ID_ENTRADA_DESOSSA_RETORNO)");
    // TIPO_ETIQUETA 'R' compares the label with the traceability label of the weighing, any other
    // value with the box number; a null type matches neither. The warehouse falls back to that of
    // the material. Shipped boxes and boxes tied to an order item are not offered.
    addRow("weighing of a label", R"(SELECT l.numero_caixa, p.etiqueta_rastreabilidade,
        CASE WHEN irp.sequencial_produto_origem IS NOT NULL THEN 1 ELSE 0 END AS produto_composto, l.id_lote_entrada, l.especie_movimento,
        l.tipo_movimento, l.peso, l.id_parametro_lote, l.quantidade, l.id_linha_producao,
        coalesce(l.codigo_almoxarifado, m.codigo_almoxarifado) AS codigo_almoxarifado, l.sequencial_produto, l.desossa, q.id_quarteio,
        p.id_pesagem_desossa, pr.codigo_produto, pr.descricao AS descricao_produto, pl.numero_lote, l.data_producao, l.data_validade,
        l.peso + l.tara_total AS peso_bruto, l.tara_total, l.id_gancheira
        FROM korva_pcp.lote_entrada l JOIN korva_pec.pesagem_desossa p ON p.id_lote_entrada = l.id_lote_entrada
        JOIN korva_ven.produto pr ON pr.sequencial_produto = l.sequencial_produto
        LEFT JOIN korva_mat.material m ON m.codigo_material = pr.codigo_material
        LEFT JOIN korva_ven.item_recepcao_produto irp ON irp.id_item_recepcao_produto = l.id_item_recepcao_produto
        LEFT JOIN korva_pcp.quarteio q ON q.id_lote_entrada = l.id_lote_entrada
        LEFT JOIN korva_pcp.parametro_lote pl ON pl.id_parametro_lote = l.id_parametro_lote
        WHERE p.id_ordem_producao = :ID_ORDEM_PRODUCAO AND l.expedido = 0 AND l.id_item_pedido_lote IS NULL
          AND ((CAST(:TIPO_ETIQUETA AS varchar) = 'R' AND p.etiqueta_rastreabilidade = CAST(:ETIQUETA AS varchar))
               OR (CAST(:TIPO_ETIQUETA AS varchar) <> 'R' AND l.numero_caixa = CAST(:ETIQUETA AS varchar))))");
    // The conditions on the boxes stand in the join and not in WHERE, so an empty rack still
    // returns its line, with a null quantity and a gross weight of 0. Boxes with net 10 and 12 and
    // tare 1 each give a gross of 22 + 2 = 24.
    addRow("hook rack summary", R"(SELECT g.id_gancheira, p.codigo_produto, p.descricao, g.data_criacao, g.usuario_criacao,
        sum(l.quantidade) AS quantidade, coalesce(sum(l.peso) + sum(l.tara_total), 0) AS peso_bruto, sum(l.tara_total) AS tara_total,
        sum(l.peso) AS peso_liquido FROM korva_pcp.gancheira g LEFT JOIN korva_ven.produto p ON p.sequencial_produto = g.sequencial_produto
        LEFT JOIN korva_pcp.lote_entrada l ON l.id_gancheira = g.id_gancheira AND l.expedido = 0 AND l.id_item_pedido_lote IS NULL
        WHERE g.id_gancheira = CAST(:ETIQUETA_GANCHEIRA AS numeric)
        GROUP BY g.id_gancheira, p.codigo_produto, p.descricao, g.data_criacao, g.usuario_criacao)");
}

// Production stops, supervisor release, accounting run.
void StatementShapesTest::addControlStatements()
{
    // A stop is open as long as data_hora_final is null. max() reduces several aliases of a
    // station to one value, so the inner query cannot return more than one row. A stop without a
    // line stays in the list, but without an alias, as the company comes from the line.
    addRow("open stops of a workstation", R"(SELECT c.*, l.descricao AS descricao_linha_producao,
        (SELECT max(pb.nome_alias) FROM korva_pcp.parametro_balanca pb WHERE pb.estacao = c.estacao_trabalho
           AND pb.codigo_empresa = l.codigo_empresa) AS descricao_estacao_trabalho
        FROM korva_pcp.controle_parada_producao c LEFT JOIN korva_pcp.linha_producao l ON l.id_linha_producao = c.id_linha_producao
        WHERE c.estacao_trabalho = :ESTACAO_TRABALHO AND c.data_hora_final IS NULL)");
    // The end time is not among the columns; that it stays null is what makes "open stops of a
    // workstation" find the new stop.
    addRow("stop opened", R"(INSERT INTO korva_pcp.controle_parada_producao (id_controle_parada_producao, id_linha_producao, id_tabela_pcp,
        estacao_trabalho, data_hora_inicio, operador, origem_parada)
        VALUES (nextval('korva_pcp.sq_controle_parada_producao'), :ID_LINHA_PRODUCAO, :ID_TABELA_PCP, :ESTACAO_TRABALHO,
        CAST(:DATA_HORA_INICIO AS timestamp), :OPERADOR, :ORIGEM_PARADA))");
    // Filling data_hora_final takes the stop out of the open list. The operator is overwritten
    // too, so the row ends up with the one who closed the stop.
    addRow("stop closed", R"(UPDATE korva_pcp.controle_parada_producao SET operador = :OPERADOR,
        data_hora_final = CAST(:DATA_HORA_FINAL AS timestamp), id_categoria_parada_motivo = :ID_CATEGORIA_PARADA_MOTIVO
        WHERE id_controle_parada_producao = :ID_CONTROLE_PARADA_PRODUCAO)");
    // The left join keeps a category that has no reasons yet, with null in the last two columns.
    // Two columns are called descricao, so they have to be read by position.
    addRow("stop categories and reasons", R"(SELECT c.id_categoria_parada, c.descricao, m.id_categoria_parada_motivo, m.descricao
        FROM korva_pcp.categoria_parada c LEFT JOIN korva_pcp.categoria_parada_motivo m ON m.id_categoria_parada = c.id_categoria_parada
        ORDER BY c.descricao, m.descricao)");
    addRow("idle time", R"(SELECT tempo_ocioso_ctrl_paradas FROM korva_pcp.parametros WHERE codigo_empresa = :CODIGO_EMPRESA)");
    // ID_TABELA_PCP 0 takes the weighings of today, another value takes that table on any day;
    // tables with a closing date are left out in both cases. There is one line per weighing, so
    // the same table may repeat, and the first line belongs to the most recent weighing.
    addRow("orders weighed by a terminal", R"(SELECT t.codigo_empresa, t.id_linha_producao, t.id_tabela_pcp, l.descricao AS descricao_linha_producao
        FROM korva_pec.pesagem_desossa pd JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = pd.id_ordem_producao
        JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = o.id_tabela_pcp JOIN korva_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao
        WHERE pd.nome_terminal = :NOME_TERMINAL AND t.id_linha_producao = :ID_LINHA_PRODUCAO AND t.data_encerramento IS NULL
          AND ((CAST(:ID_TABELA_PCP AS numeric) = 0 AND date_trunc('day', pd.data_movimento) = current_date)
               OR t.id_tabela_pcp = CAST(:ID_TABELA_PCP AS numeric))
        ORDER BY pd.data_movimento DESC)");
    // all_users is not a PostgreSQL system view, so the database has to supply a relation of that
    // name with username and user_id, reachable through the search_path. The name is compared
    // exactly, upper and lower case included.
    addRow("user id of a login", R"(SELECT user_id FROM all_users WHERE username = CAST(:USUARIO AS varchar))");
    addRow("accounting inconsistencies", R"(SELECT i.*, substr(i.descricao_erro, 1, 250) AS descricao FROM korva_fis.inconsistencia_contabilizacao i
        ORDER BY i.data, i.especie)");
    // Both calls travel in one statement, with the recording call ahead of the resetting one, so
    // they are checked as a pair.
    addRow("accounting run", R"(SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia(),
        korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia())");
}

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file:
// without it the generated meta-object code would not be compiled and linking would fail.
KORVA_TEST(StatementShapesTest)
#include "statement_shapes_test.moc"
