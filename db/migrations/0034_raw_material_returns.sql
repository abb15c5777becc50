-- Raw material returned from the line: a return weighed against the box a weighing of the order
-- consumed becomes a new box and a return row in one call; reversing a return removes both in one
-- call. Each call is one statement, so neither is ever left half done.

-- KORVA_PEC.PKG_ENTRADA_DESOSSA_RETORNO.GRAVA_RETORNO: records a return of p_peso kg (p_pecas
-- pieces, p_tara kg of tare) from the read box p_id_lote_entrada_lido for the order. The read box is
-- locked while the returns already recorded for it are summed, so two stations returning from the
-- same box never take back more together than its weighing consumed.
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
    LANGUAGE plpgsql
AS $$
DECLARE
    v_lido      korva_pcp.lote_entrada%ROWTYPE;
    v_linha     korva_pcp.linha_producao%ROWTYPE;
    v_consumido numeric;
    v_tabela    numeric;
    v_retornado numeric;
    v_item      numeric;
    v_formato   varchar;
    v_imprime   smallint;
BEGIN
    IF coalesce(p_peso, 0) <= 0 THEN
        RAISE EXCEPTION 'Peso Zerado(0)! Peso Inválido!!';
    END IF;
    SELECT * INTO v_lido FROM korva_pcp.lote_entrada WHERE id_lote_entrada = p_id_lote_entrada_lido FOR UPDATE;
    SELECT p.peso, o.id_tabela_pcp INTO v_consumido, v_tabela
      FROM korva_pec.pesagem_desossa p
      JOIN korva_pcp.ordem_producao o ON o.id_ordem_producao = p.id_ordem_producao
     WHERE p.id_lote_entrada = p_id_lote_entrada_lido AND p.id_ordem_producao = p_id_ordem_producao
     ORDER BY p.id_pesagem_desossa DESC
     LIMIT 1;
    IF v_lido.id_lote_entrada IS NULL OR v_consumido IS NULL THEN
        RAISE EXCEPTION 'Etiqueta inválida, ou não Efetuada a Entrada na Desossa!';
    END IF;
    SELECT coalesce(sum(peso_retorno), 0) INTO v_retornado
      FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = p_id_lote_entrada_lido;
    IF v_retornado + p_peso > v_consumido THEN
        RAISE EXCEPTION 'Atenção! O Peso da Etiqueta Lida: % é Menor que o Peso de Retorno: % ! ',
            to_char(v_consumido, 'FM999999990.000'), to_char(v_retornado + p_peso, 'FM999999990.000');
    END IF;

    SELECT * INTO v_linha FROM korva_pcp.linha_producao WHERE id_linha_producao = p_id_linha_producao;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Linha de produção % não cadastrada!', p_id_linha_producao;
    END IF;
    v_item := coalesce(v_lido.id_item_recepcao_produto,
                       (SELECT max(r.id_item_recepcao_produto) FROM korva_pec.entrada_desossa_retorno r
                         WHERE r.id_lote_entrada_retorno = p_id_lote_entrada_lido));

    -- The box number: the company's format ("00000000" when none), and the line's factory code in
    -- three digits when the company prints it.
    SELECT NULLIF(btrim(formato_numero_caixa), ''), imprime_empresa INTO v_formato, v_imprime
      FROM korva_pcp.parametro_numero_etiqueta WHERE codigo_empresa = v_linha.codigo_empresa;
    o_numero_caixa := to_char(nextval('korva_pcp.sq_numero_caixa'), 'FM' || coalesce(v_formato, '00000000'));
    IF v_imprime = 1 THEN
        o_numero_caixa := o_numero_caixa || lpad(coalesce(btrim(v_linha.codigo_fabrica), ''), 3, '0');
    END IF;

    o_id_lote_entrada := nextval('korva_pcp.sq_lote_entrada');
    INSERT INTO korva_pcp.lote_entrada (
        id_lote_entrada, numero_caixa, data_producao, sequencial_produto, data_validade, tipo_embalagem, origem,
        id_item_recepcao_produto, codigo_sif, data_impressa, peso, quantidade, tara_total, tipo_movimento,
        especie_movimento, codigo_almoxarifado, id_endereco_almoxarifado, id_tabela_pcp, nome_terminal,
        tara_embalagem, tara_caixa, reimpressao, producao, reprocessamento, quarteio, desossa, data_etiqueta)
    VALUES (
        o_id_lote_entrada, o_numero_caixa, v_lido.data_producao, v_lido.sequencial_produto,
        date_trunc('day', v_lido.data_validade)::date, v_lido.tipo_embalagem, v_lido.origem, v_item,
        v_lido.codigo_sif, v_lido.data_impressa, p_peso, p_pecas, p_tara, v_linha.tp_mov_entrada_retorno_des,
        v_linha.especie_relacionada, v_linha.codigo_almoxarifado_producao, v_linha.id_endereco_almoxarifado,
        NULLIF(v_tabela, 0), p_nome_terminal, 0, 0, 0, 1, 0, 1, 1, clock_timestamp()::timestamp);

    o_id_entrada_desossa_retorno := nextval('korva_pec.sq_entrada_desossa_retorno');
    INSERT INTO korva_pec.entrada_desossa_retorno (
        id_entrada_desossa_retorno, id_ordem_producao, id_lote_entrada_lido, peso_retorno, qtde_pecas_retorno,
        id_lote_entrada_retorno, id_item_recepcao_produto)
    VALUES (o_id_entrada_desossa_retorno, p_id_ordem_producao, p_id_lote_entrada_lido, p_peso, p_pecas,
            o_id_lote_entrada, v_item);
END
$$;

-- KORVA_PEC.PKG_ENTRADA_DESOSSA_RETORNO.ESTORNA_RETORNO: makes the company current and removes the
-- return and the box it created. A return already reversed elsewhere, or a box shipped, cancelled
-- or consumed since, is refused and nothing is removed.
CREATE FUNCTION korva_pec.pkg_entrada_desossa_retorno__estorna_retorno(
    p_id_entrada_desossa_retorno numeric,
    p_codigo_empresa             numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
DECLARE
    v_caixa numeric;
BEGIN
    PERFORM korva.pkg_korva__set_empresa(p_codigo_empresa);
    DELETE FROM korva_pec.entrada_desossa_retorno
     WHERE id_entrada_desossa_retorno = p_id_entrada_desossa_retorno
    RETURNING id_lote_entrada_retorno INTO v_caixa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Operação não permitida! Este retorno já foi estornado!';
    END IF;
    DELETE FROM korva_pcp.lote_entrada
     WHERE id_lote_entrada = v_caixa AND expedido = 0 AND cancelado = 0;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Operação não permitida! Esta Etiqueta foi Cancelada ou Utilizada na Entada Desossa!';
    END IF;
END
$$;

