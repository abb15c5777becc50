-- Demo plant: one deboning plant of company 1 with lines of each process type, products, orders
-- for today and the days around it, boxes in stock, a pallet, a hook rack, a slaughter lot and the
-- workstation DESOSSA01 with a TCP scale, a serial reader and a network label printer.

INSERT INTO korva.permissao_empresa_usuario (usuario, codigo_empresa)
VALUES ('operador', 1), ('supervisor', 1), ('supervisor', 2) ON CONFLICT DO NOTHING;

INSERT INTO korva_rh.funcionario (id_funcionario, nome, username, permite_pesagem_desossa_manual,
    permitir_pesagem_desossa_aut, pesagem_desossa_manual, pesagem_desossa_leitor, permite_impressao_2_via)
VALUES (1, 'Operador da Desossa', 'operador', 1, 1, 1, 0, 0),
       (2, 'Supervisor da Desossa', 'supervisor', 1, 1, 1, 1, 1);

UPDATE korva_fis.empresa SET sif = '1234' WHERE codigo_empresa = 1;

INSERT INTO korva_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao, devolucao)
VALUES (10, 1, 'Câmara de Matéria-Prima', 0), (20, 1, 'Produção Desossa', 0), (90, 1, 'Devolução', 1);
INSERT INTO korva_mat.endereco_almoxarifado (id_endereco_almoxarifado, codigo_almoxarifado, descricao, busca)
VALUES (101, 10, 'Câmara 1 - Trilho A', '01A'), (201, 20, 'Desossa - Mesa 1', '01'), (202, 20, 'Desossa - Mesa 2', '02');
INSERT INTO korva_mat.camara (id_camara, codigo_empresa, numero_camara, descricao)
VALUES (1, 1, 1, 'Resfriamento Carcaças');
INSERT INTO korva_mat.tipo_movimentacao (tipo_movimento, descricao, especie, entrada_saida)
VALUES (100, 'Entrada Quarteio', 'QUA', 'E'), (110, 'Entrada Retorno Desossa', 'RET', 'E'),
       (200, 'Saída para Desossa', 'DES', 'S');

-- Label layouts: 1 the box label of the label generator (ZPL templates at 203, 300 and 600 dpi for a
-- 4 x 6 in label, the same layout scaled; columns named as the placeholders; the description
-- travels as UTF-16LE hex digits so that any accent reaches the printer; GS1-128 of the net weight
-- (3102), production (11) and expiry (17) dates and lot (10)), 2 the production line's label and 3
-- the export destination's label (field lists; the statements name their columns in upper case, as
-- the field lists quote them).
INSERT INTO korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta,
    layout_etiqueta_300dpi, layout_etiqueta_600dpi)
