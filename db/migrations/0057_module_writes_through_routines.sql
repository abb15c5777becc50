-- The module role writes stock and weighings only through the routines that keep them right.
--
-- The recording, the reversal, the returns and the splitting of grouped sets run with their owner's
-- rights behind a check of the calling user's company permission; their bodies are out of the
-- module role's reach. The role keeps, as direct statements, only what the screens send
-- themselves: the order's situation, a box's second-copy flag, the stop records, the second-copy
-- and print logs, the refused-weighing log and the session tables.

-- Wraps a routine of IN parameters: the body keeps its code under NAME_corpo, out of the module
-- role's reach; NAME becomes a routine of the same signature that runs with its owner's rights,
-- checks the company the given expression names (over the parameters), then runs the body.
CREATE FUNCTION pg_temp.verifica_empresa_antes(p_esquema text, p_nome text, p_empresa text) RETURNS void
    LANGUAGE plpgsql
AS $wrap$
DECLARE
    v_oid        oid;
    v_argumentos text;
    v_identidade text;
    v_resultado  text;
    v_chamada    text;
    v_corpo      text;
BEGIN
    SELECT p.oid, pg_get_function_arguments(p.oid), pg_get_function_identity_arguments(p.oid),
           pg_get_function_result(p.oid)
      INTO STRICT v_oid, v_argumentos, v_identidade, v_resultado
      FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
     WHERE n.nspname = p_esquema AND p.proname = p_nome;
    SELECT string_agg(format('%I => %I', a.nome, a.nome), ', ' ORDER BY a.i) INTO v_chamada
      FROM pg_proc p, unnest(p.proargnames) WITH ORDINALITY AS a(nome, i)
     WHERE p.oid = v_oid;
    v_corpo := p_nome || '_corpo';
    EXECUTE format('ALTER FUNCTION %I.%I(%s) RENAME TO %I', p_esquema, p_nome, v_identidade, v_corpo);
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %I.%I(%s) FROM PUBLIC, korva_user', p_esquema, v_corpo, v_identidade);
    EXECUTE format($f$CREATE FUNCTION %I.%I(%s) RETURNS %s
                      LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
                   AS $body$
                   BEGIN
                       PERFORM korva.verifica_permissao_empresa((%s));
                       %s %I.%I(%s);
                   END
                   $body$$f$,
                   p_esquema, p_nome, v_argumentos, v_resultado, p_empresa,
                   CASE WHEN v_resultado = 'void' THEN 'PERFORM' ELSE 'RETURN' END,
                   p_esquema, v_corpo, v_chamada);
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %I.%I(%s) FROM PUBLIC', p_esquema, p_nome, v_identidade);
    EXECUTE format('GRANT EXECUTE ON FUNCTION %I.%I(%s) TO korva_user', p_esquema, p_nome, v_identidade);
END
$wrap$;

-- Where the row is gone (an order or a return that does not exist), the session's company is checked
-- and the body gives its own refusal.
SELECT pg_temp.verifica_empresa_antes('korva_pec', 'pkg_pesagem_desossa__gravar_peca',
    'SELECT coalesce((SELECT o.codigo_empresa FROM korva_pcp.ordem_producao o'
    ' WHERE o.id_ordem_producao = p_id_ordem_producao), korva.pkg_korva__get_empresa())');
SELECT pg_temp.verifica_empresa_antes('korva_pec', 'pkg_entrada_desossa_retorno__estorna_retorno',
    'SELECT coalesce((SELECT o.codigo_empresa FROM korva_pec.entrada_desossa_retorno r'
    ' JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = r.id_ordem_producao'
    ' WHERE r.id_entrada_desossa_retorno = p_id_entrada_desossa_retorno), korva.pkg_korva__get_empresa())');
SELECT pg_temp.verifica_empresa_antes('korva_pcp', 'pkg_lote_entrada__dividir_caixas',
    'SELECT korva.pkg_korva__get_empresa()');
SELECT pg_temp.verifica_empresa_antes('korva_ven', 'pkg_item_recepcao_produto__dividir_caixas',
    'SELECT korva.pkg_korva__get_empresa()');

-- The return's routine answers through OUT parameters: wrapped by hand.
ALTER FUNCTION korva_pec.pkg_entrada_desossa_retorno__grava_retorno(
    numeric, numeric, numeric, numeric, numeric, numeric, varchar)
    RENAME TO pkg_entrada_desossa_retorno__grava_retorno_corpo;
REVOKE EXECUTE ON FUNCTION korva_pec.pkg_entrada_desossa_retorno__grava_retorno_corpo(
    numeric, numeric, numeric, numeric, numeric, numeric, varchar) FROM PUBLIC, korva_user;

