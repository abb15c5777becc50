-- A reversal names a weighing and the box that weighing consumed, or it is refused: given a box that
-- is not the weighing's, the reversal deleted the weighing, left its own box consumed and opened the
-- other. The reversal itself is kept as it was, under a name only this check may call; it runs with
-- the names a module session resolves (public, then temporary objects last).
ALTER FUNCTION korva_pec.pkg_pesagem_desossa__estornar_etiqueta(
    numeric, numeric, varchar, smallint, varchar, numeric, numeric, numeric, varchar, numeric, numeric, numeric,
    numeric, smallint, numeric, numeric, numeric)
    RENAME TO pkg_pesagem_desossa__estornar_etiqueta_da_caixa;
REVOKE EXECUTE ON FUNCTION korva_pec.pkg_pesagem_desossa__estornar_etiqueta_da_caixa(
    numeric, numeric, varchar, smallint, varchar, numeric, numeric, numeric, varchar, numeric, numeric, numeric,
    numeric, smallint, numeric, numeric, numeric) FROM PUBLIC, korva_user;

CREATE FUNCTION korva_pec.pkg_pesagem_desossa__estornar_etiqueta(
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
    v_caixa numeric;
BEGIN
    SELECT p.id_lote_entrada INTO v_caixa FROM korva_pec.pesagem_desossa p
     WHERE p.id_pesagem_desossa = p_id_pesagem_desossa;
    IF FOUND AND coalesce(v_caixa, 0) <> coalesce(p_id_lote_entrada, 0) THEN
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
REVOKE EXECUTE ON FUNCTION korva_pec.pkg_pesagem_desossa__estornar_etiqueta(
    numeric, numeric, varchar, smallint, varchar, numeric, numeric, numeric, varchar, numeric, numeric, numeric,
    numeric, smallint, numeric, numeric, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION korva_pec.pkg_pesagem_desossa__estornar_etiqueta(
    numeric, numeric, varchar, smallint, varchar, numeric, numeric, numeric, varchar, numeric, numeric, numeric,
    numeric, smallint, numeric, numeric, numeric) TO korva_user;