VALUES (1, 'Etiqueta Caixa Desossa (ZPL)', 1, 1,
$sql$SELECT l.numero_caixa AS "NUMERO_CAIXA",
       p.codigo_produto AS "CODIGO_PRODUTO",
       (SELECT string_agg(lpad(to_hex(ascii(c) & 255), 2, '0') || lpad(to_hex(ascii(c) >> 8), 2, '0'), '' ORDER BY n)
          FROM regexp_split_to_table(p.descricao, '') WITH ORDINALITY AS d(c, n)) AS "DESCRICAO_HEX",
       to_char(l.quantidade, 'FM999990') AS "PECAS",
       to_char(l.peso, 'FM999990.000') AS "PESO",
       to_char(coalesce(l.tara_total, 0), 'FM999990.000') AS "TARA",
       to_char(l.peso + coalesce(l.tara_total, 0), 'FM999990.000') AS "PESO_BRUTO",
       to_char(l.data_producao, 'DD/MM/YYYY') AS "DATA_PRODUCAO",
       to_char(l.data_validade, 'DD/MM/YYYY') AS "DATA_VALIDADE",
       to_char(pl.numero_lote, 'FM9999999990') AS "LOTE",
       coalesce(l.codigo_sif, e.sif) AS "SIF",
       '>;>8' || concat('3102', to_char(round(l.peso * 100), 'FM000000'),
                        '11' || to_char(l.data_producao, 'YYMMDD'), '17' || to_char(l.data_validade, 'YYMMDD'),
                        '>610' || pl.numero_lote) AS "GS1",
       concat('(3102)', to_char(round(l.peso * 100), 'FM000000'),
              '(11)' || to_char(l.data_producao, 'YYMMDD'), '(17)' || to_char(l.data_validade, 'YYMMDD'),
              '(10)' || pl.numero_lote) AS "GS1_TEXTO"
  FROM korva_pcp.lote_entrada l
  JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
  JOIN korva_mat.almoxarifado a ON a.codigo_almoxarifado = l.codigo_almoxarifado
  LEFT JOIN korva_fis.empresa e ON e.codigo_empresa = a.codigo_empresa
  LEFT JOIN korva_pcp.parametro_lote pl ON pl.id_parametro_lote = l.id_parametro_lote
 WHERE l.numero_caixa = :NUMERO_CAIXA$sql$,
$zpl$^XA
^CI28
^PW812
^LL1218
^LH0,0
^FO40,40^A0N,50,50^FB732,2,0,L^FD<<UNICODE DESCRICAO_HEX>>^FS
^FO40,150^A0N,28,28^FDCódigo: <<CODIGO_PRODUTO>>^FS
^FO420,150^A0N,28,28^FDPeças: <<PECAS>>^FS
^FO40,195^GB732,3,3^FS
^FO40,220^A0N,60,60^FDPeso: <<PESO>> kg^FS
^FO40,300^A0N,30,30^FDTara: <<TARA>> kg^FS
^FO420,300^A0N,30,30^FDPeso Bruto: <<PESO_BRUTO>> kg^FS
^FO40,350^GB732,3,3^FS
^FO40,375^A0N,30,30^FDFabricação: <<DATA_PRODUCAO>>^FS
^FO420,375^A0N,30,30^FDValidade: <<DATA_VALIDADE>>^FS
^FO40,425^A0N,30,30^FDLote: <<LOTE>>^FS
^FO420,425^A0N,30,30^FDCaixa: <<NUMERO_CAIXA>>^FS
^FO40,475^GB732,3,3^FS
^FO40,500^BY2,3,100^BCN,100,N,N,N^FD<<GS1>>^FS
^FO40,610^A0N,24,24^FD<<GS1_TEXTO>>^FS
^FO40,665^BY2,3,80^BCN,80,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^FO40,820^GB170,110,4,B,2^FS
^FO40,835^A0N,30,30^FB170,1,0,C^FDS.I.F.^FS
^FO40,875^A0N,40,40^FB170,1,0,C^FD<<SIF>>^FS
^FO240,835^A0N,26,26^FB530,3,0,L^FDInspecionado - Brasil^FS
^FO240,880^A0N,26,26^FB530,3,0,L^FDConservar resfriado entre 0 °C e 7 °C^FS
^PQ1
^XZ$zpl$,
$zpl$^XA
^CI28
^PW1200
^LL1800
^LH0,0
^FO60,60^A0N,75,75^FB1098,2,0,L^FD<<UNICODE DESCRICAO_HEX>>^FS
^FO60,225^A0N,42,42^FDCódigo: <<CODIGO_PRODUTO>>^FS
^FO630,225^A0N,42,42^FDPeças: <<PECAS>>^FS
^FO60,293^GB1098,5,5^FS
^FO60,330^A0N,90,90^FDPeso: <<PESO>> kg^FS
^FO60,450^A0N,45,45^FDTara: <<TARA>> kg^FS
^FO630,450^A0N,45,45^FDPeso Bruto: <<PESO_BRUTO>> kg^FS
^FO60,525^GB1098,5,5^FS
^FO60,563^A0N,45,45^FDFabricação: <<DATA_PRODUCAO>>^FS
^FO630,563^A0N,45,45^FDValidade: <<DATA_VALIDADE>>^FS
^FO60,638^A0N,45,45^FDLote: <<LOTE>>^FS
^FO630,638^A0N,45,45^FDCaixa: <<NUMERO_CAIXA>>^FS
^FO60,713^GB1098,5,5^FS
^FO60,750^BY3,3,150^BCN,150,N,N,N^FD<<GS1>>^FS
^FO60,915^A0N,36,36^FD<<GS1_TEXTO>>^FS
^FO60,998^BY3,3,120^BCN,120,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^FO60,1230^GB255,165,6,B,2^FS
^FO60,1253^A0N,45,45^FB255,1,0,C^FDS.I.F.^FS
^FO60,1313^A0N,60,60^FB255,1,0,C^FD<<SIF>>^FS
^FO360,1253^A0N,39,39^FB795,3,0,L^FDInspecionado - Brasil^FS
^FO360,1320^A0N,39,39^FB795,3,0,L^FDConservar resfriado entre 0 °C e 7 °C^FS
^PQ1
^XZ$zpl$,
$zpl$^XA
^CI28
^PW2400
^LL3600
^LH0,0
^FO120,120^A0N,150,150^FB2196,2,0,L^FD<<UNICODE DESCRICAO_HEX>>^FS
^FO120,450^A0N,84,84^FDCódigo: <<CODIGO_PRODUTO>>^FS
^FO1260,450^A0N,84,84^FDPeças: <<PECAS>>^FS
^FO120,585^GB2196,9,9^FS
^FO120,660^A0N,180,180^FDPeso: <<PESO>> kg^FS
^FO120,900^A0N,90,90^FDTara: <<TARA>> kg^FS
^FO1260,900^A0N,90,90^FDPeso Bruto: <<PESO_BRUTO>> kg^FS
^FO120,1050^GB2196,9,9^FS
^FO120,1125^A0N,90,90^FDFabricação: <<DATA_PRODUCAO>>^FS
^FO1260,1125^A0N,90,90^FDValidade: <<DATA_VALIDADE>>^FS
^FO120,1275^A0N,90,90^FDLote: <<LOTE>>^FS
^FO1260,1275^A0N,90,90^FDCaixa: <<NUMERO_CAIXA>>^FS
^FO120,1425^GB2196,9,9^FS
^FO120,1500^BY6,3,300^BCN,300,N,N,N^FD<<GS1>>^FS
^FO120,1830^A0N,72,72^FD<<GS1_TEXTO>>^FS
^FO120,1995^BY6,3,240^BCN,240,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^FO120,2460^GB510,330,12,B,2^FS
^FO120,2505^A0N,90,90^FB510,1,0,C^FDS.I.F.^FS
^FO120,2625^A0N,120,120^FB510,1,0,C^FD<<SIF>>^FS
^FO720,2505^A0N,78,78^FB1590,3,0,L^FDInspecionado - Brasil^FS
^FO720,2640^A0N,78,78^FB1590,3,0,L^FDConservar resfriado entre 0 °C e 7 °C^FS
^PQ1
^XZ$zpl$);
-- The production line's label (2) is the product label of the order's newest weighing, which the
-- statement sees inside the confirm's transaction: description, code, net, tare and gross, the
-- weighing's and the expiry dates, lot, the weighing's box number (its id in the company's
-- 8-digit format), a GS1-128 of the net weight (3102) with both dates (11, 17) and a Code 128 of
-- the box number. Every value is text of the width its field gives, so no mask applies.
INSERT INTO korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta)
VALUES (2, 'Etiqueta Linha de Produção', 1, 0,
$sql$SELECT pr.descricao::varchar AS "DESCRICAO",
       pr.codigo_produto::varchar AS "CODIGO_PRODUTO",
       to_char(p.id_ordem_producao, 'FM0000000000')::varchar AS "ORDEM",
       (to_char(p.peso, 'FM999990.000') || ' kg')::varchar AS "PESO",
       (to_char(t.tara, 'FM999990.000') || ' kg')::varchar AS "TARA",
       (to_char(p.peso + t.tara, 'FM999990.000') || ' kg')::varchar AS "PESO_BRUTO",
       to_char(p.data_movimento, 'DD/MM/YYYY')::varchar AS "DATA_PRODUCAO",
       to_char(p.data_movimento + make_interval(days => coalesce(pr.dias_validade, 0)::int), 'DD/MM/YYYY')::varchar
           AS "DATA_VALIDADE",
       to_char(coalesce(pl.numero_lote, 0), 'FM9999999990')::varchar AS "LOTE",
       to_char(p.id_pesagem_desossa, 'FM00000000')::varchar AS "NUMERO_CAIXA",
       ('>;>8' || '3102' || to_char(round(p.peso * 100), 'FM000000') || '11' || to_char(p.data_movimento, 'YYMMDD')
           || '17' || to_char(p.data_movimento + make_interval(days => coalesce(pr.dias_validade, 0)::int), 'YYMMDD'))::varchar
           AS "GS1",
       ('(3102)' || to_char(round(p.peso * 100), 'FM000000') || '(11)' || to_char(p.data_movimento, 'YYMMDD')
           || '(17)' || to_char(p.data_movimento + make_interval(days => coalesce(pr.dias_validade, 0)::int), 'YYMMDD'))::varchar
           AS "GS1_TEXTO"
  FROM korva_pec.pesagem_desossa p
  JOIN korva_ven.produto pr ON pr.sequencial_produto = p.sequencial_produto
  LEFT JOIN korva_pcp.parametro_lote pl ON pl.id_parametro_lote = p.id_parametro_lote
  CROSS JOIN LATERAL (SELECT p.tara_carretilha + p.tara_gancheira + coalesce(p.tara_balancim, 0)
                             + coalesce(p.peso_recipiente, 0) + coalesce(p.tara_total_vara, 0) AS tara) t
 WHERE p.id_ordem_producao = :ID_ORDEM_PRODUCAO
 ORDER BY p.numero DESC, p.id_pesagem_desossa DESC
 LIMIT 1$sql$,
        NULL),
       (3, 'Etiqueta Mercado Externo', 1, 0,
        'SELECT CAST(:LOTE AS varchar) AS "LOTE", CAST(:DIA AS varchar) AS "DIA",'
        || ' CAST(:DATA_PRODUCAO AS timestamp) AS "DATA_PRODUCAO", CAST(:DATA_ABATE AS timestamp) AS "DATA_ABATE"',
        NULL);
