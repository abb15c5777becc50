-- The clean-up of ended sessions also removes the accounting inconsistencies an ended session
-- left: a run cut off before it cleared them would otherwise keep them for good, seen by nobody.
CREATE OR REPLACE FUNCTION korva.limpa_sessoes_encerradas() RETURNS void
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    DELETE FROM korva.korva_session_dados d
     WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                        WHERE d.sessao = a.pid::text || ':' || extract(epoch FROM a.backend_start)::text);
    DELETE FROM korva.clausula_in_dados d
     WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                        WHERE d.sessao = a.pid::text || ':' || extract(epoch FROM a.backend_start)::text);
    DELETE FROM korva_fis.inconsistencia_contabilizacao i
     WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                        WHERE i.sessao = a.pid::text || ':' || extract(epoch FROM a.backend_start)::text);
$$;
