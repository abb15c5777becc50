-- Session-private tables. The ERP keeps these per database session; here a base table holds the
-- rows of every session and a view shows a session only its own, keyed by backend pid and start time
-- so that a reused pid never sees rows a dead session left behind.

CREATE FUNCTION korva.sessao_atual() RETURNS text
    LANGUAGE sql STABLE
AS $$
    SELECT pg_backend_pid()::text || ':' || (SELECT extract(epoch FROM backend_start)::text
                                               FROM pg_stat_activity
                                              WHERE pid = pg_backend_pid())
$$;

CREATE TABLE korva.korva_session_dados (
    sessao  text NOT NULL DEFAULT korva.sessao_atual(),
    name    varchar(100) NOT NULL,
    n_value numeric,
    c_value varchar(4000)
);
CREATE INDEX korva_session_dados_sessao ON korva.korva_session_dados (sessao, name);

CREATE VIEW korva.korva_session AS
    SELECT name, n_value, c_value
      FROM korva.korva_session_dados
     WHERE sessao = korva.sessao_atual();

CREATE TABLE korva.clausula_in_dados (
    sessao   text NOT NULL DEFAULT korva.sessao_atual(),
    chave    integer NOT NULL,
    numero   numeric,
    data     timestamp,
    caracter varchar(4000)
);
CREATE INDEX clausula_in_dados_sessao ON korva.clausula_in_dados (sessao, chave);

CREATE VIEW korva.clausula_in AS
    SELECT chave, numero, data, caracter
      FROM korva.clausula_in_dados
     WHERE sessao = korva.sessao_atual();

-- Removes the rows of sessions that no longer exist; the host calls it at login.
CREATE FUNCTION korva.limpa_sessoes_encerradas() RETURNS void
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, korva
AS $$
    DELETE FROM korva.korva_session_dados d
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                        WHERE d.sessao = a.pid::text || ':' || extract(epoch FROM a.backend_start)::text);
    DELETE FROM korva.clausula_in_dados d
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                        WHERE d.sessao = a.pid::text || ':' || extract(epoch FROM a.backend_start)::text);
$$;
