-- A box holding several pieces is weighed piece by piece: one weighing per piece, all of them of
-- the same box, in the same transaction. The first piece consumes the box; the later pieces of
-- that box must not fail as if another station had taken it.
--
-- The boxes a transaction consumed are kept in a transaction-local setting (rolled back with a
-- savepoint, gone at the end of the transaction, never seen by another session). A box that is
-- no longer open is accepted only when this transaction consumed it; a box consumed by another
-- station is refused as before (SQLSTATE KV001). A composite box consumed by an earlier piece
-- is not consumed again, nor is its stock exit written twice.

CREATE FUNCTION korva_pec.pkg_pesagem_desossa__marca_caixa_consumida(p_id_lote_entrada numeric) RETURNS void
    LANGUAGE sql
AS $$
    SELECT set_config('korva.caixas_consumidas',
                      coalesce(current_setting('korva.caixas_consumidas', true), '') || ',' || trim_scale(p_id_lote_entrada) || ',',
                      true);
$$;

CREATE FUNCTION korva_pec.pkg_pesagem_desossa__caixa_consumida_na_transacao(p_id_lote_entrada numeric)
    RETURNS boolean
    LANGUAGE sql
AS $$
    SELECT p_id_lote_entrada IS NOT NULL
       AND position(',' || trim_scale(p_id_lote_entrada) || ',' IN coalesce(current_setting('korva.caixas_consumidas', true), '')) > 0;
$$;

CREATE OR REPLACE FUNCTION korva_pec.pkg_pesagem_desossa__gravar_peca(
    p_id_pesagem_desossa           numeric,
    p_id_ordem_producao            numeric,
    p_peso                         numeric,
    p_sequencial_produto           numeric,
    p_usuario                      varchar,
    p_forma_entrada                varchar,
    p_nome_terminal                varchar,
    p_dia_anterior                 boolean DEFAULT false,
    p_id_qualidade_carcaca         numeric DEFAULT NULL,
    p_id_tipificacao_gado          numeric DEFAULT NULL,
    p_id_especie_gado              numeric DEFAULT NULL,
    p_id_parametro_lote            numeric DEFAULT NULL,
    p_id_local_producao            numeric DEFAULT NULL,
    p_id_lote_entrada              numeric DEFAULT NULL,
    p_id_endereco_almoxarifado     numeric DEFAULT NULL,
    p_id_registro_abate            numeric DEFAULT NULL,
    p_etiqueta_rastreabilidade     varchar DEFAULT NULL,
    p_banda                        numeric DEFAULT NULL,
    p_tara_gancheira               numeric DEFAULT NULL,
    p_tara_carretilha              numeric DEFAULT NULL,
    p_tara_gancheira_produto       numeric DEFAULT NULL,
    p_tara_carretilha_produto      numeric DEFAULT NULL,
    p_tara_balancim                numeric DEFAULT NULL,
    p_id_recipiente_industrial     numeric DEFAULT NULL,
    p_peso_recipiente              numeric DEFAULT NULL,
    p_qtde_vara                    numeric DEFAULT NULL,
    p_tara_total_vara              numeric DEFAULT NULL,
    p_id_tabela_pcp_tendal         numeric DEFAULT NULL,
    p_atualiza_tara_gancheira      smallint DEFAULT 0,
    p_insere_capote                smallint DEFAULT 0,
    -- automatic quartering
    p_insere_quarteio              smallint DEFAULT 0,
    p_id_quarteio                  numeric DEFAULT NULL,
    p_codigo_almoxarifado          numeric DEFAULT NULL,
    p_id_carcaca_pesagem           numeric DEFAULT NULL,
    p_tara                         numeric DEFAULT NULL,
    p_id_linha_producao            numeric DEFAULT NULL,
    p_forma_pesagem                varchar DEFAULT NULL,
    p_tipo_peca                    numeric DEFAULT NULL,
    p_numero_caixa                 varchar DEFAULT NULL,
    p_tipo_movimento               numeric DEFAULT NULL,
    p_especie_movimento            varchar DEFAULT NULL,
    p_data_validade                timestamp DEFAULT NULL,
    p_quantidade                   numeric DEFAULT NULL,
    p_tipo_embalagem               numeric DEFAULT NULL,
    p_tara_embalagem               numeric DEFAULT NULL,
    p_tara_total                   numeric DEFAULT NULL,
    p_tara_caixa                   numeric DEFAULT NULL,
    p_codigo_sif                   varchar DEFAULT NULL,
    -- a third party's composite box
    p_produto_composto             smallint DEFAULT 0,
    p_id_lote_entrada_composto     numeric DEFAULT NULL,
    p_especie_movimento_composicao varchar DEFAULT NULL,
    p_numero_caixa_composicao      varchar DEFAULT NULL,
    p_tipo_movimento_composicao    numeric DEFAULT NULL,
    p_peso_composicao              numeric DEFAULT NULL,
    p_id_parametro_lote_composicao numeric DEFAULT NULL,
    p_quantidade_composicao        numeric DEFAULT NULL,
    p_id_linha_producao_composicao numeric DEFAULT NULL,
    p_codigo_almoxarifado_composicao numeric DEFAULT NULL)
    RETURNS integer
    LANGUAGE plpgsql
