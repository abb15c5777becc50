-- Stored code the module calls. Package routines OWNER.PKG.ROUTINE are functions
-- owner.pkg__routine; package variables and session modes are korva.* custom settings.

-- Rule tables behind some of the routines below.
CREATE TABLE korva_pcp.regra_quarteio_automatico (
    sequencial_produto numeric(10) PRIMARY KEY REFERENCES korva_ven.produto ON DELETE CASCADE,
    ativo              smallint NOT NULL DEFAULT 1
);

-- Slaughter lots disqualified for a destination market.
CREATE TABLE korva_pec.lote_abate_desclassificacao (
    id_lote_abate    numeric(12) NOT NULL REFERENCES korva_pec.lote_abate ON DELETE CASCADE,
    id_destino_abate numeric(10) NOT NULL REFERENCES korva_pec.destino_abate,
    PRIMARY KEY (id_lote_abate, id_destino_abate)
);

-- Cover (capote) record of a weighing: one per weighing.
CREATE TABLE korva_pec.registro_capote (
    id_pesagem_desossa numeric(12) PRIMARY KEY,
    id_registro_abate  numeric(13),
    banda              smallint,
    peso               numeric(12,3) NOT NULL,
    data               timestamp NOT NULL DEFAULT localtimestamp
);

-- 1 when the session user may work with the company.
CREATE FUNCTION korva.permissao_empresa(p_codigo_empresa numeric) RETURNS smallint
    LANGUAGE sql STABLE
AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM korva.permissao_empresa_usuario
                              WHERE usuario = session_user AND codigo_empresa = p_codigo_empresa)
                THEN 1 ELSE 0 END::smallint
$$;

-- Replication mode of the session (KORVA.PKG_RPL).
CREATE FUNCTION korva.pkg_rpl__enable_replication_mode() RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('korva.replication_mode', '1', false) $$;
CREATE FUNCTION korva.pkg_rpl__disable_replication_mode() RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('korva.replication_mode', '0', false) $$;
CREATE FUNCTION korva.pkg_rpl__replication_mode() RETURNS smallint
    LANGUAGE sql STABLE
AS $$ SELECT coalesce(NULLIF(current_setting('korva.replication_mode', true), ''), '0')::smallint $$;

-- Package variable KORVA_PCP.PKG_LOTE_ENTRADA.V_SETANDO_EXPEDIDO_CANCELADO.
CREATE FUNCTION korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(p_valor smallint) RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('korva.pkg_lote_entrada.v_setando_expedido_cancelado', p_valor::text, false) $$;
CREATE FUNCTION korva_pcp.pkg_lote_entrada__v_setando_expedido_cancelado() RETURNS smallint
    LANGUAGE sql STABLE
AS $$ SELECT coalesce(NULLIF(current_setting('korva.pkg_lote_entrada.v_setando_expedido_cancelado', true), ''), '0')::smallint $$;

-- Difference of two date-times in days (as Oracle date arithmetic gives it), and days to whole hours.
CREATE FUNCTION korva.diferenca_data_hora(p_inicio timestamp, p_fim timestamp) RETURNS numeric
    LANGUAGE sql IMMUTABLE
AS $$ SELECT (extract(epoch FROM (p_fim - p_inicio)) / 86400)::numeric $$;

CREATE FUNCTION korva.horas(p_dias numeric) RETURNS integer
    LANGUAGE sql IMMUTABLE
AS $$ SELECT trunc(p_dias * 24)::integer $$;

-- Box numbers: the company's number format applied to the next box sequence value ("0" is a digit
-- place); production boxes add the line id in three digits when the company prints its factory code.
CREATE FUNCTION korva_pcp.formata_numero_caixa(p_codigo_empresa numeric, p_valor bigint) RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT to_char(p_valor, 'FM' || coalesce(
               (SELECT NULLIF(btrim(formato_numero_caixa), '') FROM korva_pcp.parametro_numero_etiqueta
                 WHERE codigo_empresa = p_codigo_empresa), '00000000'))
$$;