INSERT INTO korva_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo)
VALUES (1, 2, 1, 0), (2, 2, 2, 0), (3, 3, 1, 0), (4, 3, 2, 0), (5, 3, 3, 0), (6, 2, 3, 0), (7, 2, 4, 0),
       (8, 2, 5, 0), (9, 2, 6, 0), (10, 2, 7, 0), (11, 2, 8, 0), (12, 2, 9, 0), (13, 2, 10, 0), (14, 2, 11, 0);
INSERT INTO korva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo, formato, tamanho)
VALUES (1, 1, 1, 'INICIO', 'F', '^XA^CI28^PW812^LL1218^LH0,0', NULL, NULL),
       (2, 2, 1, 'DESCRICAO_POS', 'F', '^FO40,40^A0N,50,50^FB732,2,0,L^FD', NULL, NULL),
       (3, 2, 2, 'DESCRICAO', 'V', 'DESCRICAO', NULL, 60),
       (15, 2, 3, 'DESCRICAO_FIM', 'F', '^FS', NULL, NULL),
       (16, 6, 1, 'CODIGO_POS', 'F', '^FO40,150^A0N,28,28^FDCódigo: ', NULL, NULL),
       (17, 6, 2, 'CODIGO', 'V', 'CODIGO_PRODUTO', NULL, 10),
       (18, 6, 3, 'ORDEM_POS', 'F', '^FS^FO420,150^A0N,28,28^FDOP: ', NULL, NULL),
       (19, 6, 4, 'ORDEM', 'V', 'ORDEM', NULL, 10),
       (20, 6, 5, 'FIM', 'F', '^FS^FO40,195^GB732,3,3^FS', NULL, NULL),
       (21, 7, 1, 'PESO_POS', 'F', '^FO40,220^A0N,60,60^FDPeso: ', NULL, NULL),
       (22, 7, 2, 'PESO', 'V', 'PESO', NULL, 14),
       (23, 7, 3, 'FIM', 'F', '^FS', NULL, NULL),
       (24, 8, 1, 'TARA_POS', 'F', '^FO40,300^A0N,30,30^FDTara: ', NULL, NULL),
       (25, 8, 2, 'TARA', 'V', 'TARA', NULL, 14),
       (26, 8, 3, 'BRUTO_POS', 'F', '^FS^FO420,300^A0N,30,30^FDPeso Bruto: ', NULL, NULL),
       (27, 8, 4, 'BRUTO', 'V', 'PESO_BRUTO', NULL, 14),
       (28, 8, 5, 'FIM', 'F', '^FS^FO40,350^GB732,3,3^FS', NULL, NULL),
       (29, 9, 1, 'PRODUCAO_POS', 'F', '^FO40,375^A0N,30,30^FDFabricação: ', NULL, NULL),
       (30, 9, 2, 'PRODUCAO', 'V', 'DATA_PRODUCAO', NULL, 10),
       (31, 9, 3, 'VALIDADE_POS', 'F', '^FS^FO420,375^A0N,30,30^FDValidade: ', NULL, NULL),
       (32, 9, 4, 'VALIDADE', 'V', 'DATA_VALIDADE', NULL, 10),
       (33, 9, 5, 'FIM', 'F', '^FS', NULL, NULL),
       (34, 10, 1, 'LOTE_POS', 'F', '^FO40,425^A0N,30,30^FDLote: ', NULL, NULL),
       (35, 10, 2, 'LOTE', 'V', 'LOTE', NULL, 10),
       (36, 10, 3, 'CAIXA_POS', 'F', '^FS^FO420,425^A0N,30,30^FDCaixa: ', NULL, NULL),
       (37, 10, 4, 'CAIXA', 'V', 'NUMERO_CAIXA', NULL, 8),
       (38, 10, 5, 'FIM', 'F', '^FS^FO40,475^GB732,3,3^FS', NULL, NULL),
       (39, 11, 1, 'GS1_POS', 'F', '^FO40,500^BY2,3,100^BCN,100,N,N,N^FD', NULL, NULL),
       (40, 11, 2, 'GS1', 'V', 'GS1', NULL, 30),
       (41, 11, 3, 'FIM', 'F', '^FS', NULL, NULL),
       (42, 12, 1, 'GS1_TEXTO_POS', 'F', '^FO40,610^A0N,24,24^FD', NULL, NULL),
       (43, 12, 2, 'GS1_TEXTO', 'V', 'GS1_TEXTO', NULL, 32),
       (44, 12, 3, 'FIM', 'F', '^FS', NULL, NULL),
       (45, 13, 1, 'CODIGO_CAIXA_POS', 'F', '^FO40,665^BY2,3,80^BCN,80,Y,N,N^FD', NULL, NULL),
       (46, 13, 2, 'CODIGO_CAIXA', 'V', 'NUMERO_CAIXA', NULL, 8),
       (47, 13, 3, 'FIM', 'F', '^FS', NULL, NULL),
       (48, 14, 1, 'FIM', 'F', '^PQ1^XZ', NULL, NULL),
       (4, 3, 1, 'INICIO', 'F', '^XA^FO40,40^A0N,30,30^FDLote ', NULL, NULL),
       (5, 3, 2, 'LOTE', 'V', 'LOTE', NULL, 4),
       (6, 3, 3, 'DIA', 'F', ' Dia ', NULL, NULL),
       (7, 3, 4, 'NUMERO_DIA', 'V', 'DIA', NULL, 6),
       (8, 3, 5, 'FIM_LINHA', 'F', '^FS', NULL, NULL),
       (9, 4, 1, 'PRODUCAO', 'F', '^FO40,80^A0N,30,30^FDProd. ', NULL, NULL),
       (10, 4, 2, 'DATA_PRODUCAO', 'V', 'DATA_PRODUCAO', 'DD/MM/YYYY', 10),
       (11, 4, 3, 'ABATE', 'F', ' Abate ', NULL, NULL),
       (12, 4, 4, 'DATA_ABATE', 'V', 'DATA_ABATE', 'DD/MM/YYYY', 10),
       (13, 4, 5, 'FIM_LINHA', 'F', '^FS', NULL, NULL),
       (14, 5, 1, 'FIM', 'F', '^XZ', NULL, NULL);
