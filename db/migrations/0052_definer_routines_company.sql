-- Routines that run with their owner's rights act only on the rows of a company the calling user
-- has permission for, and store only a port name they have checked: the module role reaches them,
-- but the owner's rights must not reach further than the user's own.

-- Refuses a company the session's user has no permission for. Superusers (the plant's administrator)
-- keep their reach.
CREATE FUNCTION korva.verifica_permissao_empresa(p_codigo_empresa numeric) RETURNS void
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = session_user) THEN
        RETURN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM korva.permissao_empresa_usuario
                    WHERE usuario = session_user AND codigo_empresa = p_codigo_empresa) THEN
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = format('O usuário %s não tem permissão na empresa %s!', session_user, p_codigo_empresa);
    END IF;
END
$$;
REVOKE EXECUTE ON FUNCTION korva.verifica_permissao_empresa(numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION korva.verifica_permissao_empresa(numeric) TO korva_user;

CREATE OR REPLACE FUNCTION korva_pcp.pkg_pallet__desmontar_pallet(p_id_pallet numeric, p_automatico numeric) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa numeric;
BEGIN
    SELECT codigo_empresa INTO v_empresa FROM korva_pcp.pallet WHERE id_pallet = p_id_pallet FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Pallet % não encontrado!', p_id_pallet;
    END IF;
    PERFORM korva.verifica_permissao_empresa(v_empresa);
    UPDATE korva_pcp.pallet
       SET data_desmontagem = CAST(clock_timestamp() AS timestamp), usuario_desmontagem = session_user
     WHERE id_pallet = p_id_pallet;
    UPDATE korva_pcp.lote_entrada SET id_pallet = NULL WHERE id_pallet = p_id_pallet;
END
$$;

CREATE OR REPLACE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(p_id_tabela_pcp numeric,
                                                                                    p_motivo_parada varchar,
                                                                                    p_acao varchar) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa numeric;
BEGIN
    IF p_acao IS NULL OR p_acao NOT IN ('A', 'E') THEN
        RAISE EXCEPTION 'Ação inválida para a O.P. %: %', p_id_tabela_pcp, coalesce(p_acao, 'nula');
    END IF;
    SELECT codigo_empresa INTO v_empresa FROM korva_pcp.tabela_pcp WHERE id_tabela_pcp = p_id_tabela_pcp FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'O.P. % não encontrada!', p_id_tabela_pcp;
    END IF;
    PERFORM korva.verifica_permissao_empresa(v_empresa);
    UPDATE korva_pcp.historico_horas_tabela_pcp
       SET data_fim = CAST(clock_timestamp() AS timestamp), motivo_parada = p_motivo_parada
     WHERE id_tabela_pcp = p_id_tabela_pcp AND data_fim IS NULL;
    INSERT INTO korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, situacao, data_inicio, data_fim, motivo_parada)
    VALUES (p_id_tabela_pcp,
            CASE p_acao WHEN 'A' THEN 'A' ELSE 'D' END,
            CAST(clock_timestamp() AS timestamp),
            CASE p_acao WHEN 'A' THEN NULL ELSE CAST(clock_timestamp() AS timestamp) END,
            CASE p_acao WHEN 'A' THEN NULL ELSE p_motivo_parada END);
END
$$;

-- The port is a device name as the workstation lists it (letters, digits, '_'), never a path.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(
    p_id_parametro_balanca_item numeric, p_porta varchar) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa numeric;
BEGIN
    IF p_porta IS NULL OR btrim(p_porta) !~ '^[A-Za-z0-9_]{1,30}$' THEN
        RAISE EXCEPTION USING ERRCODE = '22023',
            MESSAGE = format('Porta serial inválida: "%s"!', left(coalesce(p_porta, ''), 60));
    END IF;
    SELECT b.codigo_empresa INTO v_empresa
      FROM korva_pcp.parametro_balanca_item i
      JOIN korva_pcp.parametro_balanca b ON b.id_parametro_balanca = i.id_parametro_balanca
     WHERE i.id_parametro_balanca_item = p_id_parametro_balanca_item;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Balança % não cadastrada!', p_id_parametro_balanca_item;
    END IF;
    PERFORM korva.verifica_permissao_empresa(v_empresa);
    UPDATE korva_pcp.parametro_balanca_item SET porta = upper(btrim(p_porta))
     WHERE id_parametro_balanca_item = p_id_parametro_balanca_item;
END
$$;
