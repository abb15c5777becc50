-- A reversed weighing takes its cover record with it: the recording writes one cover record per
-- weighing, and a cover record left behind would count a piece that no longer exists.

-- Removes the cover records of the given weighings once the weighings are gone. The module role
-- cannot write the table itself; a weighing still present keeps its record.
CREATE FUNCTION korva_pec.pkg_pesagem_desossa__excluir_registro_capote(p_pesagens numeric[]) RETURNS void
    LANGUAGE sql
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    DELETE FROM korva_pec.registro_capote r
     WHERE r.id_pesagem_desossa = ANY (p_pesagens)
       AND NOT EXISTS (SELECT 1 FROM korva_pec.pesagem_desossa p WHERE p.id_pesagem_desossa = r.id_pesagem_desossa);
$$;
REVOKE EXECUTE ON FUNCTION korva_pec.pkg_pesagem_desossa__excluir_registro_capote(numeric[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION korva_pec.pkg_pesagem_desossa__excluir_registro_capote(numeric[]) TO korva_user;

-- The weighing reversal with the cover records of the weighings it deletes.
--
-- A weighing whose box has raw material returned from it is not reversed: the reversal opens the
-- whole box again, and the returned part would then be in stock twice (in the box and in the
-- return's new box). The return is reversed first. The box is locked before the check, as the
-- return routine locks it, so a return and a reversal of one box never cross. SQLSTATE KV003.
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
    LANGUAGE plpgsql
AS $$
DECLARE
    v_lote      numeric := coalesce(p_id_lote_entrada, 0);
    v_pesagens  numeric[];
    v_leitor    numeric[];
    v_apagadas  integer;
    v_removidas numeric[];
    v_agora     timestamp := clock_timestamp()::timestamp;
BEGIN
    -- The box first, as a return of it does: a return recorded meanwhile is seen here.
    IF v_lote <> 0 THEN
        PERFORM 1 FROM korva_pcp.lote_entrada WHERE id_lote_entrada = v_lote FOR UPDATE;
        IF EXISTS (SELECT 1 FROM korva_pec.entrada_desossa_retorno r WHERE r.id_lote_entrada_lido = v_lote) THEN
            RAISE EXCEPTION USING ERRCODE = 'KV003',
                MESSAGE = 'Esta pesagem tem retorno de matéria-prima! Estorne o retorno antes de estornar a pesagem.';
        END IF;
    END IF;
    PERFORM 1 FROM korva_pec.pesagem_desossa p
      WHERE p.id_pesagem_desossa = p_id_pesagem_desossa OR (v_lote <> 0 AND p.id_lote_entrada = v_lote)
      FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION USING ERRCODE = 'KV002', MESSAGE = 'Esta pesagem já foi estornada!';
    END IF;

    IF upper(left(btrim(coalesce(p_codigo_barras, '')), 1)) <> 'R' AND p_produto_composto = 1 THEN
        UPDATE korva_pcp.lote_entrada SET cancelado = 0 WHERE id_lote_entrada = v_lote;
        PERFORM korva_pcp.pkg_lote_entrada__incluir_conta_corrente(
            v_agora, p_especie_movimento, v_lote, p_peso, p_sequencial_produto, p_tipo_movimento, p_numero_caixa,
            0, 0, 0, korva.pkg_korva__get_empresa(), p_id_parametro_lote, p_quantidade, p_id_linha_producao,
            p_codigo_almoxarifado, 0, 0, 'E', NULL);
    END IF;

    SELECT array_agg(p.id_pesagem_desossa) INTO v_leitor
      FROM korva_pec.pesagem_desossa p WHERE p.id_lote_entrada = v_lote AND p.forma_entrada = 'L';
    IF cardinality(v_leitor) > 1 THEN
        v_pesagens := v_leitor;
    ELSE
        v_pesagens := ARRAY[p_id_pesagem_desossa];
    END IF;

    UPDATE korva_pec.pesagem_desossa
       SET sq_conta_corrente_entrada = NULL, sq_conta_corrente_saida = NULL
     WHERE id_pesagem_desossa = ANY (v_pesagens)
       AND (sq_conta_corrente_saida IS NOT NULL OR sq_conta_corrente_entrada IS NOT NULL);
    DELETE FROM korva_ven.conta_corrente_produto WHERE id_pesagem_desossa = ANY (v_pesagens) AND operacao = 'S';
    DELETE FROM korva_ven.conta_corrente_produto WHERE id_pesagem_desossa = ANY (v_pesagens) AND operacao = 'E';

    WITH apagadas AS (
        DELETE FROM korva_pec.pesagem_desossa
         WHERE id_pesagem_desossa = p_id_pesagem_desossa OR id_pesagem_desossa = ANY (v_pesagens)
            OR (v_lote <> 0 AND id_lote_entrada = v_lote)
        RETURNING id_pesagem_desossa)
    SELECT array_agg(id_pesagem_desossa) INTO v_removidas FROM apagadas;
    v_apagadas := coalesce(cardinality(v_removidas), 0);
    PERFORM korva_pec.pkg_pesagem_desossa__excluir_registro_capote(v_removidas);

    IF p_estorna_quarteio = 1 THEN
        UPDATE korva_pcp.quarteio SET data_estorno = v_agora, usuario_estorno = session_user
         WHERE id_quarteio = p_id_quarteio AND origem NOT IN ('H', 'A', 'P');
        PERFORM korva_pcp.pkg_quarteio__estornar_quarteio_automatico(p_id_registro_abate, p_banda);
    END IF;

    IF v_lote <> 0 THEN
        PERFORM korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(1::smallint);
        UPDATE korva_pcp.lote_entrada SET cancelado = 0, data_cancelamento = NULL, usuario_cancelamento = NULL
         WHERE id_lote_entrada = v_lote;
        PERFORM korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(0::smallint);
    END IF;
    RETURN v_apagadas;
END
$$;
