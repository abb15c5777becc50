-- Demo production: markets, a slaughter lot with its carcasses, production tables and orders from
-- two days ago to tomorrow (relative to the day the data set is loaded), boxes in stock, a pallet,
-- a hook rack, stop categories and reasons.

INSERT INTO korva_pec.destino_abate (id_destino_abate, sigla, descricao, mercado_interno, tipo_destino,
    data_abate, ph, minimo_ph, maximo_ph, imprime_etiqueta, layout_etiqueta, exigencia_cronologia,
    mes_minimo_cronologia, mes_maximo_cronologia, modelo_rastreabilidade)
VALUES (1, 'MI', 'MERCADO INTERNO', 1, 'D', 0, 0, NULL, NULL, 0, NULL, 0, NULL, NULL, 'N'),
       (2, 'UE', 'UNIÃO EUROPEIA', 0, 'E', 1, 1, 5.40, 5.90, 1, 3, 1, 0, 30, 'S'),
       (3, 'CHI', 'CHILE', 0, 'E', 0, 0, NULL, NULL, 1, 3, 0, NULL, NULL, 'B');
INSERT INTO korva_pec.destino_abate_procedencia (id_destino_procedencia, id_destino_abate, permitir,
    exige_classificacao_chile, classificacoes_permitidas)
VALUES (1, 1, 1, 0, NULL), (2, 1, 1, 0, NULL), (2, 2, 1, 0, NULL), (1, 3, 1, 1, 'V;A;C');
INSERT INTO korva_pec.motivo_anomalia (id_motivo_anomalia, descricao)
VALUES (1, 'CONTUSÃO'), (2, 'ABSCESSO');
INSERT INTO korva_pec.destino_abate_motivo (id_destino_abate, id_motivo_anomalia, desclassifica)
VALUES (2, 1, 1), (2, 2, 1), (3, 2, 1);

INSERT INTO korva_pec.lote_abate (id_lote_abate, codigo_empresa, numero_lote, sequencia, data_abate, id_destino_abate)
VALUES (1, 1, 501, 1, current_date - 2, 2), (2, 1, 502, 1, current_date - 1, 1);
INSERT INTO korva_pec.lote_abate_desclassificacao (id_lote_abate, id_destino_abate) VALUES (2, 3);
INSERT INTO korva_pec.registro_abate (id_registro_abate, id_lote_abate, sequencia_abate, id_carcaca_pesagem,
    data_abate, id_especie, id_tipificacao, id_qualidade, id_idade, id_endereco_almoxarifado,
    id_destino_procedencia, procedencia_final, procedencia_final_b, resultado_classificacao,
    classificacao_chile_a, classificacao_chile_b, dia, brinco)
SELECT r, CASE WHEN r <= 3 THEN 1 ELSE 2 END, r, 1000 + r,
       current_date - CASE WHEN r <= 3 THEN 2 ELSE 1 END, 1, 2, 1, 1, 101, 2, 2, 2, 'AA',
       'V', 'A', CASE WHEN r <= 3 THEN r END, 'BR' || lpad(r::text, 6, '0')
  FROM generate_series(1, 5) r;
INSERT INTO korva_pec.historico_anomalia (id_registro_abate, id_motivo_anomalia, banda) VALUES (3, 1, 'B');
INSERT INTO korva_pec.historico_abertura_camara (id_historico_abertura_camara, id_camara, data_fechamento,
    data_abertura, resultado_classificacao, maturacao)
VALUES (1, 1, (current_date - 2) + time '18:00', (current_date - 1) + time '20:00', 'AA', 1);
INSERT INTO korva_pec.historico_abertura_camara_item (id_historico_abertura_camara, id_registro_abate, banda, valor_ph)
SELECT 1, r, 0, 5.65 FROM generate_series(1, 3) r;

INSERT INTO korva_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate, data_abate)
VALUES (1, 1, 2, current_date - 2);

-- Production tables: days -2 .. +1 on the deboning line, today on the other lines.
INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao,
    situacao, origem, operacao, id_familia, lote_abate_etiqueta, prioridade)
