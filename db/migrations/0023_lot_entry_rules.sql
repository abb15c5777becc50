-- Server rules around boxes and carcass pieces.

-- History of a box's stock state: every change of CANCELADO or EXPEDIDO leaves one row telling
-- why the row changed. The deboning recording sets the package variable
-- KORVA_PCP.PKG_LOTE_ENTRADA.V_SETANDO_EXPEDIDO_CANCELADO around its cancelling update, so its
-- changes are told apart from any other; the replication mode of the session is kept as well.
CREATE TABLE korva_pcp.historico_lote_entrada (
    id_historico_lote_entrada bigserial PRIMARY KEY,
    id_lote_entrada           numeric(12) NOT NULL,
    campo                     varchar(10) NOT NULL CHECK (campo IN ('CANCELADO', 'EXPEDIDO')),
    valor_anterior            smallint,
    valor_novo                smallint,
    motivo                    varchar(20) NOT NULL CHECK (motivo IN ('PESAGEM_DESOSSA', 'ALTERACAO')),
    replicacao                smallint NOT NULL,
    usuario                   varchar(30) NOT NULL DEFAULT session_user,
    data                      timestamp NOT NULL DEFAULT localtimestamp
);
CREATE INDEX historico_lote_entrada_lote ON korva_pcp.historico_lote_entrada (id_lote_entrada, id_historico_lote_entrada);

CREATE FUNCTION korva_pcp.lote_entrada_registra_historico() RETURNS trigger
    LANGUAGE plpgsql
AS $$
DECLARE
    v_motivo     varchar := CASE WHEN korva_pcp.pkg_lote_entrada__v_setando_expedido_cancelado() = 1
                                 THEN 'PESAGEM_DESOSSA' ELSE 'ALTERACAO' END;
    v_replicacao smallint := korva.pkg_rpl__replication_mode();
BEGIN
    IF NEW.cancelado IS DISTINCT FROM OLD.cancelado THEN
        INSERT INTO korva_pcp.historico_lote_entrada (id_lote_entrada, campo, valor_anterior, valor_novo, motivo, replicacao)
        VALUES (NEW.id_lote_entrada, 'CANCELADO', OLD.cancelado, NEW.cancelado, v_motivo, v_replicacao);
    END IF;
    IF NEW.expedido IS DISTINCT FROM OLD.expedido THEN
        INSERT INTO korva_pcp.historico_lote_entrada (id_lote_entrada, campo, valor_anterior, valor_novo, motivo, replicacao)
        VALUES (NEW.id_lote_entrada, 'EXPEDIDO', OLD.expedido, NEW.expedido, v_motivo, v_replicacao);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER lote_entrada_registra_historico AFTER UPDATE OF cancelado, expedido ON korva_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION korva_pcp.lote_entrada_registra_historico();

-- Flag column of a carcass piece in the slaughter record ('A1'..'B3') for a traceability label
-- "R" + record (13 digits) + side ("A"/"1" or "B"/"2") + piece type (1..3); NULL for other texts.
CREATE FUNCTION korva_pec.campo_peca_rastreabilidade(p_etiqueta varchar) RETURNS varchar
    LANGUAGE sql IMMUTABLE
AS $$
    SELECT CASE WHEN p_etiqueta ~ '^R[0-9]{13}[12AB][123]$'
                THEN CASE WHEN substr(p_etiqueta, 15, 1) IN ('1', 'A') THEN 'A' ELSE 'B' END || substr(p_etiqueta, 16, 1)
           END
$$;

-- Sets (1) or clears (0) the read flag of one piece of a slaughter record.
CREATE FUNCTION korva_pec.marca_peca_lida(p_id_registro_abate numeric, p_campo varchar, p_valor smallint) RETURNS void
    LANGUAGE sql
AS $$
    UPDATE korva_pec.registro_abate
       SET a1 = CASE WHEN p_campo = 'A1' THEN p_valor ELSE a1 END,
           a2 = CASE WHEN p_campo = 'A2' THEN p_valor ELSE a2 END,
           a3 = CASE WHEN p_campo = 'A3' THEN p_valor ELSE a3 END,
           b1 = CASE WHEN p_campo = 'B1' THEN p_valor ELSE b1 END,
           b2 = CASE WHEN p_campo = 'B2' THEN p_valor ELSE b2 END,
           b3 = CASE WHEN p_campo = 'B3' THEN p_valor ELSE b3 END
     WHERE id_registro_abate = p_id_registro_abate;
$$;

-- A weighing of a traceability label marks the piece as read on its slaughter record (the record of
-- the weighing, else the one the label names); deleting the last weighing of that label (a reversal)
-- clears the mark again.
CREATE FUNCTION korva_pec.pesagem_desossa_marca_peca() RETURNS trigger
    LANGUAGE plpgsql
AS $$
DECLARE
    v_linha    korva_pec.pesagem_desossa%ROWTYPE := CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    v_campo    varchar := korva_pec.campo_peca_rastreabilidade(btrim(v_linha.etiqueta_rastreabilidade));
    v_registro numeric;
BEGIN
    IF v_campo IS NULL THEN
        RETURN NULL;
    END IF;
    v_registro := coalesce(v_linha.id_registro_abate, substr(btrim(v_linha.etiqueta_rastreabilidade), 2, 13)::numeric);
    IF TG_OP = 'INSERT' THEN
        PERFORM korva_pec.marca_peca_lida(v_registro, v_campo, 1::smallint);
    ELSIF NOT EXISTS (SELECT 1 FROM korva_pec.pesagem_desossa p
                       WHERE (p.id_registro_abate = v_registro
                              OR p.etiqueta_rastreabilidade = v_linha.etiqueta_rastreabilidade)
                         AND korva_pec.campo_peca_rastreabilidade(btrim(p.etiqueta_rastreabilidade)) = v_campo) THEN
        PERFORM korva_pec.marca_peca_lida(v_registro, v_campo, 0::smallint);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER pesagem_desossa_marca_peca AFTER INSERT OR DELETE ON korva_pec.pesagem_desossa
    FOR EACH ROW EXECUTE FUNCTION korva_pec.pesagem_desossa_marca_peca();
