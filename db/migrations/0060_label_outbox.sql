-- The label outbox: every label job of a weighing (and of a raw-material return, and every second
-- copy) is a row written in the same transaction as what it labels. The station sends it after the
-- commit and marks it printed once the printer took it; a job left unmarked (a station killed after
-- its commit, a printer or a connection lost) is still there for the workstation's next start or
-- reconnection. The module role reaches the table only through the routines below, which record
-- the session's user and refuse a company the user has no permission for.

CREATE SEQUENCE korva_pec.sq_etiqueta_pendente;

CREATE TABLE korva_pec.etiqueta_pendente (
    id_etiqueta_pendente       numeric(14) PRIMARY KEY,
    codigo_empresa             numeric(6) NOT NULL,
    nome_terminal              varchar(60) NOT NULL,
    porta                      varchar(200) NOT NULL,
    conteudo                   bytea NOT NULL,
    id_pesagem_desossa         numeric(12),
    id_entrada_desossa_retorno numeric(12),
    numero_caixa               varchar(30),
    segunda_via_por            varchar(63),
    sessao                     text NOT NULL,
    criada_em                  timestamp NOT NULL,
    criada_por                 varchar(63) NOT NULL,
    impressa_em                timestamp,
    porta_impressa             varchar(200),
    descartada_em              timestamp,
    descartada_por             varchar(63),
    CHECK (octet_length(conteudo) > 0),
    CHECK (impressa_em IS NULL OR descartada_em IS NULL),
    CHECK ((impressa_em IS NULL) = (porta_impressa IS NULL)),
    CHECK ((descartada_em IS NULL) = (descartada_por IS NULL))
);
-- What a workstation still has to print: a handful of rows at most, whatever the table holds.
CREATE INDEX etiqueta_pendente_terminal ON korva_pec.etiqueta_pendente (nome_terminal, id_etiqueta_pendente)
    WHERE impressa_em IS NULL AND descartada_em IS NULL;
CREATE INDEX etiqueta_pendente_pesagem ON korva_pec.etiqueta_pendente (id_pesagem_desossa)
    WHERE id_pesagem_desossa IS NOT NULL;

REVOKE ALL ON korva_pec.etiqueta_pendente FROM korva_user, PUBLIC;
REVOKE ALL ON SEQUENCE korva_pec.sq_etiqueta_pendente FROM korva_user, PUBLIC;

-- A job to print; `p_segunda_via` = 1 records the session's user as the one who asked for the copy.
CREATE FUNCTION korva_pec.pkg_etiqueta_pendente__registrar(
    p_codigo_empresa numeric, p_nome_terminal varchar, p_porta varchar, p_conteudo bytea,
    p_id_pesagem_desossa numeric, p_id_entrada_desossa_retorno numeric, p_numero_caixa varchar,
    p_segunda_via numeric) RETURNS numeric
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_id numeric;
BEGIN
    PERFORM korva.verifica_permissao_empresa(p_codigo_empresa);
    IF coalesce(btrim(p_nome_terminal), '') = '' OR coalesce(btrim(p_porta), '') = '' THEN
        RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = 'Etiqueta sem estação ou sem porta de impressão!';
    END IF;
    v_id := nextval('korva_pec.sq_etiqueta_pendente');
    INSERT INTO korva_pec.etiqueta_pendente
        (id_etiqueta_pendente, codigo_empresa, nome_terminal, porta, conteudo, id_pesagem_desossa,
         id_entrada_desossa_retorno, numero_caixa, segunda_via_por, sessao, criada_em, criada_por)
    VALUES (v_id, p_codigo_empresa, btrim(p_nome_terminal), btrim(p_porta), p_conteudo, p_id_pesagem_desossa,
            p_id_entrada_desossa_retorno, p_numero_caixa,
            CASE WHEN p_segunda_via = 1 THEN session_user::varchar END,
            korva.sessao_atual(), CAST(clock_timestamp() AS timestamp), session_user);
    RETURN v_id;
