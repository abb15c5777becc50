-- The station's totals with 1,000,000 weighings in the table: the statement that counts each order's
-- weighings (as it was before 0071) against the one that reads the kept totals, and the totals'
-- upsert when a weighing is written or removed. Run as the administrator on a scratch copy of the
-- demo plant (see docs/performance.md, "Station totals kept per order"):
--   psql -X -d SCRATCH -f bench/totals_explain.sql
-- The statements' texts are the station's, its named values as $1..$5.
\set ON_ERROR_STOP 1
\pset pager off

\echo '== weighings of past days: 1000 production tables and orders, 1000 weighings each'
SELECT max(id_tabela_pcp) + 1 AS primeira_tabela FROM korva_pcp.tabela_pcp \gset
SELECT max(id_ordem_producao) + 1 AS primeira_ordem FROM korva_pcp.ordem_producao \gset
INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso)
SELECT nextval('korva_pec.sq_pesagem_desossa'), 3, n, 10 FROM generate_series(1, 3000) n;
INSERT INTO korva_pcp.tabela_pcp
SELECT (jsonb_populate_record(NULL::korva_pcp.tabela_pcp, to_jsonb(t) || jsonb_build_object(
        'id_tabela_pcp', :primeira_tabela + g - 1, 'data_programacao', current_date - g, 'situacao', 'C'))).*
  FROM korva_pcp.tabela_pcp t, generate_series(1, 1000) g
 WHERE t.id_tabela_pcp = (SELECT id_tabela_pcp FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 3);
INSERT INTO korva_pcp.ordem_producao
SELECT (jsonb_populate_record(NULL::korva_pcp.ordem_producao, to_jsonb(o) || jsonb_build_object(
        'id_ordem_producao', :primeira_ordem + g - 1, 'id_tabela_pcp', :primeira_tabela + g - 1, 'data', current_date - g))).*
  FROM korva_pcp.ordem_producao o, generate_series(1, 1000) g
 WHERE o.id_ordem_producao = 3;
SELECT format('INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, data_movimento) '
              'SELECT nextval(''korva_pec.sq_pesagem_desossa''), %s + n / 1000, n %% 1000 + 1, 10, current_date - 1 - n / 1000 '
              'FROM generate_series(%s, %s) n', :primeira_ordem, d, d + 99999)
  FROM generate_series(0, 999999, 100000) d \gexec
VACUUM ANALYZE;
SELECT count(*) AS pesagens,
       count(*) FILTER (WHERE o.data = current_date) AS pesagens_de_hoje,
       (SELECT count(*) FROM korva_pec.total_ordem_pesagem) AS ordens_com_total
  FROM korva_pec.pesagem_desossa p JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = p.id_ordem_producao;

PREPARE totais_contando(numeric, date, text, text, text) AS
WITH TABELAS AS (
SELECT /*PRG #5107*/ CAST($1 AS numeric) AS ID_TABELA_PCP
 UNION
SELECT T.ID_TABELA_PCP FROM KORVA_PCP.TABELA_PCP T
 WHERE T.ORIGEM = 'P' AND T.DATA_PROGRAMACAO = CAST($2 AS date)),