INSERT INTO korva_pcp.pacote_grf (id_pacote_grf, descricao) VALUES (1, 'Logotipos');
INSERT INTO korva_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, arquivo)
VALUES (1, 1, 'LOGO.GRF', '~DGR:LOGO.GRF,8,1,FFFFFFFFFFFFFFFF');
INSERT INTO korva_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES (1, 1);

INSERT INTO korva_mat.material (codigo_material, descricao, id_layout_exp, codigo_almoxarifado)
VALUES (1001, 'Traseiro Bovino', 1, 10), (1002, 'Dianteiro Bovino', 1, 10), (2001, 'Picanha', 1, 20),
       (2002, 'Alcatra', 1, 20), (2003, 'Acém', 1, 20), (2004, 'Retalho', 1, 20);
INSERT INTO korva_ven.linha (sequencial_linha, descricao, origem)
VALUES (1, 'Carcaças e Quartos', 'T'), (2, 'Cortes Bovinos', 'P');
INSERT INTO korva_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, sequencial_linha,
    codigo_unidade_medida, forma_movimentacao, movimentacao_producao, tipo_classificacao, peso_bruto, peso_liquido,
    tara_carretilha, tara_gancheira, tara_balancim, tara_vara, utiliza_recipiente_industrial, dias_validade)