END
$$;

-- The printer took the job through `p_porta`. False when it was already marked or discarded.
CREATE FUNCTION korva_pec.pkg_etiqueta_pendente__marcar_impressa(p_id numeric, p_porta varchar) RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa numeric;
BEGIN
    SELECT codigo_empresa INTO v_empresa FROM korva_pec.etiqueta_pendente WHERE id_etiqueta_pendente = p_id;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    PERFORM korva.verifica_permissao_empresa(v_empresa);
    UPDATE korva_pec.etiqueta_pendente
       SET impressa_em = CAST(clock_timestamp() AS timestamp), porta_impressa = coalesce(btrim(p_porta), porta)
     WHERE id_etiqueta_pendente = p_id AND impressa_em IS NULL AND descartada_em IS NULL;
    RETURN FOUND;
END
$$;

-- The operator chose not to print the job: logged with the session's user. False when it was
-- already printed or discarded.
CREATE FUNCTION korva_pec.pkg_etiqueta_pendente__descartar(p_id numeric) RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresa numeric;
BEGIN
    SELECT codigo_empresa INTO v_empresa FROM korva_pec.etiqueta_pendente WHERE id_etiqueta_pendente = p_id;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    PERFORM korva.verifica_permissao_empresa(v_empresa);
    UPDATE korva_pec.etiqueta_pendente
       SET descartada_em = CAST(clock_timestamp() AS timestamp), descartada_por = session_user
     WHERE id_etiqueta_pendente = p_id AND impressa_em IS NULL AND descartada_em IS NULL;
    RETURN FOUND;
END
$$;

-- The jobs of a workstation still to print, oldest first: those of ended sessions (a station
-- killed, a connection lost) and of the caller's own session; a job of another live session is its
-- station's to send. Jobs of a weighing since reversed are left out. Each row returned is locked
-- for the caller's transaction, and rows another transaction holds are passed over, so two
-- stations never send the same job at once.
CREATE FUNCTION korva_pec.pkg_etiqueta_pendente__pendentes(p_nome_terminal varchar)
    RETURNS TABLE (id_etiqueta_pendente numeric, criada_em timestamp, conteudo bytea, id_pesagem_desossa numeric,
                   numero integer, codigo_produto varchar, peso numeric, numero_caixa varchar,
                   segunda_via_por varchar)
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT e.id_etiqueta_pendente, e.criada_em, e.conteudo, e.id_pesagem_desossa, p.numero,
           pr.codigo_produto::varchar, p.peso, e.numero_caixa, e.segunda_via_por
      FROM korva_pec.etiqueta_pendente e
      LEFT JOIN korva_pec.pesagem_desossa p ON p.id_pesagem_desossa = e.id_pesagem_desossa
      LEFT JOIN korva_ven.produto pr ON pr.sequencial_produto = p.sequencial_produto
     WHERE e.nome_terminal = btrim(p_nome_terminal)
       AND e.impressa_em IS NULL AND e.descartada_em IS NULL
       AND (e.id_pesagem_desossa IS NULL OR p.id_pesagem_desossa IS NOT NULL)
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
    korva_pec.pkg_etiqueta_pendente__registrar(numeric, varchar, varchar, bytea, numeric, numeric, varchar, numeric),
    korva_pec.pkg_etiqueta_pendente__marcar_impressa(numeric, varchar),
    korva_pec.pkg_etiqueta_pendente__descartar(numeric),
    korva_pec.pkg_etiqueta_pendente__pendentes(varchar)
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    korva_pec.pkg_etiqueta_pendente__registrar(numeric, varchar, varchar, bytea, numeric, numeric, varchar, numeric),
    korva_pec.pkg_etiqueta_pendente__marcar_impressa(numeric, varchar),
    korva_pec.pkg_etiqueta_pendente__descartar(numeric),
    korva_pec.pkg_etiqueta_pendente__pendentes(varchar)
    TO korva_user;