AS $$
DECLARE
    v_agora  timestamp := clock_timestamp()::timestamp;
    v_numero integer;
BEGIN
    IF p_produto_composto = 1
       AND NOT korva_pec.pkg_pesagem_desossa__caixa_consumida_na_transacao(p_id_lote_entrada_composto) THEN
        UPDATE korva_pcp.lote_entrada SET cancelado = 1
         WHERE id_lote_entrada = p_id_lote_entrada_composto AND cancelado = 0;
        IF NOT FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'KV001',
                MESSAGE = 'A caixa ' || coalesce(p_numero_caixa_composicao, '') || ' já foi consumida por outra pesagem!';
        END IF;
        PERFORM korva_pec.pkg_pesagem_desossa__marca_caixa_consumida(p_id_lote_entrada_composto);
        PERFORM korva_pcp.pkg_lote_entrada__incluir_conta_corrente(
            v_agora, p_especie_movimento_composicao, p_id_lote_entrada_composto, p_peso_composicao,
            p_sequencial_produto, p_tipo_movimento_composicao, p_numero_caixa_composicao, 0, 0, 0,
            korva.pkg_korva__get_empresa(), p_id_parametro_lote_composicao, p_quantidade_composicao,
            p_id_linha_producao_composicao, p_codigo_almoxarifado_composicao, 0, 0, 'S', NULL);
    END IF;

    IF p_insere_quarteio = 1 THEN
        INSERT INTO korva_pcp.quarteio (id_quarteio, codigo_almoxarifado, id_endereco_almoxarifado,
                                        sequencial_produto, id_carcaca_pesagem, data_movimentacao, peso, tara,
                                        usuario_criacao, id_linha_producao, forma_pesagem, tipo_peca,
                                        id_registro_abate, banda, origem, nome_terminal, id_tabela_pcp)
        VALUES (p_id_quarteio, p_codigo_almoxarifado, p_id_endereco_almoxarifado, p_sequencial_produto,
                p_id_carcaca_pesagem, v_agora, p_peso, p_tara, btrim(session_user), p_id_linha_producao,
                p_forma_pesagem, p_tipo_peca, p_id_registro_abate, p_banda, 'D', p_nome_terminal,
                p_id_tabela_pcp_tendal);
        INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,
                                            tipo_movimento, especie_movimento, data_validade, quantidade,
                                            tipo_embalagem, tara_total, reimpressao, producao, reprocessamento,
                                            tara_embalagem, tara_caixa, data_impressa, codigo_sif,
                                            codigo_almoxarifado, id_endereco_almoxarifado, quarteio, desossa,
                                            origem, data_etiqueta, nome_terminal, id_tabela_pcp, liberado)
        VALUES (p_id_lote_entrada, p_numero_caixa, v_agora::date, p_sequencial_produto, p_peso, p_tipo_movimento,
                p_especie_movimento, p_data_validade::date, p_quantidade, p_tipo_embalagem, p_tara_total, 0, 1, 0,
                p_tara_embalagem, p_tara_caixa, v_agora::date, p_codigo_sif, p_codigo_almoxarifado,
                p_id_endereco_almoxarifado, 1, 1, 'QA', v_agora, p_nome_terminal, p_id_tabela_pcp_tendal, 0);
        UPDATE korva_pcp.quarteio SET id_lote_entrada = p_id_lote_entrada WHERE id_quarteio = p_id_quarteio;
        PERFORM korva_pcp.pkg_quarteio__gerar_quarteio_automatico(p_id_registro_abate, p_banda, p_id_quarteio,
                                                                 p_sequencial_produto);
    ELSIF p_atualiza_tara_gancheira = 1 THEN
        UPDATE korva_pcp.lote_entrada SET tara_total = coalesce(p_tara_gancheira, 0)
         WHERE id_lote_entrada = p_id_lote_entrada;
    END IF;

    PERFORM pg_advisory_xact_lock(5107, (p_id_ordem_producao % 2147483647)::integer);
    SELECT coalesce(max(numero), 0) + 1 INTO v_numero
      FROM korva_pec.pesagem_desossa WHERE id_ordem_producao = p_id_ordem_producao;

    INSERT INTO korva_pec.pesagem_desossa (numero, peso, id_pesagem_desossa, id_ordem_producao, id_qualidade_carcaca,
                                           id_tipificacao_gado, id_especie_gado, usuario, sequencial_produto,
                                           id_parametro_lote, data_movimento, id_local_producao, forma_entrada,
                                           id_lote_entrada, id_endereco_almoxarifado, id_registro_abate,
                                           etiqueta_rastreabilidade, banda, tara_gancheira, tara_carretilha,
                                           tara_gancheira_produto, tara_carretilha_produto, nome_terminal,
                                           id_recipiente_industrial, peso_recipiente, qtde_vara, tara_total_vara,
                                           tara_balancim)
    VALUES (v_numero, p_peso, p_id_pesagem_desossa, p_id_ordem_producao, p_id_qualidade_carcaca,
            p_id_tipificacao_gado, p_id_especie_gado, p_usuario, p_sequencial_produto, p_id_parametro_lote,
            CASE WHEN p_dia_anterior THEN v_agora - interval '1 day' ELSE v_agora END, p_id_local_producao,
            coalesce(p_forma_entrada, 'B'), p_id_lote_entrada, p_id_endereco_almoxarifado, p_id_registro_abate,
            p_etiqueta_rastreabilidade, p_banda, coalesce(p_tara_gancheira, 0), coalesce(p_tara_carretilha, 0),
            coalesce(p_tara_gancheira_produto, 0), coalesce(p_tara_carretilha_produto, 0), p_nome_terminal,
            p_id_recipiente_industrial, p_peso_recipiente, p_qtde_vara, p_tara_total_vara, p_tara_balancim);

    IF p_id_lote_entrada IS NOT NULL THEN
        PERFORM korva.pkg_rpl__enable_replication_mode();
        PERFORM korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(1::smallint);
        BEGIN
            UPDATE korva_pcp.lote_entrada
               SET data_cancelamento = v_agora::date, usuario_cancelamento = btrim(session_user), cancelado = 1
             WHERE id_lote_entrada = p_id_lote_entrada AND cancelado = 0;
            IF FOUND THEN
                PERFORM korva_pec.pkg_pesagem_desossa__marca_caixa_consumida(p_id_lote_entrada);
            ELSIF NOT korva_pec.pkg_pesagem_desossa__caixa_consumida_na_transacao(p_id_lote_entrada) THEN
                RAISE EXCEPTION USING ERRCODE = 'KV001',
                    MESSAGE = 'Esta caixa já foi consumida por outra pesagem! Leia a etiqueta de outra caixa.';
            END IF;
        EXCEPTION WHEN OTHERS THEN
            PERFORM korva.pkg_rpl__disable_replication_mode();
            PERFORM korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(0::smallint);
            RAISE;
        END;
        PERFORM korva.pkg_rpl__disable_replication_mode();
        PERFORM korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(0::smallint);
    END IF;
    IF p_insere_capote = 1 THEN
        PERFORM korva_pec.pkg_pesagem_desossa__inserir_registro_capote(p_id_pesagem_desossa);
    END IF;
    RETURN v_numero;
END
$$;