ORD_SEM_REG AS (
SELECT O.ID_ORDEM_PRODUCAO, O.ID_TABELA_PCP, T.ORIGEM, T.DATA_PROGRAMACAO, PR.CODIGO_PRODUTO,
       L.PERMITIR_SUBST_MP_ENT_PROD,
       UPPER(COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN')) AS UNIDADE, COALESCE(O.QUANTIDADE, 0) AS QUANTIDADE,
       ROUND(CASE COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') WHEN 'KG' THEN COALESCE(O.QUANTIDADE, 0)
                  ELSE COALESCE(O.QUANTIDADE, 0) * COALESCE(PR.PESO_BRUTO, 1) END, 3) AS PESO_PRODUZIR,
       ROUND(CASE COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') WHEN 'KG' THEN COALESCE(O.QUANTIDADE, 0) / COALESCE(NULLIF(PR.PESO_BRUTO, 0), 1)
                  ELSE COALESCE(O.QUANTIDADE, 0) END, 3) AS QTDE_PRODUZIR
  FROM TABELAS TB
  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = TB.ID_TABELA_PCP
  JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.ID_TABELA_PCP = T.ID_TABELA_PCP
  JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO),
ORD AS (
SELECT O.*, REG.QTDE_REG, REG.PESO_REG
  FROM ORD_SEM_REG O
 CROSS JOIN LATERAL (SELECT COUNT(*) AS QTDE_REG, COALESCE(SUM(P.PESO), 0) AS PESO_REG
                       FROM KORVA_PEC.PESAGEM_DESOSSA P
                      WHERE P.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO) REG),
OP AS (
SELECT * FROM ORD WHERE ID_TABELA_PCP = CAST($1 AS numeric) AND ORIGEM <> 'I' AND QTDE_PRODUZIR > 0),
PROD AS (
SELECT UNIDADE, QTDE_REG, PESO_REG,
       CASE WHEN ORIGEM = 'I' THEN QUANTIDADE ELSE PESO_PRODUZIR END AS PESO_PRODUZIR,
       CASE WHEN ORIGEM = 'I' THEN 0 ELSE QTDE_PRODUZIR END AS QTDE_PRODUZIR
  FROM ORD
 WHERE ID_TABELA_PCP = CAST($1 AS numeric)
   AND ((PERMITIR_SUBST_MP_ENT_PROD = 0 AND CODIGO_PRODUTO = CAST(NULLIF($3, '') AS numeric))
        OR (PERMITIR_SUBST_MP_ENT_PROD = 1
            AND (COALESCE(CAST(NULLIF($4, '') AS numeric), 0) = 0
                 OR CODIGO_PRODUTO = CAST(NULLIF($4, '') AS numeric))))),
PROD_KEPT AS (SELECT * FROM PROD WHERE PESO_PRODUZIR > 0),
DIA AS (
SELECT * FROM ORD WHERE ORIGEM = 'P' AND DATA_PROGRAMACAO = CAST($2 AS date)
                    AND COALESCE($5, ' ') <> 'I' AND PESO_PRODUZIR > 0)
SELECT (SELECT COALESCE(SUM(QTDE_REG), 0) FROM DIA) AS QTDE_REG_DIA,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM DIA) AS PESO_REG_DIA,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM DIA) AS QTDE_REST_DIA,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM DIA) AS PESO_REST_DIA,
       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM OP) AS QTDE_REG_OP,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM OP) AS PESO_REG_OP,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM OP) AS QTDE_REST_OP,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM OP) AS PESO_REST_OP,
       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM PROD_KEPT) AS QTDE_REG_PRODUTO,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM PROD_KEPT) AS PESO_REG_PRODUTO,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM PROD_KEPT) AS QTDE_REST_PRODUTO,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM PROD_KEPT) AS PESO_REST_PRODUTO,
       (SELECT MAX(UNIDADE) FROM PROD_KEPT) AS UNIDADE_REGISTRADA_PRODUTO,
       (SELECT COALESCE(SUM(PESO_PRODUZIR), 0) - COALESCE(SUM(PESO_REG), 0) FROM PROD_KEPT) AS RESTANTES;
PREPARE totais_mantidos(numeric, date, text, text, text) AS
WITH TABELAS AS (
SELECT /*PRG #5107*/ CAST($1 AS numeric) AS ID_TABELA_PCP
 UNION
SELECT T.ID_TABELA_PCP FROM KORVA_PCP.TABELA_PCP T
 WHERE T.ORIGEM = 'P' AND T.DATA_PROGRAMACAO = CAST($2 AS date)),