VALUES (1, 1, 1, 'DESOSSA TRASEIRO', current_date, 'A', 'P', 'N', 1, 0, 1),
       (2, 1, 1, 'DESOSSA DIANTEIRO', current_date, 'A', 'P', 'N', 2, 0, 2),
       (3, 1, 1, 'DESOSSA TRASEIRO', current_date - 1, 'A', 'P', 'N', 1, 0, 1),
       (4, 1, 1, 'DESOSSA TRASEIRO', current_date - 2, 'C', 'P', 'N', 1, 0, 1),
       (5, 1, 1, 'DESOSSA PROGRAMADA', current_date + 1, 'A', 'P', 'N', 1, 0, 1),
       (6, 1, 2, 'TENDAL - QUARTEIO', current_date, 'A', 'T', 'R', NULL, 0, 1),
       (7, 1, 3, 'INDUSTRIALIZADOS', current_date, 'A', 'I', 'N', NULL, 0, 1),
       (8, 1, 4, 'REPROCESSO', current_date, 'A', 'P', 'R', NULL, 0, 1),
       (9, 1, 1, 'DESOSSA EXPORTAÇÃO', current_date, 'A', 'P', 'N', 1, 1, 3);
INSERT INTO korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, quantidade, id_ordem_venda, id_idioma)
VALUES (1, 1, 3, 100, NULL, 1), (2, 1, 4, 300, NULL, 1), (3, 2, 5, 50, NULL, 1), (4, 9, 4, 200, 1, 2);

-- Production control started every table of the past and of today except table 5 (tomorrow).
INSERT INTO korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, situacao, data_inicio, data_fim, motivo_parada)
VALUES (1, 'A', localtimestamp - interval '2 hours', NULL, NULL),
       (2, 'A', localtimestamp - interval '2 hours', NULL, NULL),
       (3, 'A', (current_date - 1) + time '06:00', (current_date - 1) + time '16:00', 'Produção Finalizada'),
       (3, 'D', (current_date - 1) + time '16:00', (current_date - 1) + time '16:00', 'Produção Finalizada'),
       (6, 'A', localtimestamp - interval '3 hours', NULL, NULL),
       (7, 'A', localtimestamp - interval '2 hours', NULL, NULL),
       (8, 'A', localtimestamp - interval '2 hours', NULL, NULL),
       (9, 'A', localtimestamp - interval '2 hours', NULL, NULL);

INSERT INTO korva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, codigo_empresa, sequencial_produto,
    id_procedencia, id_processo, id_parametro_lote, data, data_abate, quantidade, codigo_unidade_medida, situacao,
    placa, numero_certificado, observacao_ordem_producao, sif)
VALUES (1, 1, 1, 1, 1, NULL, 1, current_date, NULL, 2000, 'KG', NULL, 'ABC1D23', 'CERT-001', 'Traseiros do abate de ontem', '1234'),
       (2, 1, 1, 3, 1, NULL, 1, current_date, NULL, 100, 'KG', NULL, NULL, NULL, NULL, '1234'),
       (3, 1, 1, 4, 1, NULL, 1, current_date, NULL, 30, 'UN', NULL, NULL, NULL, NULL, '1234'),
       (4, 2, 1, 2, 1, NULL, 1, current_date, NULL, 1500, 'KG', NULL, NULL, NULL, NULL, '1234'),
       (5, 2, 1, 5, 1, NULL, 1, current_date, NULL, 50, 'UN', NULL, NULL, NULL, NULL, '1234'),
       (6, 3, 1, 1, 1, NULL, 1, current_date - 1, NULL, 1800, 'KG', 'P', NULL, NULL, NULL, '1234'),
       (7, 4, 1, 1, 1, NULL, 1, current_date - 2, NULL, 1800, 'KG', 'A', NULL, NULL, NULL, '1234'),
       (8, 5, 1, 1, 1, NULL, 1, current_date + 1, NULL, 2000, 'KG', NULL, NULL, NULL, NULL, '1234'),
       (9, 6, 1, 1, 1, NULL, 1, current_date, NULL, 800, 'KG', NULL, NULL, NULL, NULL, '1234'),
       (10, 7, 1, 6, 2, 1, 1, current_date, NULL, 500, 'KG', NULL, NULL, NULL, NULL, '1234'),
       (11, 8, 1, 6, 2, NULL, 2, current_date, NULL, 300, 'KG', NULL, NULL, NULL, NULL, '1234'),
       (12, 9, 1, 1, 1, NULL, 1, current_date, current_date - 2, 1000, 'KG', NULL, NULL, NULL, NULL, '1234');
