-- Splitting a grouped set of boxes weighed as one: the selected boxes are replaced by a box of the
-- weighed weight (id p_id_novo) and a box of the rest. The ids of the selection are numbers the
-- station read from the database; a selected box that is no longer open (consumed or shipped by
-- another station meanwhile) makes the split fail (SQLSTATE KV001) and nothing is written.

-- Boxes of production ("OP"): new lot entries copying the newest selected box.
CREATE FUNCTION korva_pcp.pkg_lote_entrada__dividir_caixas(p_ids numeric[], p_id_novo numeric, p_novo_peso numeric)
    RETURNS void
    LANGUAGE plpgsql
AS $$
DECLARE
    v_ids        numeric[];
    v_total      numeric := 0;
    v_abertas    integer := 0;
    v_recente    korva_pcp.lote_entrada%ROWTYPE;
    v_linha      numeric;
    v_razao      korva_ven.conta_corrente_produto%ROWTYPE;
    v_tem_razao  boolean;
    v_pesagens   numeric[];
    v_restante   numeric;
    v_id         numeric;
    v_peso       numeric;
    v_i          integer := 0;
BEGIN
    SELECT array_agg(DISTINCT x) INTO v_ids FROM unnest(p_ids) x WHERE x IS NOT NULL;
    IF v_ids IS NULL THEN
        RETURN;
    END IF;
    SELECT count(*), coalesce(sum(le.peso), 0) INTO v_abertas, v_total
      FROM (SELECT le.peso FROM korva_pcp.lote_entrada le
             WHERE le.id_lote_entrada = ANY (v_ids) AND le.cancelado = 0 AND le.expedido = 0
             FOR UPDATE) le;
    IF v_abertas <> cardinality(v_ids) THEN
        RAISE EXCEPTION USING ERRCODE = 'KV001',
            MESSAGE = 'Uma caixa do lote já foi consumida por outra pesagem! Leia a etiqueta novamente.';
    END IF;
    IF p_novo_peso <= 0 OR p_novo_peso > v_total THEN
        RAISE EXCEPTION 'Peso % fora do total % das caixas selecionadas.', p_novo_peso, v_total;
    END IF;
    SELECT * INTO v_recente FROM korva_pcp.lote_entrada
     WHERE id_lote_entrada = ANY (v_ids) ORDER BY id_lote_entrada DESC LIMIT 1;
    SELECT t.id_linha_producao INTO v_linha FROM korva_pcp.tabela_pcp t WHERE t.id_tabela_pcp = v_recente.id_tabela_pcp;
    v_linha := coalesce(v_linha, v_recente.id_linha_producao);
    SELECT * INTO v_razao FROM korva_ven.conta_corrente_produto
     WHERE id_lote_entrada = v_recente.id_lote_entrada ORDER BY sequencial_conta_corrente DESC LIMIT 1;
    v_tem_razao := FOUND;
    SELECT array_agg(s.id_pesagem_desossa ORDER BY s.id_pesagem_desossa_saida_auto) INTO v_pesagens
      FROM korva_pec.pesagem_desossa_saida_auto s WHERE s.id_lote_entrada = ANY (v_ids);

    DELETE FROM korva_pec.pesagem_desossa_saida_auto WHERE id_lote_entrada = ANY (v_ids);
    DELETE FROM korva_pcp.lote_entrada WHERE id_lote_entrada = ANY (v_ids);

    v_restante := v_total;
    v_id := p_id_novo;
    v_peso := p_novo_peso;
    WHILE v_restante > 0 LOOP
        v_i := v_i + 1;
        v_recente.id_lote_entrada := v_id;
        v_recente.numero_caixa := korva_pcp.pkg_lote_entrada__gera_numero_caixa(v_linha);
        v_recente.peso := v_peso;
        v_recente.quantidade := 1;
        v_recente.usuario_criacao := session_user;
        INSERT INTO korva_pcp.lote_entrada SELECT (v_recente).*;
        IF v_pesagens IS NOT NULL AND v_i <= cardinality(v_pesagens) THEN
            INSERT INTO korva_pec.pesagem_desossa_saida_auto (id_pesagem_desossa_saida_auto, id_pesagem_desossa, id_lote_entrada)
            VALUES (nextval('korva_pec.sq_pesagem_desossa_saida_auto'), v_pesagens[v_i], v_id);
        END IF;
        IF v_tem_razao THEN
            v_razao.sequencial_conta_corrente := nextval('korva_ven.sq_conta_corrente_produto');
            v_razao.quantidade := v_peso;
            v_razao.quantidade2 := 1;
            v_razao.id_lote_entrada := v_id;
            v_razao.historico := v_recente.numero_caixa;
            v_razao.usuario := session_user;
            INSERT INTO korva_ven.conta_corrente_produto SELECT (v_razao).*;
        END IF;
        v_restante := v_restante - v_peso;
        v_id := nextval('korva_pcp.sq_lote_entrada');
        v_peso := v_total - p_novo_peso;
    END LOOP;
END
$$;