VALUES (1, 1001, 'TRASEIRO BOVINO RESFRIADO', 1001, 1, 'KG', 'U', NULL, 'CSO', 80, 80, 3.3, 1.5, 0.8, 0.25, 0, 10),
       (2, 1002, 'DIANTEIRO BOVINO RESFRIADO', 1002, 1, 'KG', 'U', NULL, 'CSO', 60, 60, 3.3, 1.5, 0, 0.25, 0, 10),
       (3, 2001, 'PICANHA S/ OSSO - PEÇA', 2001, 2, 'KG', 'U', NULL, 'CSO', 1.2, 1.2, NULL, NULL, NULL, NULL, 0, 30),
       (4, 2002, 'ALCATRA BOVINA RESFRIADA', 2002, 2, 'KG', 'U', NULL, 'CSO', 10, 10, NULL, NULL, NULL, 0.25, 1, 30),
       (5, 2003, 'ACEM BOVINO RESFRIADO', 2003, 2, 'UN', 'L', NULL, 'CSO', 20, 20, NULL, NULL, NULL, NULL, 0, 30),
       (6, 2004, 'RETALHO BOVINO', 2004, 2, 'KG', 'S', 'M', 'CSO', 25, 25, NULL, NULL, NULL, NULL, 0, 15);
INSERT INTO korva_ven.embalagem_produto (sequencial_produto, embalagem_individual, embalagem_coletiva, peso_embalagem)
VALUES (3, 0.020, 0.500, 0.500), (4, 0.030, 0.600, 0.600), (5, 0.030, 0.800, 0.800), (6, 0, 0.700, 0.700);
INSERT INTO korva_ven.parametros (codigo_empresa, almoxarifado_devolucao) VALUES (1, 90);
INSERT INTO korva_pcp.regra_quarteio_automatico (sequencial_produto, ativo) VALUES (1, 1);

INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao) VALUES (1, 'BOVINO'), (2, 'BUBALINO');
INSERT INTO korva_pec.tipificacao_gado (id_tipificacao_gado, descricao, desconto, codigo)
VALUES (1, 'MACHO INTEIRO', 0, 'M'), (2, 'MACHO CASTRADO', 0, 'C'), (3, 'FEMEA', 0, 'F');
INSERT INTO korva_pec.qualidade_carcaca (id_qualidade_carcaca, descricao) VALUES (1, 'PADRÃO'), (2, 'PREMIUM');
INSERT INTO korva_pec.idade (id_idade, descricao, meses_inicio, meses_fim)
VALUES (1, 'ATÉ 24 MESES', 0, 24), (2, 'ACIMA DE 24 MESES', 25, 99);
INSERT INTO korva_pec.parametros (codigo_empresa, habilitado_ue) VALUES (1, 0);

INSERT INTO korva_pcp.parametros (codigo_empresa, controla_producao_terminal, reclas_produtos_entr_desossa,
    localiza_materia_prima_desossa, utiliza_controle_paradas, tempo_ocioso_ctrl_paradas, producao_por_local,
    utiliza_controle_producao, exige_produto_materia_prima_op, hora_inicio_dia, limite_peso_minimo,
    limite_peso_maximo, pecas_maxima_gancheira, tipo_mov_quarteio_entrada, especie_relacionada_quarteio,
    utiliza_quebra_frio_desossa, data_abate_mercado_destino, tara_fixa_desossa, tara_carretilha, tara_gancheira)