INSERT INTO korva_pcp.ordem_producao_terminal (id_ordem_producao, id_parametro_balanca)
SELECT id_ordem_producao, 1 FROM korva_pcp.ordem_producao;
INSERT INTO korva_pcp.ordem_producao_procedencia (id_ordem_producao, id_destino_abate)
VALUES (1, 1), (1, 2), (12, 2);
INSERT INTO korva_pcp.ordem_producao_lote (id_ordem_producao, id_lote_abate) VALUES (12, 1), (1, 1), (1, 2);

-- Weighings already made on the closed table of two days ago.
INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, sequencial_produto,
    id_especie_gado, usuario, id_parametro_lote, data_movimento, forma_entrada, nome_terminal, tara_carretilha)
VALUES (nextval('korva_pec.sq_pesagem_desossa'), 7, 1, 82.400, 1, 1, 'operador', 1, (current_date - 2) + time '08:10', 'B', 'DESOSSA01', 3.3),
       (nextval('korva_pec.sq_pesagem_desossa'), 7, 2, 79.950, 1, 1, 'operador', 1, (current_date - 2) + time '08:12', 'B', 'DESOSSA01', 3.3);

-- Raw-material boxes in stock (box numbers 00000001..), a pallet and a hook rack.
SELECT setval('korva_pcp.sq_numero_caixa', 100);
SELECT setval('korva_pcp.sq_lote_entrada', 1000);
INSERT INTO korva_pcp.pallet (id_pallet, codigo_empresa, desmontar_automatico) VALUES (1, 1, 0);
INSERT INTO korva_pcp.gancheira (id_gancheira, codigo_empresa, sequencial_produto) VALUES (1, 1, 1);
INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, quantidade,
    data_producao, data_validade, data_impressa, tipo_movimento, especie_movimento, tara_total, producao,
    codigo_sif, codigo_almoxarifado, id_endereco_almoxarifado, id_linha_producao, id_tabela_pcp,
    id_parametro_lote, id_pallet, id_gancheira, origem, quarteio, desossa)
VALUES (1, '00000001', 1, 81.200, 1, current_date - 1, current_date + 9, current_date - 1, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, NULL, 'D', 1, 0),
       (2, '00000002', 1, 79.800, 1, current_date - 1, current_date + 9, current_date - 1, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, NULL, 'D', 1, 0),
       (3, '00000003', 2, 61.500, 1, current_date - 1, current_date + 9, current_date - 1, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, NULL, 'D', 1, 0),
       (4, '00000004', 3, 12.300, 10, current_date - 1, current_date + 29, current_date - 1, 100, 'QUA', 0.7, 1, '1234', 10, 101, 1, 3, 1, 1, NULL, 'D', 0, 1),
       (5, '00000005', 3, 11.900, 10, current_date - 1, current_date + 29, current_date - 1, 100, 'QUA', 0.7, 1, '1234', 10, 101, 1, 3, 1, 1, NULL, 'D', 0, 1),
       (6, '00000006', 1, 80.100, 1, current_date - 1, current_date + 9, current_date - 1, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, 1, 'D', 1, 0),
       (7, '00000007', 1, 78.700, 1, current_date - 1, current_date + 9, current_date - 1, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, 1, 'D', 1, 0),
       (8, '00000008', 1, 80.000, 1, current_date - 20, current_date - 10, current_date - 20, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, NULL, 'D', 1, 0),
       (9, 'R0000000000001A1', 1, 82.000, 1, current_date - 2, current_date + 8, current_date - 2, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, NULL, 'D', 1, 0),
       (10, 'R0000000000002A1', 1, 81.000, 1, current_date - 2, current_date + 8, current_date - 2, 100, 'QUA', 0, 1, '1234', 10, 101, 2, 6, 1, NULL, NULL, 'D', 1, 0);
