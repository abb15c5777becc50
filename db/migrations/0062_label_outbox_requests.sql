-- Labels made by the label generator (a raw-material return's box label and the second copy of
-- one) go through the label outbox too. Their bytes are made after the commit, on the generator's
-- own session, so the row keeps what makes them again instead: the box, its layout and language,
-- and for a second copy its reason and box entry. The generator marks the row once the printer took
-- the label; a row left unmarked is handed to the generator again by its workstation.

ALTER TABLE korva_pec.etiqueta_pendente ALTER COLUMN conteudo DROP NOT NULL;
ALTER TABLE korva_pec.etiqueta_pendente DROP CONSTRAINT etiqueta_pendente_conteudo_check;
ALTER TABLE korva_pec.etiqueta_pendente
    ADD COLUMN id_layout_exp numeric(10),
    ADD COLUMN id_idioma numeric(6),
    ADD COLUMN id_lote_entrada numeric(12),
    ADD COLUMN id_motivo_segunda_via numeric(10),
    ADD CONSTRAINT etiqueta_pendente_conteudo_ou_pedido
        CHECK ((conteudo IS NOT NULL AND octet_length(conteudo) > 0)
               OR (conteudo IS NULL AND numero_caixa IS NOT NULL AND id_layout_exp IS NOT NULL));

-- A label the generator makes; `p_id_motivo_segunda_via` not null: a second copy, the session's
-- user recorded as the one who asked for it.
CREATE FUNCTION korva_pec.pkg_etiqueta_pendente__registrar_pedido(
    p_codigo_empresa numeric, p_nome_terminal varchar, p_porta varchar, p_numero_caixa varchar,
    p_id_layout_exp numeric, p_id_idioma numeric, p_id_entrada_desossa_retorno numeric,
    p_id_lote_entrada numeric, p_id_motivo_segunda_via numeric) RETURNS numeric
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_id numeric;
BEGIN
    PERFORM korva.verifica_permissao_empresa(p_codigo_empresa);
    IF coalesce(btrim(p_nome_terminal), '') = '' OR coalesce(btrim(p_porta), '') = ''
       OR coalesce(btrim(p_numero_caixa), '') = '' OR p_id_layout_exp IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22023',
            MESSAGE = 'Etiqueta sem estação, porta de impressão, caixa ou layout!';
    END IF;
    v_id := nextval('korva_pec.sq_etiqueta_pendente');
    INSERT INTO korva_pec.etiqueta_pendente
        (id_etiqueta_pendente, codigo_empresa, nome_terminal, porta, id_entrada_desossa_retorno, numero_caixa,
         id_layout_exp, id_idioma, id_lote_entrada, id_motivo_segunda_via, segunda_via_por, sessao, criada_em,
         criada_por)
    VALUES (v_id, p_codigo_empresa, btrim(p_nome_terminal), btrim(p_porta), p_id_entrada_desossa_retorno,
            btrim(p_numero_caixa), p_id_layout_exp, p_id_idioma, p_id_lote_entrada, p_id_motivo_segunda_via,
            CASE WHEN p_id_motivo_segunda_via IS NOT NULL THEN session_user::varchar END,
            korva.sessao_atual(), CAST(clock_timestamp() AS timestamp), session_user);
    RETURN v_id;
END
$$;

-- As before, with what makes a generator's label again; a return since reversed is left out.
DROP FUNCTION korva_pec.pkg_etiqueta_pendente__pendentes(varchar);
CREATE FUNCTION korva_pec.pkg_etiqueta_pendente__pendentes(p_nome_terminal varchar)
    RETURNS TABLE (id_etiqueta_pendente numeric, criada_em timestamp, conteudo bytea, id_pesagem_desossa numeric,
                   numero integer, codigo_produto varchar, peso numeric, numero_caixa varchar,
                   segunda_via_por varchar, codigo_empresa numeric, id_layout_exp numeric, id_idioma numeric,
                   id_lote_entrada numeric, id_motivo_segunda_via numeric)
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT e.id_etiqueta_pendente, e.criada_em, e.conteudo, e.id_pesagem_desossa, p.numero,
           pr.codigo_produto::varchar, p.peso, e.numero_caixa, e.segunda_via_por, e.codigo_empresa,
           e.id_layout_exp, e.id_idioma, e.id_lote_entrada, e.id_motivo_segunda_via
      FROM korva_pec.etiqueta_pendente e
      LEFT JOIN korva_pec.pesagem_desossa p ON p.id_pesagem_desossa = e.id_pesagem_desossa
      LEFT JOIN korva_ven.produto pr ON pr.sequencial_produto = p.sequencial_produto
      LEFT JOIN korva_pec.entrada_desossa_retorno r ON r.id_entrada_desossa_retorno = e.id_entrada_desossa_retorno
     WHERE e.nome_terminal = btrim(p_nome_terminal)
       AND e.impressa_em IS NULL AND e.descartada_em IS NULL
       AND (e.id_pesagem_desossa IS NULL OR p.id_pesagem_desossa IS NOT NULL)
       AND (e.id_entrada_desossa_retorno IS NULL OR r.id_entrada_desossa_retorno IS NOT NULL)
       AND (e.sessao = korva.sessao_atual()
            OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                            WHERE e.sessao = a.pid::text || ':' || extract(epoch FROM a.backend_start)::text))
       AND ((SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = session_user)
            OR EXISTS (SELECT 1 FROM korva.permissao_empresa_usuario u
                        WHERE u.usuario = session_user AND u.codigo_empresa = e.codigo_empresa))
     ORDER BY e.id_etiqueta_pendente
       FOR UPDATE OF e SKIP LOCKED
$$;

REVOKE EXECUTE ON FUNCTION
    korva_pec.pkg_etiqueta_pendente__registrar_pedido(numeric, varchar, varchar, varchar, numeric, numeric, numeric,
                                                      numeric, numeric),
    korva_pec.pkg_etiqueta_pendente__pendentes(varchar)
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    korva_pec.pkg_etiqueta_pendente__registrar_pedido(numeric, varchar, varchar, varchar, numeric, numeric, numeric,
                                                      numeric, numeric),
    korva_pec.pkg_etiqueta_pendente__pendentes(varchar)
    TO korva_user;