-- Boxes of a receipt ("RP"): new receipt items copying the newest selected one; the server's
-- trigger creates the lot entry of each.
CREATE FUNCTION korva_ven.pkg_item_recepcao_produto__dividir_caixas(p_ids numeric[], p_id_novo numeric,
                                                                    p_novo_peso numeric)
    RETURNS void
    LANGUAGE plpgsql
AS $$
DECLARE
    v_ids        numeric[];
    v_itens      numeric[];
    v_total      numeric := 0;
    v_abertas    integer := 0;
    v_recente    korva_ven.item_recepcao_produto%ROWTYPE;
    v_empresa    numeric;
    v_razao      korva_ven.conta_corrente_produto%ROWTYPE;
    v_tem_razao  boolean;
    v_pedido     record;
    v_restante   numeric;
    v_id         numeric;
    v_peso       numeric;
    v_caixa      korva_pcp.lote_entrada%ROWTYPE;
BEGIN
    SELECT array_agg(DISTINCT x) INTO v_ids FROM unnest(p_ids) x WHERE x IS NOT NULL;
    IF v_ids IS NULL THEN
        RETURN;
    END IF;
    SELECT count(*), coalesce(sum(le.peso), 0), array_agg(le.id_item_recepcao_produto)
      INTO v_abertas, v_total, v_itens
      FROM (SELECT le.peso, le.id_item_recepcao_produto FROM korva_pcp.lote_entrada le
             WHERE le.id_lote_entrada = ANY (v_ids) AND le.cancelado = 0 AND le.expedido = 0
               AND le.id_item_recepcao_produto IS NOT NULL
             FOR UPDATE) le;
    IF v_abertas <> cardinality(v_ids) THEN
        RAISE EXCEPTION USING ERRCODE = 'KV001',
            MESSAGE = 'Uma caixa do lote já foi consumida por outra pesagem! Leia a etiqueta novamente.';
    END IF;
    IF p_novo_peso <= 0 OR p_novo_peso > v_total THEN
        RAISE EXCEPTION 'Peso % fora do total % das caixas selecionadas.', p_novo_peso, v_total;
    END IF;
    SELECT * INTO v_recente FROM korva_ven.item_recepcao_produto
     WHERE id_item_recepcao_produto = ANY (v_itens) ORDER BY id_item_recepcao_produto DESC LIMIT 1;
    SELECT r.codigo_empresa INTO v_empresa FROM korva_ven.recepcao_produto r
     WHERE r.id_recepcao_produto = v_recente.id_recepcao_produto;
    SELECT c.* INTO v_razao FROM korva_ven.conta_corrente_produto c
     WHERE c.id_lote_entrada = (SELECT max(x) FROM unnest(v_ids) x)
     ORDER BY c.sequencial_conta_corrente DESC LIMIT 1;
    v_tem_razao := FOUND;

    -- Export receipts tied to a sales order item give the item's reservation back.
    FOR v_pedido IN
        SELECT DISTINCT ipl.id_item_pedido_lote, ipl.sequencial_item_pedido
          FROM korva_ven.item_recepcao_produto i
          JOIN korva_ven.recepcao_produto r ON r.id_recepcao_produto = i.id_recepcao_produto
          JOIN korva_ven.item_pedido_lote ipl ON ipl.id_item_recepcao_produto = i.id_item_recepcao_produto
         WHERE i.id_item_recepcao_produto = ANY (v_itens) AND r.tipo_recepcao = 'X'
           AND r.sequencial_item_pedido IS NOT NULL
    LOOP
        DELETE FROM korva_ven.item_pedido_lote WHERE id_item_pedido_lote = v_pedido.id_item_pedido_lote;
        PERFORM korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(v_pedido.sequencial_item_pedido);
    END LOOP;
    DELETE FROM korva_ven.item_recepcao_produto WHERE id_item_recepcao_produto = ANY (v_itens);

    v_restante := v_total;
    v_id := p_id_novo;
    v_peso := p_novo_peso;
    WHILE v_restante > 0 LOOP
        v_recente.id_item_recepcao_produto := v_id;
        v_recente.numero_caixa := korva_ven.pkg_item_recepcao_produto__gera_numero_caixa(v_empresa);
        v_recente.peso := v_peso;
        v_recente.peso_bruto := v_peso;
        v_recente.usuario := session_user;
        INSERT INTO korva_ven.item_recepcao_produto SELECT (v_recente).*;
        IF v_tem_razao THEN
            SELECT * INTO v_caixa FROM korva_pcp.lote_entrada WHERE id_item_recepcao_produto = v_id;
            v_razao.sequencial_conta_corrente := nextval('korva_ven.sq_conta_corrente_produto');
            v_razao.quantidade := v_peso;
            v_razao.quantidade2 := 1;
            v_razao.id_lote_entrada := v_caixa.id_lote_entrada;
            v_razao.historico := v_caixa.numero_caixa;
            v_razao.usuario := session_user;
            INSERT INTO korva_ven.conta_corrente_produto SELECT (v_razao).*;
        END IF;
        v_restante := v_restante - v_peso;
        v_id := nextval('korva_ven.sq_item_recepcao_produto');
        v_peso := v_total - p_novo_peso;
    END LOOP;
END
$$;