INSERT INTO korva_pcp.quarteio (id_quarteio, id_registro_abate, id_carcaca_pesagem, banda, tipo_peca,
    sequencial_produto, id_lote_entrada, codigo_almoxarifado, id_endereco_almoxarifado, data_movimentacao,
    peso, tara, usuario_criacao, id_linha_producao, forma_pesagem, origem, nome_terminal, id_tabela_pcp)
VALUES (nextval('korva_pcp.sq_quarteio'), 1, 1001, 1, 1, 1, 9, 10, 101, (current_date - 2) + time '10:00', 82.000, -3.3, 'operador', 2, 'Q', 'H', 'DESOSSA01', 6),
       (nextval('korva_pcp.sq_quarteio'), 2, 1002, 1, 1, 1, 10, 10, 101, (current_date - 2) + time '10:05', 81.000, -3.3, 'operador', 2, 'Q', 'H', 'DESOSSA01', 6);
INSERT INTO korva_pcp.historico_bloqueio_lote_entrada (id_lote_entrada, data_bloqueio, usuario_bloqueio, motivo)
VALUES (3, (current_date - 1) + time '15:00', 'supervisor', 'Análise laboratorial pendente');
UPDATE korva_pcp.lote_entrada SET bloqueado = 1 WHERE id_lote_entrada = 3;

-- A receipt of a third party's boxes (the server creates their lot entries).
INSERT INTO korva_ven.recepcao_produto (id_recepcao_produto, codigo_empresa, tipo_recepcao, data_recepcao)
VALUES (1, 1, 'E', current_date - 1);
INSERT INTO korva_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto,
    peso, peso_bruto, quantidade, data_producao, data_validade, codigo_sif, codigo_almoxarifado,
    id_endereco_almoxarifado, tipo_movimento, especie_movimento, id_parametro_lote)
VALUES (nextval('korva_ven.sq_item_recepcao_produto'), 1, 4, 18.500, 19.100, 2, current_date - 3, current_date + 27, '4321', 10, 101, 100, 'REC', 1),
       (nextval('korva_ven.sq_item_recepcao_produto'), 1, 4, 17.900, 18.500, 2, current_date - 3, current_date + 27, '4321', 10, 101, 100, 'REC', 1);

INSERT INTO korva_pcp.motivo_segunda_via (id_motivo_segunda_via, descricao)
VALUES (1, 'ETIQUETA DANIFICADA'), (2, 'ETIQUETA ILEGÍVEL');

INSERT INTO korva_pcp.categoria_parada (id_categoria_parada, descricao)
VALUES (1, 'MANUTENÇÃO'), (2, 'FALTA DE MATÉRIA-PRIMA'), (3, 'PAUSA');
INSERT INTO korva_pcp.categoria_parada_motivo (id_categoria_parada_motivo, id_categoria_parada, descricao)
VALUES (1, 1, 'QUEBRA DE SERRA'), (2, 1, 'BALANÇA COM DEFEITO'), (3, 2, 'AGUARDANDO CARCAÇAS'),
       (4, 3, 'CAFÉ'), (5, 3, 'ALMOÇO');

INSERT INTO korva_fis.contabilizacao_pendente (codigo_empresa, data, chave, especie, documento, descricao_erro)
VALUES (1, current_date, 1, 'DES', '7', 'Conta contábil não configurada para o tipo de movimento 200.');

-- The traced boxes carry their slaughter date and the carcass origin they were received with.
UPDATE korva_pcp.lote_entrada SET data_abate = current_date - 2, procedencia = 2 WHERE id_lote_entrada IN (9, 10);

-- A box of today's deboning order 1 already consumed by a reader weighing, and part of it returned
-- from the line as box 00000012 (what the return screen and its reversal list).
INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, quantidade,
    data_producao, data_validade, data_impressa, tipo_movimento, especie_movimento, tara_total, producao,
    codigo_sif, codigo_almoxarifado, id_endereco_almoxarifado, id_linha_producao, id_tabela_pcp,
    id_parametro_lote, origem, quarteio, desossa, id_idioma)