CREATE FUNCTION korva_pec.pkg_entrada_desossa_retorno__grava_retorno(
    p_id_ordem_producao      numeric,
    p_id_lote_entrada_lido   numeric,
    p_peso                   numeric,
    p_pecas                  numeric,
    p_tara                   numeric,
    p_id_linha_producao      numeric,
    p_nome_terminal          varchar,
    OUT o_id_lote_entrada    numeric,
    OUT o_numero_caixa       varchar,
    OUT o_id_entrada_desossa_retorno numeric)
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
AS $$
BEGIN
    PERFORM korva.verifica_permissao_empresa(coalesce(
        (SELECT o.codigo_empresa FROM korva_pcp.ordem_producao o WHERE o.id_ordem_producao = p_id_ordem_producao),
        korva.pkg_korva__get_empresa()));
    SELECT r.o_id_lote_entrada, r.o_numero_caixa, r.o_id_entrada_desossa_retorno
      INTO o_id_lote_entrada, o_numero_caixa, o_id_entrada_desossa_retorno
      FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno_corpo(
               p_id_ordem_producao, p_id_lote_entrada_lido, p_peso, p_pecas, p_tara, p_id_linha_producao,
               p_nome_terminal) r;
END
$$;
REVOKE EXECUTE ON FUNCTION korva_pec.pkg_entrada_desossa_retorno__grava_retorno(
    numeric, numeric, numeric, numeric, numeric, numeric, varchar) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION korva_pec.pkg_entrada_desossa_retorno__grava_retorno(
    numeric, numeric, numeric, numeric, numeric, numeric, varchar) TO korva_user;

-- The reversal already runs with its owner's rights behind its box check: it now checks the
-- company of the weighing's order too.
CREATE OR REPLACE FUNCTION korva_pec.pkg_pesagem_desossa__estornar_etiqueta(
    p_id_pesagem_desossa   numeric,
    p_id_lote_entrada      numeric,
    p_codigo_barras        varchar,
    p_produto_composto     smallint,
    p_especie_movimento    varchar,
    p_peso                 numeric,
    p_sequencial_produto   numeric,
    p_tipo_movimento       numeric,
    p_numero_caixa         varchar,
    p_id_parametro_lote    numeric,
    p_quantidade           numeric,
    p_id_linha_producao    numeric,
    p_codigo_almoxarifado  numeric,
    p_estorna_quarteio     smallint DEFAULT 0,
    p_id_quarteio          numeric DEFAULT NULL,
    p_id_registro_abate    numeric DEFAULT NULL,
    p_banda                numeric DEFAULT NULL)
    RETURNS integer
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
AS $$
DECLARE
    v_caixa   numeric;
    v_empresa numeric;
    v_achada  boolean;
BEGIN
    SELECT p.id_lote_entrada, o.codigo_empresa INTO v_caixa, v_empresa
      FROM korva_pec.pesagem_desossa p
      JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = p.id_ordem_producao
     WHERE p.id_pesagem_desossa = p_id_pesagem_desossa;
    v_achada := FOUND;
    IF v_achada THEN
        PERFORM korva.verifica_permissao_empresa(v_empresa);
    END IF;
    IF v_achada AND coalesce(v_caixa, 0) <> coalesce(p_id_lote_entrada, 0) THEN
        RAISE EXCEPTION USING ERRCODE = 'KV005',
            MESSAGE = format('A pesagem %s não consumiu a caixa %s! Nada foi estornado.',
                             p_id_pesagem_desossa, coalesce(p_numero_caixa, p_id_lote_entrada::text, '-'));
    END IF;
    RETURN korva_pec.pkg_pesagem_desossa__estornar_etiqueta_da_caixa(
        p_id_pesagem_desossa, p_id_lote_entrada, p_codigo_barras, p_produto_composto, p_especie_movimento, p_peso,
        p_sequencial_produto, p_tipo_movimento, p_numero_caixa, p_id_parametro_lote, p_quantidade,
        p_id_linha_producao, p_codigo_almoxarifado, p_estorna_quarteio, p_id_quarteio, p_id_registro_abate, p_banda);
END
$$;

-- What the screens write themselves, column by column where a row has more than they touch.
REVOKE INSERT, UPDATE, DELETE ON korva_pec.pesagem_desossa, korva_pec.entrada_desossa_retorno,
    korva_pec.pesagem_desossa_saida_auto, korva_pcp.lote_entrada, korva_pcp.quarteio, korva_pcp.ordem_producao,
    korva_ven.conta_corrente_produto, korva_ven.item_recepcao_produto, korva_ven.item_pedido_lote
    FROM korva_user;
GRANT UPDATE (situacao) ON korva_pcp.ordem_producao TO korva_user;
GRANT UPDATE (segunda_via) ON korva_pcp.lote_entrada TO korva_user;
