-- A box and the weighings that consumed it stay together, whoever writes, checked at commit so that
-- the routines' multi-step writes (the weighing first, then its box; a reversal deleting the
-- weighings, then opening the box) stay valid in between:
--   * while a weighing names a box, that box is consumed (cancelado = 1);
--   * a box whose last change of CANCELADO was the deboning's consumption (the consumption flag
--     set, as the recording routine sets it) has at least one weighing. Several weighings of one
--     box are the pieces of a box of several pieces.
-- A box cancelled for another reason is not the deboning's and carries no such rule.
CREATE FUNCTION korva_pec.verifica_caixa_e_pesagens(p_id_lote_entrada numeric) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_caixa      korva_pcp.lote_entrada%ROWTYPE;
    v_pesagens   boolean;
    v_consumo    boolean;
BEGIN
    IF p_id_lote_entrada IS NULL THEN
        RETURN;
    END IF;
    SELECT * INTO v_caixa FROM korva_pcp.lote_entrada WHERE id_lote_entrada = p_id_lote_entrada;
    v_pesagens := EXISTS (SELECT 1 FROM korva_pec.pesagem_desossa WHERE id_lote_entrada = p_id_lote_entrada);
    IF v_pesagens AND coalesce(v_caixa.cancelado, 0) <> 1 THEN
        RAISE EXCEPTION USING ERRCODE = 'KV006',
            MESSAGE = format('A caixa %s tem pesagem e não pode ficar em aberto! Estorne a pesagem. Nada foi gravado.',
                             coalesce(v_caixa.numero_caixa, p_id_lote_entrada::text));
    END IF;
    IF v_pesagens OR coalesce(v_caixa.cancelado, 0) <> 1 THEN
        RETURN;
    END IF;
    SELECT h.motivo = 'PESAGEM_DESOSSA' AND h.valor_novo = 1 INTO v_consumo
      FROM korva_pcp.historico_lote_entrada h
     WHERE h.id_lote_entrada = p_id_lote_entrada AND h.campo = 'CANCELADO'
     ORDER BY h.id_historico_lote_entrada DESC
     LIMIT 1;
    IF coalesce(v_consumo, false) THEN
        RAISE EXCEPTION USING ERRCODE = 'KV006',
            MESSAGE = format('A caixa %s consta como consumida pela desossa sem pesagem! Nada foi gravado.',
                             v_caixa.numero_caixa);
    END IF;
END
$$;
REVOKE EXECUTE ON FUNCTION korva_pec.verifica_caixa_e_pesagens(numeric) FROM PUBLIC;

CREATE FUNCTION korva_pec.pesagem_desossa_verifica_caixa() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        PERFORM korva_pec.verifica_caixa_e_pesagens(OLD.id_lote_entrada);
        RETURN NULL;
    END IF;
    PERFORM korva_pec.verifica_caixa_e_pesagens(NEW.id_lote_entrada);
    IF TG_OP = 'UPDATE' AND OLD.id_lote_entrada IS DISTINCT FROM NEW.id_lote_entrada THEN
        PERFORM korva_pec.verifica_caixa_e_pesagens(OLD.id_lote_entrada);
    END IF;
    RETURN NULL;
END
$$;

CREATE CONSTRAINT TRIGGER pesagem_desossa_verifica_caixa
    AFTER INSERT OR DELETE OR UPDATE OF id_lote_entrada ON korva_pec.pesagem_desossa
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW
    EXECUTE FUNCTION korva_pec.pesagem_desossa_verifica_caixa();

CREATE FUNCTION korva_pcp.lote_entrada_verifica_pesagens() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        PERFORM korva_pec.verifica_caixa_e_pesagens(OLD.id_lote_entrada);
    ELSE
        PERFORM korva_pec.verifica_caixa_e_pesagens(NEW.id_lote_entrada);
    END IF;
    RETURN NULL;
END
$$;

CREATE CONSTRAINT TRIGGER lote_entrada_verifica_pesagens
    AFTER UPDATE OF cancelado ON korva_pcp.lote_entrada
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW
    WHEN (OLD.cancelado IS DISTINCT FROM NEW.cancelado)
    EXECUTE FUNCTION korva_pcp.lote_entrada_verifica_pesagens();

CREATE CONSTRAINT TRIGGER lote_entrada_excluida_verifica_pesagens
    AFTER DELETE ON korva_pcp.lote_entrada
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW
    EXECUTE FUNCTION korva_pcp.lote_entrada_verifica_pesagens();