-- The demo plant records stops (Alt+F12), but waits a whole shift (480 minutes) of idleness before
-- opening one by itself: a demo is mostly talk between weighings.
VALUES (1, 0, 0, 0, 1, 480, 0, 0, 0, '05:00', 80, 20, 12, 100, 'QUA', 0, 0, 0, 3.3, 1.5);
INSERT INTO korva_pcp.parametro_numero_etiqueta (codigo_empresa, formato_numero_caixa, imprime_empresa, sif)
VALUES (1, '00000000', 0, '1234');

-- Barcode layouts: a plain 8-digit box number, and a 20-character label with the box number at 9.
INSERT INTO korva_pcp.parametro_codigo_barras (id_parametro_codigo_barras, descricao, campo_chave)
VALUES (1, 'Número da caixa', 8), (2, 'Etiqueta de terceiros', 20);
INSERT INTO korva_pcp.item_parametro_codigo_barras (id_item_parametro_codigo_barras, id_parametro_codigo_barras,
    coluna_relacionada, posicao, qtd_digitos)
VALUES (1, 1, 'NUMERO_CAIXA', 1, 8), (2, 2, 'CODIGO_FABRICA', 1, 3), (3, 2, 'NUMERO_CAIXA', 9, 8);

INSERT INTO korva_pcp.processo (id_processo, descricao_processo, pesagem_entrada, pesagem_saida, agrupa_producao, imprime_etiqueta)
VALUES (1, 'Desossa', 'A', 'M', 0, 1), (2, 'Embalagem', 'M', 'A', 1, 1);
INSERT INTO korva_pcp.procedencia (id_procedencia, descricao) VALUES (1, 'Abate Próprio'), (2, 'Terceiros');
INSERT INTO korva_pcp.familia (id_familia, descricao, referencia_rastreabilidade)
VALUES (1, 'Traseiro', 1), (2, 'Dianteiro', 3);
INSERT INTO korva_pcp.familia_materia_prima (id_familia, codigo_material)
VALUES (1, 1001), (1, 2001), (1, 2002), (2, 1002), (2, 2003), (2, 2004);
INSERT INTO korva_pcp.parametro_lote (id_parametro_lote, codigo_empresa, numero_lote, descricao, origem, operacao,
    sobra_producao)
VALUES (1, 1, 100, 'LOTE DESOSSA BOVINOS', 'P', 'N', 0), (2, 1, 200, 'LOTE REPROCESSO', 'P', 'R', 0),
       (3, 1, 300, 'LOTE SOBRA DE PRODUÇÃO', 'P', 'N', 1);