ORD_SEM_REG AS (
SELECT O.ID_ORDEM_PRODUCAO, O.ID_TABELA_PCP, T.ORIGEM, T.DATA_PROGRAMACAO, PR.CODIGO_PRODUTO,
       L.PERMITIR_SUBST_MP_ENT_PROD,
       UPPER(COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN')) AS UNIDADE, COALESCE(O.QUANTIDADE, 0) AS QUANTIDADE,
       ROUND(CASE COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') WHEN 'KG' THEN COALESCE(O.QUANTIDADE, 0)
                  ELSE COALESCE(O.QUANTIDADE, 0) * COALESCE(PR.PESO_BRUTO, 1) END, 3) AS PESO_PRODUZIR,
       ROUND(CASE COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') WHEN 'KG' THEN COALESCE(O.QUANTIDADE, 0) / COALESCE(NULLIF(PR.PESO_BRUTO, 0), 1)
                  ELSE COALESCE(O.QUANTIDADE, 0) END, 3) AS QTDE_PRODUZIR
  FROM TABELAS TB
  JOIN KORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = TB.ID_TABELA_PCP
  JOIN KORVA_PCP.ORDEM_PRODUCAO O ON O.ID_TABELA_PCP = T.ID_TABELA_PCP
  JOIN KORVA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
  LEFT JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO),
ORD AS (
SELECT O.*, COALESCE(REG.QTDE_REG, 0) AS QTDE_REG, COALESCE(REG.PESO_REG, 0) AS PESO_REG
  FROM ORD_SEM_REG O
  LEFT JOIN KORVA_PEC.TOTAL_ORDEM_PESAGEM REG ON REG.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO),
OP AS (
SELECT * FROM ORD WHERE ID_TABELA_PCP = CAST($1 AS numeric) AND ORIGEM <> 'I' AND QTDE_PRODUZIR > 0),
PROD AS (
SELECT UNIDADE, QTDE_REG, PESO_REG,
       CASE WHEN ORIGEM = 'I' THEN QUANTIDADE ELSE PESO_PRODUZIR END AS PESO_PRODUZIR,
       CASE WHEN ORIGEM = 'I' THEN 0 ELSE QTDE_PRODUZIR END AS QTDE_PRODUZIR
  FROM ORD
 WHERE ID_TABELA_PCP = CAST($1 AS numeric)
   AND ((PERMITIR_SUBST_MP_ENT_PROD = 0 AND CODIGO_PRODUTO = CAST(NULLIF($3, '') AS numeric))
        OR (PERMITIR_SUBST_MP_ENT_PROD = 1
            AND (COALESCE(CAST(NULLIF($4, '') AS numeric), 0) = 0
                 OR CODIGO_PRODUTO = CAST(NULLIF($4, '') AS numeric))))),
PROD_KEPT AS (SELECT * FROM PROD WHERE PESO_PRODUZIR > 0),
DIA AS (
SELECT * FROM ORD WHERE ORIGEM = 'P' AND DATA_PROGRAMACAO = CAST($2 AS date)
                    AND COALESCE($5, ' ') <> 'I' AND PESO_PRODUZIR > 0)
SELECT (SELECT COALESCE(SUM(QTDE_REG), 0) FROM DIA) AS QTDE_REG_DIA,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM DIA) AS PESO_REG_DIA,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM DIA) AS QTDE_REST_DIA,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM DIA) AS PESO_REST_DIA,
       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM OP) AS QTDE_REG_OP,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM OP) AS PESO_REG_OP,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM OP) AS QTDE_REST_OP,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM OP) AS PESO_REST_OP,
       (SELECT COALESCE(SUM(QTDE_REG), 0) FROM PROD_KEPT) AS QTDE_REG_PRODUTO,
       (SELECT COALESCE(SUM(PESO_REG), 0) FROM PROD_KEPT) AS PESO_REG_PRODUTO,
       (SELECT COALESCE(SUM(QTDE_PRODUZIR - QTDE_REG), 0) FROM PROD_KEPT) AS QTDE_REST_PRODUTO,
       (SELECT COALESCE(SUM(PESO_PRODUZIR - PESO_REG), 0) FROM PROD_KEPT) AS PESO_REST_PRODUTO,
       (SELECT MAX(UNIDADE) FROM PROD_KEPT) AS UNIDADE_REGISTRADA_PRODUTO,
       (SELECT COALESCE(SUM(PESO_PRODUZIR), 0) - COALESCE(SUM(PESO_REG), 0) FROM PROD_KEPT) AS RESTANTES;

-- Median planning and execution time of EXPLAIN (ANALYZE, TIMING OFF) over the given runs.
CREATE FUNCTION pg_temp.mediana(p_explain text, p_vezes integer,
                                OUT planejamento_ms numeric, OUT execucao_ms numeric) AS $$
DECLARE
    v_plano jsonb;
    v_planejamento numeric[] := '{}';
    v_execucao numeric[] := '{}';
BEGIN
    FOR i IN 1 .. p_vezes LOOP
        EXECUTE 'EXPLAIN (ANALYZE, TIMING OFF, FORMAT JSON) ' || p_explain INTO v_plano;
        v_planejamento := v_planejamento || (v_plano -> 0 ->> 'Planning Time')::numeric;
        v_execucao := v_execucao || (v_plano -> 0 ->> 'Execution Time')::numeric;
    END LOOP;
    SELECT round(percentile_cont(0.5) WITHIN GROUP (ORDER BY x)::numeric, 3) INTO planejamento_ms FROM unnest(v_planejamento) x;
    SELECT round(percentile_cont(0.5) WITHIN GROUP (ORDER BY x)::numeric, 3) INTO execucao_ms FROM unnest(v_execucao) x;
