-- Label reading: a traceability label (R, slaughter record, side, piece: 16 characters) is also
-- the box number of the quartering box it was printed for, so its layout reads all 16 characters.
INSERT INTO korva_pcp.parametro_codigo_barras (id_parametro_codigo_barras, descricao, campo_chave)
VALUES (10, 'Etiqueta de rastreabilidade', 16);
INSERT INTO korva_pcp.item_parametro_codigo_barras (id_item_parametro_codigo_barras, id_parametro_codigo_barras,
    coluna_relacionada, posicao, qtd_digitos)
VALUES (10, 10, 'NUMERO_CAIXA', 1, 16);
