-- The latest activity period is the one recorded last: periods are recorded in order, while their
-- start times may repeat within one transaction or lie ahead when planned.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_id_tabela_pcp numeric)
    RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT situacao FROM korva_pcp.historico_horas_tabela_pcp
     WHERE id_tabela_pcp = p_id_tabela_pcp
     ORDER BY id_historico_horas_tabela_pcp DESC
     LIMIT 1
$$;