CREATE FUNCTION korva_pcp.pkg_lote_entrada__gera_numero_caixa(p_id_linha_producao numeric) RETURNS varchar
    LANGUAGE plpgsql
AS $$
DECLARE
    v_empresa numeric;
    v_numero  varchar;
BEGIN
    SELECT codigo_empresa INTO v_empresa FROM korva_pcp.linha_producao WHERE id_linha_producao = p_id_linha_producao;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Linha de produção % não cadastrada!', p_id_linha_producao;
    END IF;
    v_numero := korva_pcp.formata_numero_caixa(v_empresa, nextval('korva_pcp.sq_numero_caixa'));
    IF EXISTS (SELECT 1 FROM korva_pcp.parametro_numero_etiqueta
                WHERE codigo_empresa = v_empresa AND imprime_empresa = 1) THEN
        v_numero := v_numero || to_char(p_id_linha_producao, 'FM000');
    END IF;
    RETURN v_numero;
END
$$;

CREATE FUNCTION korva_ven.pkg_item_recepcao_produto__gera_numero_caixa(p_codigo_empresa numeric) RETURNS varchar
    LANGUAGE sql
AS $$ SELECT korva_pcp.formata_numero_caixa(p_codigo_empresa, nextval('korva_pcp.sq_numero_caixa')) $$;

-- One stock-account movement, arguments in the order the callers pass them.
CREATE FUNCTION korva_pcp.pkg_lote_entrada__incluir_conta_corrente(
    p_data_movimento       timestamp,
    p_especie              varchar,
    p_id_lote_entrada      numeric,
    p_peso                 numeric,
    p_sequencial_produto   numeric,
    p_tipo_movimento       numeric,
    p_historico            varchar,
    p_valor_unitario       numeric,
    p_valor_total          numeric,
    p_valor_custo          numeric,
    p_codigo_empresa       numeric,
    p_id_parametro_lote    numeric,
    p_quantidade           numeric,
    p_id_linha_producao    numeric,
    p_codigo_almoxarifado  numeric,
    p_id_documento         numeric,
    p_sequencial_documento numeric,
    p_operacao             varchar,
    p_observacao           varchar) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    IF p_operacao IS NULL OR p_operacao NOT IN ('E', 'S') THEN
        RAISE EXCEPTION 'Operação de estoque inválida: %', coalesce(p_operacao, 'nula');
    END IF;
    INSERT INTO korva_ven.conta_corrente_produto (
        sequencial_conta_corrente, data_movimento, especie, id_lote_entrada, quantidade,
        sequencial_produto, tipo_movimento, historico, valor_unitario, valor_total, valor_custo,
        codigo_empresa, id_parametro_lote, quantidade2, id_linha_producao, codigo_almoxarifado,
        id_documento, sequencial_documento, operacao, observacao)
    VALUES (nextval('korva_ven.sq_conta_corrente_produto'), coalesce(p_data_movimento, localtimestamp),
            p_especie, p_id_lote_entrada, p_peso, p_sequencial_produto, p_tipo_movimento, p_historico,
            coalesce(p_valor_unitario, 0), coalesce(p_valor_total, 0), coalesce(p_valor_custo, 0),
            coalesce(p_codigo_empresa, korva.pkg_korva__get_empresa()), p_id_parametro_lote, p_quantidade,
            p_id_linha_producao, p_codigo_almoxarifado, NULLIF(p_id_documento, 0),
            NULLIF(p_sequencial_documento, 0), p_operacao, p_observacao);
END
$$;

-- Totals of a sales order item from the boxes tied to it.
CREATE FUNCTION korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(p_sequencial_item_pedido numeric) RETURNS void
    LANGUAGE sql
AS $$
    UPDATE korva_ven.item_pedido i
       SET quantidade_atendida = coalesce(t.quantidade, 0),
           peso_atendido       = coalesce(t.peso, 0)
      FROM (SELECT sum(quantidade) AS quantidade, sum(peso) AS peso
              FROM korva_ven.item_pedido_lote WHERE sequencial_item_pedido = p_sequencial_item_pedido) t
     WHERE i.sequencial_item_pedido = p_sequencial_item_pedido;
$$;