VALUES (11, '00000011', 1, 80.500, 1, current_date - 1, current_date + 9, current_date - 1, 100, 'QUA', 0, 1, '1234',
        10, 101, 2, 6, 1, 'D', 1, 0, 1);
SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(1::smallint);
UPDATE korva_pcp.lote_entrada SET cancelado = 1, data_cancelamento = current_date, usuario_cancelamento = 'operador'
 WHERE id_lote_entrada = 11;
SELECT korva_pcp.pkg_lote_entrada__set_v_setando_expedido_cancelado(0::smallint);
INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, numero, peso, sequencial_produto,
    id_especie_gado, usuario, id_parametro_lote, data_movimento, forma_entrada, id_lote_entrada,
    id_endereco_almoxarifado, etiqueta_rastreabilidade, nome_terminal, tara_carretilha)
VALUES (nextval('korva_pec.sq_pesagem_desossa'), 1, 1, 80.500, 1, 1, 'operador', 1, localtimestamp - interval '1 hour',
        'L', 11, 101, '00000011', 'DESOSSA01', 0);
INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, quantidade,
    data_producao, data_validade, data_impressa, data_etiqueta, tipo_movimento, especie_movimento, tipo_embalagem,
    tara_total, tara_embalagem, tara_caixa, reimpressao, producao, reprocessamento, quarteio, desossa, origem,
    codigo_sif, codigo_almoxarifado, id_endereco_almoxarifado, id_tabela_pcp, nome_terminal, id_idioma)
VALUES (12, '00000012', 1, 5.000, 1, current_date - 1, current_date + 9, current_date - 1, localtimestamp, 110, 'RET', 1,
        0.5, 0, 0, 0, 1, 0, 1, 1, 'D', '1234', 20, 201, 1, 'DESOSSA01', 1);
INSERT INTO korva_pec.entrada_desossa_retorno (id_entrada_desossa_retorno, id_ordem_producao, id_lote_entrada_lido,
    id_lote_entrada_retorno, peso_retorno, qtde_pecas_retorno)
VALUES (nextval('korva_pec.sq_entrada_desossa_retorno'), 1, 11, 12, 5.000, 1);

-- An export receipt tied to the sales order item of order 1 (its box is reserved for the item).
INSERT INTO korva_ven.item_pedido (sequencial_item_pedido, id_ordem_venda, sequencial_produto, quantidade)
VALUES (1, 1, 4, 10);
INSERT INTO korva_ven.recepcao_produto (id_recepcao_produto, codigo_empresa, tipo_recepcao, data_recepcao,
    sequencial_item_pedido)
VALUES (2, 1, 'X', current_date - 1, 1);
INSERT INTO korva_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto,
    peso, peso_bruto, quantidade, data_producao, data_validade, codigo_sif, codigo_almoxarifado,
    id_endereco_almoxarifado, tipo_movimento, especie_movimento)
VALUES (nextval('korva_ven.sq_item_recepcao_produto'), 2, 4, 20.000, 20.600, 2, current_date - 2, current_date + 28,
        '1234', 10, 101, 100, 'REC');
INSERT INTO korva_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, id_item_recepcao_produto,
    id_lote_entrada, peso, quantidade)
SELECT 1, 1, l.id_item_recepcao_produto, l.id_lote_entrada, l.peso, l.quantidade
  FROM korva_pcp.lote_entrada l JOIN korva_ven.item_recepcao_produto i ON i.id_item_recepcao_produto = l.id_item_recepcao_produto
 WHERE i.id_recepcao_produto = 2;
UPDATE korva_pcp.lote_entrada SET id_item_pedido_lote = 1
 WHERE id_item_recepcao_produto IN (SELECT id_item_recepcao_produto FROM korva_ven.item_recepcao_produto
                                     WHERE id_recepcao_produto = 2);
SELECT korva_ven.pkg_item_pedido_lote__atualiza_item_pedido(1);
