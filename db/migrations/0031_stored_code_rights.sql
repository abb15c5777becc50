-- Stored code that writes what the module role may only read runs with its owner's rights: the
-- module asks for the effect, it cannot write the table itself. Such routines name every object
-- with its schema and search only the catalog, then the caller's temporary objects, so that
-- nothing the caller creates is taken for the catalog's relations.

ALTER FUNCTION korva_ven.pkg_layout_exp__setar_data_utilizacao(numeric)
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
ALTER FUNCTION korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(numeric)
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
ALTER FUNCTION korva_pcp.pkg_pallet__desmontar_pallet(numeric, numeric)
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
ALTER FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(numeric, varchar, varchar)
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
ALTER FUNCTION korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(numeric, varchar)
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
ALTER FUNCTION korva_pec.pkg_pesagem_desossa__inserir_registro_capote(numeric)
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;

-- Trigger functions: the box history and the read marks of carcass pieces are written by the
-- server's rules only. The user recorded is still the session's (session_user).
ALTER FUNCTION korva_pcp.lote_entrada_registra_historico()
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
ALTER FUNCTION korva_pec.pesagem_desossa_marca_peca()
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp;

-- Only the module role calls them.
REVOKE EXECUTE ON FUNCTION
    korva_ven.pkg_layout_exp__setar_data_utilizacao(numeric),
    korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(numeric),
    korva_pcp.pkg_pallet__desmontar_pallet(numeric, numeric),
    korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(numeric, varchar, varchar),
    korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(numeric, varchar),
    korva_pec.pkg_pesagem_desossa__inserir_registro_capote(numeric),
    korva_pcp.lote_entrada_registra_historico(),
    korva_pec.pesagem_desossa_marca_peca(),
    korva.limpa_sessoes_encerradas()
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    korva_ven.pkg_layout_exp__setar_data_utilizacao(numeric),
    korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(numeric),
    korva_pcp.pkg_pallet__desmontar_pallet(numeric, numeric),
    korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(numeric, varchar, varchar),
    korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(numeric, varchar),
    korva_pec.pkg_pesagem_desossa__inserir_registro_capote(numeric),
    korva.limpa_sessoes_encerradas()
    TO korva_user;