-- Packaging tare of a product: pieces x individual packaging + boxes x collective packaging.
-- A negative result (bad packaging data) is the caller's refusal.
CREATE FUNCTION korva_ven.peso_bruto_produto(p_sequencial_produto numeric, p_id_embalagem numeric,
                                             p_qtd_pc numeric, p_qtd_cx numeric) RETURNS numeric
    LANGUAGE sql STABLE
AS $$
    SELECT round(coalesce((SELECT e.embalagem_individual * coalesce(p_qtd_pc, 0)
                                + e.embalagem_coletiva * coalesce(p_qtd_cx, 0)
                             FROM korva_ven.embalagem_produto e
                            WHERE e.sequencial_produto = p_sequencial_produto), 0), 3)
$$;

-- Dismantles a pallet: its boxes leave it and the pallet is marked dismantled.
CREATE FUNCTION korva_pcp.pkg_pallet__desmontar_pallet(p_id_pallet numeric, p_automatico numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    UPDATE korva_pcp.pallet
       SET data_desmontagem = localtimestamp, usuario_desmontagem = session_user
     WHERE id_pallet = p_id_pallet;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Pallet % não encontrado!', p_id_pallet;
    END IF;
    UPDATE korva_pcp.lote_entrada SET id_pallet = NULL WHERE id_pallet = p_id_pallet;
END
$$;

-- 1 when the product is quartered automatically.
CREATE FUNCTION korva_pcp.pkg_regra_quarteio_automatico__produto_quarteio_automatico(p_sequencial_produto numeric)
    RETURNS smallint
    LANGUAGE sql STABLE
AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM korva_pcp.regra_quarteio_automatico
                              WHERE sequencial_produto = p_sequencial_produto AND ativo = 1)
                THEN 1 ELSE 0 END::smallint
$$;

-- Completes an automatic quartering: ties the quartering row to its carcass side and product.
CREATE FUNCTION korva_pcp.pkg_quarteio__gerar_quarteio_automatico(p_id_registro_abate numeric, p_banda numeric,
                                                                  p_id_quarteio numeric, p_sequencial_produto numeric)
    RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM korva_pec.registro_abate WHERE id_registro_abate = p_id_registro_abate) THEN
        RAISE EXCEPTION 'Registro Abate (%) não encontrado!', p_id_registro_abate;
    END IF;
    UPDATE korva_pcp.quarteio
       SET id_registro_abate = p_id_registro_abate, banda = p_banda,
           sequencial_produto = coalesce(p_sequencial_produto, sequencial_produto)
     WHERE id_quarteio = p_id_quarteio;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Quarteio % não encontrado!', p_id_quarteio;
    END IF;
END
$$;

-- Undoes the automatic quartering of a carcass side: the deboning's quartering rows are reversed
-- and the boxes they created cancelled.
CREATE FUNCTION korva_pcp.pkg_quarteio__estornar_quarteio_automatico(p_id_registro_abate numeric, p_banda numeric)
    RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    WITH estornados AS (
        UPDATE korva_pcp.quarteio
           SET data_estorno = localtimestamp, usuario_estorno = session_user
         WHERE id_registro_abate = p_id_registro_abate AND banda = p_banda
           AND origem = 'D' AND data_estorno IS NULL
        RETURNING id_lote_entrada)
    UPDATE korva_pcp.lote_entrada l
       SET cancelado = 1, data_cancelamento = current_date, usuario_cancelamento = session_user
      FROM estornados e
     WHERE l.id_lote_entrada = e.id_lote_entrada AND l.origem = 'QA';
END
$$;

-- Situation of a production table: 'Concluída' when concluded, 'Iniciada' once production control
-- has started it (it has activity history), otherwise 'Programada'.
CREATE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(p_id_tabela_pcp numeric) RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT CASE WHEN t.situacao = 'C' THEN 'Concluída'
                WHEN EXISTS (SELECT 1 FROM korva_pcp.historico_horas_tabela_pcp h
                              WHERE h.id_tabela_pcp = t.id_tabela_pcp) THEN 'Iniciada'
                ELSE 'Programada' END
      FROM korva_pcp.tabela_pcp t
     WHERE t.id_tabela_pcp = p_id_tabela_pcp
