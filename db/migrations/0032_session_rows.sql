-- Per-session tables: a session reaches only its own rows, whether it names the view or the
-- table behind it. Row-level security keys every row to the session that wrote it; the views
-- run with the caller's rights so the same rule holds through them.

-- The session key: pid and start time of this backend. The activity view shows a backend's start
-- only to roles with the rights of its login user, and the module works under SET ROLE, so the key
-- is read with the owner's rights; names are qualified and the caller's temporary objects come
-- after the catalog, so nothing the caller creates can stand in for the activity view.
CREATE OR REPLACE FUNCTION korva.sessao_atual() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pg_catalog.pg_backend_pid()::text || ':'
           || (SELECT extract(epoch FROM a.backend_start)::text
                 FROM pg_catalog.pg_stat_activity a
                WHERE a.pid = pg_catalog.pg_backend_pid())
$$;

-- The clean-up of ended sessions runs with its owner's rights and reads the activity view: the
-- caller's temporary objects come after the catalog.
ALTER FUNCTION korva.limpa_sessoes_encerradas() SET search_path = pg_catalog, pg_temp;

ALTER TABLE korva.korva_session_dados ENABLE ROW LEVEL SECURITY;
CREATE POLICY sessao_propria ON korva.korva_session_dados
    USING (sessao = korva.sessao_atual()) WITH CHECK (sessao = korva.sessao_atual());

ALTER TABLE korva.clausula_in_dados ENABLE ROW LEVEL SECURITY;
CREATE POLICY sessao_propria ON korva.clausula_in_dados
    USING (sessao = korva.sessao_atual()) WITH CHECK (sessao = korva.sessao_atual());

-- The accounting run records the inconsistencies it found for its own session, shows them and
-- clears them again: another station's run neither sees nor clears them.
ALTER TABLE korva_fis.inconsistencia_contabilizacao ENABLE ROW LEVEL SECURITY;
CREATE POLICY sessao_propria ON korva_fis.inconsistencia_contabilizacao
    USING (sessao = korva.sessao_atual()) WITH CHECK (sessao = korva.sessao_atual());

ALTER VIEW korva.korva_session SET (security_invoker = true);
ALTER VIEW korva.clausula_in SET (security_invoker = true);

GRANT SELECT, INSERT, DELETE ON korva.korva_session, korva.korva_session_dados TO korva_user;
GRANT SELECT, INSERT, DELETE ON korva.clausula_in, korva.clausula_in_dados TO korva_user;
GRANT SELECT, INSERT, DELETE ON korva_fis.inconsistencia_contabilizacao TO korva_user;