INSERT INTO korva_pcp.parametro_lote_usuario (id_parametro_lote, usuario)
VALUES (1, 'operador'), (1, 'supervisor'), (2, 'supervisor'), (3, 'supervisor');
INSERT INTO korva_pcp.parametro_lote_especie (id_parametro_lote, id_especie_gado) VALUES (1, 1), (2, 1), (3, 1);
INSERT INTO korva_pcp.familia_lote (id_familia, id_parametro_lote) VALUES (1, 1), (2, 1);
INSERT INTO korva_pcp.recipiente_industrial (id_recipiente_industrial, codigo, descricao, peso)
VALUES (1, 1, 'CARRINHO INOX', 2.000), (2, 2, 'CAIXA PLÁSTICA', 1.200);

-- Lines: D deboning, T hook rail, I industrialised, M mixed.
INSERT INTO korva_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
    codigo_almoxarifado_producao, id_endereco_almoxarifado, forma_entrada_padrao, codigo_fabrica,
    utiliza_retorno_materia_prima, tp_mov_entrada_retorno_des, especie_relacionada, possui_etapas_producao,
    localiza_op_said_prod_codbarra, id_layout_etq_entrada_desossa, exibir_qntd_prog_ent_prod)
VALUES (1, 1, 'DESOSSA BOVINOS', 1, 'D', 20, 201, 'A', '001', 1, 110, 'RET', 0, 1, 2, 1),
       (2, 1, 'TENDAL', 1, 'T', 20, 202, 'B', '002', 0, 110, 'RET', 0, 0, 2, 1),
       (3, 1, 'INDUSTRIALIZADOS', 1, 'I', 20, 202, 'M', '003', 0, 110, 'RET', 1, 0, 2, 1),
       (4, 1, 'REPROCESSO E COMPOSIÇÃO', 1, 'M', 20, 202, 'L', '004', 0, 110, 'RET', 0, 0, 2, 1);
INSERT INTO korva_pcp.usuario_linha_producao (id_linha_producao, usuario)
SELECT l, u FROM generate_series(1, 4) l, unnest(ARRAY['operador', 'supervisor']) u;
INSERT INTO korva_pcp.linha_producao_processo (id_linha_producao, id_processo, sequencia) VALUES (3, 1, 1), (3, 2, 2);

-- The workstation: TCP scale on the simulator, reader on a serial port, ZPL printer on TCP 9100.
-- The scale layout reads the simulator's generic frame (stability character, weight "012.345",
-- CR LF): over TCP as it comes, on a serial port framed up to its line feed (no start character).
INSERT INTO korva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, posicao_inicio_seq_pesagem, tamanho_seq_pesagem)
VALUES (1, 'GENERICA', 'G', 0, 0, 0), (2, 'TOLEDO', 'F', 0, 0, 0);
INSERT INTO korva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, nome_alias, balanca,
    porta, caracter_estab, caracter_zerada, utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao,
    tamanho_string, numero_decimais, inicio_string, fim_string, posicoes_peso, posicoes_estab,
    quantidade_verificacao_peso, bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo,
    porta_leitor, tipo_leitor, string_inicio_leitor, string_fim_leitor, bits_segundos_leitor, bits_dados_leitor,
    bits_parada_leitor, paridade_leitor, controle_fluxo_leitor, terminal_sem_porta_serial,
    porta_impressora_1, resolucao_impressora_zebra)
VALUES (1, 1, 'DESOSSA01', 'Balança Desossa 01', 'GENERICA', NULL, 'S', 'M', 1, 1, 7, 3, 0, 10, 2, 1, 3,
        9600, 8, 1, 'NENHUM', 'NENHUM', '/dev/ttyUSB0', 'S', '', E'\r', 9600, 8, 1, 'NENHUM', 'NENHUM', 0,
        'tcp://127.0.0.1:9100', 1);
INSERT INTO korva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca,
    descricao_balanca, padrao, comunicacao, ip, ip_porta)
VALUES (1, 1, 1, 'Balança Mesa 1 (TCP)', 1, 'I', '127.0.0.1', 9101);