$$;

-- Letter of the table's latest activity period (NULL without history).
CREATE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_id_tabela_pcp numeric) RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT situacao FROM korva_pcp.historico_horas_tabela_pcp
     WHERE id_tabela_pcp = p_id_tabela_pcp
     ORDER BY data_inicio DESC, id_historico_horas_tabela_pcp DESC
     LIMIT 1
$$;

-- Activates ('A') or ends ('E') the activity of a production table: the open period is closed with
-- the reason, and a new period starts: active, or deactivated (ended).
CREATE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(p_id_tabela_pcp numeric,
                                                                         p_motivo_parada varchar,
                                                                         p_acao varchar) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    IF p_acao IS NULL OR p_acao NOT IN ('A', 'E') THEN
        RAISE EXCEPTION 'Ação inválida para a O.P. %: %', p_id_tabela_pcp, coalesce(p_acao, 'nula');
    END IF;
    PERFORM 1 FROM korva_pcp.tabela_pcp WHERE id_tabela_pcp = p_id_tabela_pcp FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'O.P. % não encontrada!', p_id_tabela_pcp;
    END IF;
    UPDATE korva_pcp.historico_horas_tabela_pcp
       SET data_fim = localtimestamp, motivo_parada = p_motivo_parada
     WHERE id_tabela_pcp = p_id_tabela_pcp AND data_fim IS NULL;
    INSERT INTO korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, situacao, data_inicio, data_fim, motivo_parada)
    VALUES (p_id_tabela_pcp,
            CASE p_acao WHEN 'A' THEN 'A' ELSE 'D' END,
            localtimestamp,
            CASE p_acao WHEN 'A' THEN NULL ELSE localtimestamp END,
            CASE p_acao WHEN 'A' THEN NULL ELSE p_motivo_parada END);
END
$$;

-- Shift visibility of a production table on a line: 1 when the table belongs to the line,
-- 0 when it belongs to another line, NULL when the table is unknown.
CREATE FUNCTION korva_pcp.pkg_linha_producao__visualizaopturno(p_id_tabela_pcp numeric, p_id_linha_producao numeric,
                                                               p_tipo varchar) RETURNS smallint
    LANGUAGE sql STABLE
AS $$
    SELECT CASE WHEN id_linha_producao = p_id_linha_producao THEN 1 ELSE 0 END::smallint
      FROM korva_pcp.tabela_pcp WHERE id_tabela_pcp = p_id_tabela_pcp
$$;

-- Stores the serial port detected for a scale item.
CREATE FUNCTION korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(
    p_id_parametro_balanca_item numeric, p_porta varchar) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    UPDATE korva_pcp.parametro_balanca_item SET porta = upper(btrim(p_porta))
     WHERE id_parametro_balanca_item = p_id_parametro_balanca_item;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Balança % não cadastrada!', p_id_parametro_balanca_item;
    END IF;
END
$$;

-- Cover record of a weighing (one per weighing; a second call changes nothing).
CREATE FUNCTION korva_pec.pkg_pesagem_desossa__inserir_registro_capote(p_id_pesagem_desossa numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    INSERT INTO korva_pec.registro_capote (id_pesagem_desossa, id_registro_abate, banda, peso)
    SELECT id_pesagem_desossa, id_registro_abate, banda, peso
      FROM korva_pec.pesagem_desossa WHERE id_pesagem_desossa = p_id_pesagem_desossa
    ON CONFLICT (id_pesagem_desossa) DO NOTHING;
    IF NOT EXISTS (SELECT 1 FROM korva_pec.registro_capote WHERE id_pesagem_desossa = p_id_pesagem_desossa) THEN
        RAISE EXCEPTION 'Pesagem % não encontrada!', p_id_pesagem_desossa;
    END IF;
END
$$;

-- Markets of the order's sales orders for which the slaughter lot is disqualified, as their
-- codes joined with ", "; NULL when none.
CREATE FUNCTION korva_pec.desclassifica_destino_abate(p_id_lote_abate numeric, p_id_ordem_producao numeric)
    RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT string_agg(DISTINCT btrim(d.sigla), ', ')
      FROM korva_pec.lote_abate_desclassificacao x
      JOIN korva_pec.destino_abate d ON d.id_destino_abate = x.id_destino_abate
     WHERE x.id_lote_abate = p_id_lote_abate
       AND x.id_destino_abate IN (SELECT ov.id_destino_abate
                                    FROM korva_pcp.ordem_producao o
                                    JOIN korva_pcp.item_tabela_pcp i ON i.id_tabela_pcp = o.id_tabela_pcp
                                    JOIN korva_ven.ordem_venda ov ON ov.id_ordem_venda = i.id_ordem_venda
                                   WHERE o.id_ordem_producao = p_id_ordem_producao)
$$;

-- Accounting inconsistencies: the pending postings of the session's company (all companies when
-- none is set) are recorded for the operator; clearing removes the session's records.
CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
    LANGUAGE sql
