-- Company of the session and user rights (package KORVA.PKG_KORVA).
-- The current company is session state, kept in the custom setting korva.empresa.

CREATE FUNCTION korva.pkg_korva__get_empresa() RETURNS numeric
    LANGUAGE sql STABLE
AS $$
    SELECT NULLIF(current_setting('korva.empresa', true), '')::numeric
$$;

CREATE FUNCTION korva.pkg_korva__set_empresa(p_empresa numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('korva.empresa', p_empresa::text, false);
END
$$;

-- 1 where the session user may not insert, update or delete; NULL when nothing is restricted.
CREATE FUNCTION korva.pkg_korva__get_no_insert() RETURNS smallint
    LANGUAGE sql STABLE
AS $$ SELECT no_insert FROM korva.restricao_usuario WHERE usuario = session_user $$;

CREATE FUNCTION korva.pkg_korva__get_no_update() RETURNS smallint
    LANGUAGE sql STABLE
AS $$ SELECT no_update FROM korva.restricao_usuario WHERE usuario = session_user $$;

CREATE FUNCTION korva.pkg_korva__get_no_delete() RETURNS smallint
    LANGUAGE sql STABLE
AS $$ SELECT no_delete FROM korva.restricao_usuario WHERE usuario = session_user $$;

-- Session language and formats. Dates keep the ISO output the client parses; input text is read
-- day first, as the module writes dates ("dd/mm/yyyy").
CREATE FUNCTION korva.set_nls_parameters() RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('datestyle', 'ISO, DMY', false);
    PERFORM set_config('korva.nls_language', 'BRAZILIAN PORTUGUESE', false);
    PERFORM set_config('korva.nls_numeric_characters', '.,', false);
END
$$;

-- Records that a label layout was used.
CREATE FUNCTION korva_ven.pkg_layout_exp__setar_data_utilizacao(p_id_layout_exp numeric) RETURNS void
    LANGUAGE sql
AS $$
    UPDATE korva_ven.layout_exp SET data_utilizacao = localtimestamp WHERE id_layout_exp = p_id_layout_exp;
$$;
