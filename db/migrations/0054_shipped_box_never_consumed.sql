-- A shipped box has left the plant: no weighing consumes it, whoever writes. The deboning's
-- consumption is the change of CANCELADO made with the box's consumption flag set (the recording
-- routine sets it around its update); other cancellations of a shipped box stay possible.
CREATE FUNCTION korva_pcp.lote_entrada_expedida_nao_consumida() RETURNS trigger
    LANGUAGE plpgsql
AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = 'KV004',
        MESSAGE = format('A caixa %s já foi expedida e não pode ser consumida por uma pesagem!', NEW.numero_caixa);
END
$$;

CREATE TRIGGER lote_entrada_expedida_nao_consumida
    BEFORE UPDATE OF cancelado ON korva_pcp.lote_entrada
    FOR EACH ROW
    WHEN (OLD.cancelado = 0 AND NEW.cancelado = 1 AND OLD.expedido = 1
          AND korva_pcp.pkg_lote_entrada__v_setando_expedido_cancelado() = 1)
    EXECUTE FUNCTION korva_pcp.lote_entrada_expedida_nao_consumida();