AS $$
    INSERT INTO korva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM korva_fis.contabilizacao_pendente
     WHERE resolvida = 0
       AND (korva.pkg_korva__get_empresa() IS NULL OR codigo_empresa = korva.pkg_korva__get_empresa());
$$;

CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
    LANGUAGE sql
AS $$ DELETE FROM korva_fis.inconsistencia_contabilizacao WHERE sessao = korva.sessao_atual() $$;

-- Every receipt item inserted gets its lot entry (its box) in the same statement; a receipt item
-- without a box number takes the company's next one.
CREATE FUNCTION korva_ven.item_recepcao_produto_numera() RETURNS trigger
    LANGUAGE plpgsql
AS $$
BEGIN
    IF NEW.numero_caixa IS NULL OR btrim(NEW.numero_caixa) = '' THEN
        NEW.numero_caixa := korva_ven.pkg_item_recepcao_produto__gera_numero_caixa(
            (SELECT codigo_empresa FROM korva_ven.recepcao_produto WHERE id_recepcao_produto = NEW.id_recepcao_produto));
    END IF;
    RETURN NEW;
END
$$;

CREATE FUNCTION korva_ven.item_recepcao_produto_cria_lote_entrada() RETURNS trigger
    LANGUAGE plpgsql
AS $$
BEGIN
    IF NEW.codigo_almoxarifado IS NULL THEN
        RAISE EXCEPTION 'Item de recepção % sem almoxarifado: a caixa não pode ser criada.', NEW.id_item_recepcao_produto;
    END IF;
    INSERT INTO korva_pcp.lote_entrada (
        id_lote_entrada, numero_caixa, sequencial_produto, peso, quantidade, data_producao, data_validade,
        data_impressa, data_etiqueta, tipo_movimento, especie_movimento, tara_total, codigo_sif,
        codigo_almoxarifado, id_endereco_almoxarifado, id_parametro_lote, id_item_recepcao_produto,
        origem, usuario_criacao)
    VALUES (nextval('korva_pcp.sq_lote_entrada'), NEW.numero_caixa, NEW.sequencial_produto, NEW.peso,
            NEW.quantidade, NEW.data_producao, NEW.data_validade, NEW.data_producao, localtimestamp,
            NEW.tipo_movimento, NEW.especie_movimento, greatest(coalesce(NEW.peso_bruto, NEW.peso) - NEW.peso, 0),
            NEW.codigo_sif, NEW.codigo_almoxarifado, NEW.id_endereco_almoxarifado, NEW.id_parametro_lote,
            NEW.id_item_recepcao_produto, 'R', coalesce(NEW.usuario, session_user));
    RETURN NULL;
END
$$;

CREATE TRIGGER item_recepcao_produto_numera BEFORE INSERT ON korva_ven.item_recepcao_produto
    FOR EACH ROW EXECUTE FUNCTION korva_ven.item_recepcao_produto_numera();
CREATE TRIGGER item_recepcao_produto_cria_lote_entrada AFTER INSERT ON korva_ven.item_recepcao_produto
    FOR EACH ROW EXECUTE FUNCTION korva_ven.item_recepcao_produto_cria_lote_entrada();