END
$$ LANGUAGE plpgsql;

\echo '== the totals, counting each order''s weighings (before 0071)'
EXPLAIN (ANALYZE, BUFFERS, COSTS OFF) EXECUTE totais_contando(1, current_date, '1001', '1001', 'P');
\echo '== the totals, from the kept totals'
EXPLAIN (ANALYZE, BUFFERS, COSTS OFF) EXECUTE totais_mantidos(1, current_date, '1001', '1001', 'P');
\echo '== the same answer'
CREATE TEMP TABLE contando AS EXECUTE totais_contando(1, current_date, '1001', '1001', 'P');
CREATE TEMP TABLE mantidos AS EXECUTE totais_mantidos(1, current_date, '1001', '1001', 'P');
SELECT (SELECT count(*) FROM (TABLE contando EXCEPT TABLE mantidos) d)
     + (SELECT count(*) FROM (TABLE mantidos EXCEPT TABLE contando) d) AS linhas_diferentes;
\echo '== median of 100 runs, ms'
SELECT 'counting' AS totals, * FROM pg_temp.mediana('EXECUTE totais_contando(1, current_date, ''1001'', ''1001'', ''P'')', 100)
UNION ALL
SELECT 'kept', * FROM pg_temp.mediana('EXECUTE totais_mantidos(1, current_date, ''1001'', ''1001'', ''P'')', 100);

\echo '== a weighing written and removed: the trigger''s upsert, its plan logged by auto_explain'
LOAD 'auto_explain';
SET auto_explain.log_min_duration = 0;
SET auto_explain.log_analyze = on;
SET auto_explain.log_buffers = on;
SET auto_explain.log_nested_statements = on;
SET auto_explain.log_level = notice;
BEGIN;
SELECT nextval('korva_pec.sq_pesagem_desossa') AS id_nova \gset
INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso) VALUES (:id_nova, 3, 100001, 10);
DELETE FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = :id_nova;
ROLLBACK;
RESET auto_explain.log_min_duration;
SET auto_explain.log_min_duration = -1;

\echo '== median of 200 inserts and 200 deletes of one weighing of order 3, ms: with the totals triggers, then without'
PREPARE grava(numeric) AS
INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso) VALUES ($1, 3, 100000 + $1 % 100000, 10);
PREPARE apaga(numeric) AS DELETE FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = $1;
CREATE FUNCTION pg_temp.grava_e_apaga(p_vezes integer, OUT grava_ms numeric, OUT apaga_ms numeric) AS $$
DECLARE
    v_id numeric;
    v_plano jsonb;
    v_grava numeric[] := '{}';
    v_apaga numeric[] := '{}';
BEGIN
    FOR i IN 1 .. p_vezes LOOP
        v_id := nextval('korva_pec.sq_pesagem_desossa');
        EXECUTE format('EXPLAIN (ANALYZE, TIMING OFF, FORMAT JSON) EXECUTE grava(%s)', v_id) INTO v_plano;
        v_grava := v_grava || (v_plano -> 0 ->> 'Execution Time')::numeric;
        EXECUTE format('EXPLAIN (ANALYZE, TIMING OFF, FORMAT JSON) EXECUTE apaga(%s)', v_id) INTO v_plano;
        v_apaga := v_apaga || (v_plano -> 0 ->> 'Execution Time')::numeric;
    END LOOP;
    SELECT round(percentile_cont(0.5) WITHIN GROUP (ORDER BY x)::numeric, 3) INTO grava_ms FROM unnest(v_grava) x;
    SELECT round(percentile_cont(0.5) WITHIN GROUP (ORDER BY x)::numeric, 3) INTO apaga_ms FROM unnest(v_apaga) x;
END
$$ LANGUAGE plpgsql;
BEGIN;
SELECT 'with the totals triggers' AS weighing, * FROM pg_temp.grava_e_apaga(200);
ROLLBACK;
BEGIN;
ALTER TABLE korva_pec.pesagem_desossa DISABLE TRIGGER pesagem_desossa_total_ordem_inclusao,
    DISABLE TRIGGER pesagem_desossa_total_ordem_exclusao;
SELECT 'without them' AS weighing, * FROM pg_temp.grava_e_apaga(200);
ROLLBACK;
