-- Stock of boxes: receipts, lot entries (one row per box), quartering of carcass pieces,
-- pallets and hook racks, the stock account, barcode layouts and box numbering.

ALTER TABLE korva_ven.embalagem_produto ADD COLUMN peso_embalagem numeric(12,3) NOT NULL DEFAULT 0;

-- Receipts of product. TIPO_RECEPCAO: 'R' traced carcass receipt, 'E' purchase, 'C' composite,
-- 'X' export.
CREATE TABLE korva_ven.recepcao_produto (
    id_recepcao_produto numeric(10) PRIMARY KEY,
    codigo_empresa      numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    tipo_recepcao       varchar(1) NOT NULL DEFAULT 'E',
    data_recepcao       date NOT NULL DEFAULT current_date,
    sequencial_item_pedido numeric(12)
);

CREATE TABLE korva_ven.item_recepcao_produto (
    id_item_recepcao_produto  numeric(12) PRIMARY KEY,
    id_recepcao_produto       numeric(10) NOT NULL REFERENCES korva_ven.recepcao_produto,
    sequencial_produto        numeric(10) NOT NULL REFERENCES korva_ven.produto,
    sequencial_produto_origem numeric(10) REFERENCES korva_ven.produto,
    numero_caixa              varchar(30),
    peso                      numeric(12,3) NOT NULL,
    peso_bruto                numeric(12,3),
    quantidade                numeric(12,3) NOT NULL DEFAULT 1,
    data_producao             date,
    data_validade             date,
    codigo_sif                varchar(10),
    codigo_almoxarifado       numeric(6) REFERENCES korva_mat.almoxarifado,
    id_endereco_almoxarifado  numeric(10) REFERENCES korva_mat.endereco_almoxarifado,
    tipo_movimento            numeric(6) REFERENCES korva_mat.tipo_movimentacao,
    especie_movimento         varchar(3),
    id_parametro_lote         numeric(10) REFERENCES korva_pcp.parametro_lote,
    usuario                   varchar(30) DEFAULT session_user
);
CREATE INDEX item_recepcao_produto_recepcao ON korva_ven.item_recepcao_produto (id_recepcao_produto, sequencial_produto);

CREATE TABLE korva_ven.item_recepcao_material (
    id_item_recepcao_material numeric(12) PRIMARY KEY,
    id_recepcao_produto       numeric(10) NOT NULL REFERENCES korva_ven.recepcao_produto,
    codigo_material           numeric(10) NOT NULL REFERENCES korva_mat.material,
    quantidade                numeric(12,3)
);

-- Traced receipt items: what a carcass receipt recorded about the piece.
CREATE TABLE korva_pcp.recepcao_item_rastreado (
    id_recepcao_item_rastreado numeric(12) PRIMARY KEY,
    id_item_recepcao_produto   numeric(12) NOT NULL REFERENCES korva_ven.item_recepcao_produto ON DELETE CASCADE,
    maturacao_sanitaria        numeric(6),
    valor_ph                   numeric(4,2)
);

-- Sales order items and the boxes tied to them.
CREATE TABLE korva_ven.item_pedido (
    sequencial_item_pedido numeric(12) PRIMARY KEY,
    id_ordem_venda         numeric(10) REFERENCES korva_ven.ordem_venda,
    sequencial_produto     numeric(10) REFERENCES korva_ven.produto,
    quantidade             numeric(14,3),
    quantidade_atendida    numeric(14,3) NOT NULL DEFAULT 0,
    peso_atendido          numeric(14,3) NOT NULL DEFAULT 0
);

CREATE TABLE korva_ven.item_pedido_lote (
    id_item_pedido_lote      numeric(12) PRIMARY KEY,
    sequencial_item_pedido   numeric(12) NOT NULL REFERENCES korva_ven.item_pedido,
    id_item_recepcao_produto numeric(12),
    id_lote_entrada          numeric(12),
    peso                     numeric(12,3),
    quantidade               numeric(12,3)
);
CREATE INDEX item_pedido_lote_item ON korva_ven.item_pedido_lote (sequencial_item_pedido);

CREATE TABLE korva_pcp.pallet (
    id_pallet            numeric(12) PRIMARY KEY,
    codigo_empresa       numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    data_montagem        timestamp NOT NULL DEFAULT localtimestamp,
    usuario_montagem     varchar(30) DEFAULT session_user,
    desmontar_automatico smallint NOT NULL DEFAULT 0,
    data_desmontagem     timestamp,
    usuario_desmontagem  varchar(30)
);

CREATE TABLE korva_pcp.gancheira (
    id_gancheira        numeric(12) PRIMARY KEY,
    codigo_empresa      numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    sequencial_produto  numeric(10) REFERENCES korva_ven.produto,
    data_criacao        timestamp NOT NULL DEFAULT localtimestamp,
    usuario_criacao     varchar(30) DEFAULT session_user,
    data_desmontagem    timestamp,
    usuario_desmontagem varchar(30)
);

-- One row per box. ORIGEM tells how it was made ('D' deboning, 'QA' automatic quartering,
-- 'R' receipt, ...). A consumed box is CANCELADO = 1; a shipped one EXPEDIDO = 1.
CREATE TABLE korva_pcp.lote_entrada (
    id_lote_entrada          numeric(12) PRIMARY KEY,
    numero_caixa             varchar(30) NOT NULL,
    sequencial_produto       numeric(10) NOT NULL REFERENCES korva_ven.produto,
    peso                     numeric(12,3) NOT NULL,
    quantidade               numeric(12,3) NOT NULL DEFAULT 1,
    data_producao            date,
    data_validade            date,
    data_impressa            date,
    data_etiqueta            timestamp,
    tipo_movimento           numeric(6) REFERENCES korva_mat.tipo_movimentacao,
    especie_movimento        varchar(3),
    tipo_embalagem           smallint,
    tara_total               numeric(12,3),
    tara_embalagem           numeric(12,3),
    tara_caixa               numeric(12,3),
    reimpressao              smallint NOT NULL DEFAULT 0,
    producao                 smallint NOT NULL DEFAULT 0,
    reprocessamento          smallint NOT NULL DEFAULT 0,
    quarteio                 smallint NOT NULL DEFAULT 0,
    desossa                  smallint NOT NULL DEFAULT 0,
    origem                   varchar(2),
    codigo_sif               varchar(10),
    codigo_almoxarifado      numeric(6) NOT NULL REFERENCES korva_mat.almoxarifado,
    id_endereco_almoxarifado numeric(10) REFERENCES korva_mat.endereco_almoxarifado,
    id_linha_producao        numeric(10) REFERENCES korva_pcp.linha_producao,
    id_tabela_pcp            numeric(10) REFERENCES korva_pcp.tabela_pcp,
    id_item_tabela_pcp       numeric(10) REFERENCES korva_pcp.item_tabela_pcp,
    id_parametro_lote        numeric(10) REFERENCES korva_pcp.parametro_lote,
    id_item_recepcao_produto numeric(12) REFERENCES korva_ven.item_recepcao_produto ON DELETE CASCADE,
    id_rastreio_origem       numeric(12),
    id_item_pedido_lote      numeric(12),
    id_pallet                numeric(12) REFERENCES korva_pcp.pallet,
    id_gancheira             numeric(12) REFERENCES korva_pcp.gancheira,
    id_idioma                numeric(6),
    nome_terminal            varchar(60),
    liberado                 smallint NOT NULL DEFAULT 1,
    bloqueado                smallint NOT NULL DEFAULT 0,
    segunda_via              smallint NOT NULL DEFAULT 0,
    cancelado                smallint NOT NULL DEFAULT 0,
    data_cancelamento        date,
    usuario_cancelamento     varchar(30),
    expedido                 smallint NOT NULL DEFAULT 0,
    usuario_criacao          varchar(30) DEFAULT session_user,
    data_criacao             timestamp NOT NULL DEFAULT localtimestamp
);
CREATE INDEX lote_entrada_numero_caixa ON korva_pcp.lote_entrada (numero_caixa);
CREATE INDEX lote_entrada_pallet ON korva_pcp.lote_entrada (id_pallet) WHERE id_pallet IS NOT NULL;
CREATE INDEX lote_entrada_gancheira ON korva_pcp.lote_entrada (id_gancheira) WHERE id_gancheira IS NOT NULL;
CREATE INDEX lote_entrada_tabela ON korva_pcp.lote_entrada (id_tabela_pcp, sequencial_produto);
CREATE INDEX lote_entrada_item_recepcao ON korva_pcp.lote_entrada (id_item_recepcao_produto);

-- Quartering of a carcass piece (side BANDA 1/2, piece type TIPO_PECA 1 hindquarter,
-- 2 shoulder, 3 forequarter) and the box it produced. Reversed when DATA_ESTORNO is set.
CREATE TABLE korva_pcp.quarteio (
    id_quarteio              numeric(12) PRIMARY KEY,
    id_registro_abate        numeric(13) REFERENCES korva_pec.registro_abate,
    id_carcaca_pesagem       numeric(12),
    banda                    smallint,
    tipo_peca                smallint,
    sequencial_produto       numeric(10) REFERENCES korva_ven.produto,
    id_lote_entrada          numeric(12),
    codigo_almoxarifado      numeric(6) REFERENCES korva_mat.almoxarifado,
    id_endereco_almoxarifado numeric(10) REFERENCES korva_mat.endereco_almoxarifado,
    data_movimentacao        timestamp NOT NULL DEFAULT localtimestamp,
    peso                     numeric(12,3),
    tara                     numeric(12,3),
    usuario_criacao          varchar(30),
    id_linha_producao        numeric(10) REFERENCES korva_pcp.linha_producao,
    forma_pesagem            varchar(1),
    origem                   varchar(1),
    nome_terminal            varchar(60),
    id_tabela_pcp            numeric(10) REFERENCES korva_pcp.tabela_pcp,
    data_estorno             timestamp,
    usuario_estorno          varchar(30)
);
CREATE INDEX quarteio_lote_entrada ON korva_pcp.quarteio (id_lote_entrada);
CREATE INDEX quarteio_registro ON korva_pcp.quarteio (id_registro_abate, banda, tipo_peca);

-- Stock account: one movement per row; OPERACAO 'E' entry, 'S' exit.
CREATE TABLE korva_ven.conta_corrente_produto (
    sequencial_conta_corrente numeric(14) PRIMARY KEY,
    data_movimento            timestamp NOT NULL,
    especie                   varchar(3),
    id_lote_entrada           numeric(12),
    quantidade                numeric(14,3) NOT NULL,
    sequencial_produto        numeric(10) NOT NULL REFERENCES korva_ven.produto,
    tipo_movimento            numeric(6),
    historico                 varchar(200),
    valor_unitario            numeric(14,4) NOT NULL DEFAULT 0,
    valor_total               numeric(14,2) NOT NULL DEFAULT 0,
    valor_custo               numeric(14,2) NOT NULL DEFAULT 0,
    codigo_empresa            numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    id_parametro_lote         numeric(10),
    quantidade2               numeric(14,3),
    id_linha_producao         numeric(10),
    codigo_almoxarifado       numeric(6),
    id_documento              numeric(12),
    sequencial_documento      numeric(12),
    operacao                  varchar(1) NOT NULL CHECK (operacao IN ('E', 'S')),
    observacao                varchar(200),
    id_pesagem_desossa        numeric(12),
    usuario                   varchar(30) DEFAULT session_user
);
CREATE INDEX conta_corrente_produto_lote ON korva_ven.conta_corrente_produto (id_lote_entrada);
CREATE INDEX conta_corrente_produto_pesagem ON korva_ven.conta_corrente_produto (id_pesagem_desossa);

ALTER TABLE korva_pec.pesagem_desossa
    ADD COLUMN sq_conta_corrente_entrada numeric(14),
    ADD COLUMN sq_conta_corrente_saida   numeric(14);
ALTER TABLE korva_pcp.ordem_producao ADD COLUMN sif varchar(10);

-- Weighings of automatic exits linked to the boxes they produced.
CREATE TABLE korva_pec.pesagem_desossa_saida_auto (
    id_pesagem_desossa_saida_auto numeric(12) PRIMARY KEY,
    id_pesagem_desossa            numeric(12) NOT NULL,
    id_lote_entrada               numeric(12) NOT NULL
);
CREATE INDEX pesagem_desossa_saida_auto_lote ON korva_pec.pesagem_desossa_saida_auto (id_lote_entrada);

-- Raw material returned from the line: the box read and the new box of the returned weight.
CREATE TABLE korva_pec.entrada_desossa_retorno (
    id_entrada_desossa_retorno numeric(12) PRIMARY KEY,
    id_ordem_producao          numeric(10) NOT NULL REFERENCES korva_pcp.ordem_producao,
    id_lote_entrada_lido       numeric(12) NOT NULL,
    id_lote_entrada_retorno    numeric(12) NOT NULL,
    id_item_recepcao_produto   numeric(12),
    peso_retorno               numeric(12,3) NOT NULL CHECK (peso_retorno > 0),
    qtde_pecas_retorno         numeric(12,3),
    usuario                    varchar(30) DEFAULT session_user,
    data                       timestamp NOT NULL DEFAULT localtimestamp
);
CREATE INDEX entrada_desossa_retorno_ordem ON korva_pec.entrada_desossa_retorno (id_ordem_producao);
CREATE INDEX entrada_desossa_retorno_lido ON korva_pec.entrada_desossa_retorno (id_lote_entrada_lido);

-- Barcode layouts: one per barcode length (CAMPO_CHAVE) and the position of each field in it.
CREATE TABLE korva_pcp.parametro_codigo_barras (
    id_parametro_codigo_barras numeric(10) PRIMARY KEY,
    descricao                  varchar(60) NOT NULL,
    campo_chave                smallint NOT NULL UNIQUE
);

CREATE TABLE korva_pcp.item_parametro_codigo_barras (
    id_item_parametro_codigo_barras numeric(10) PRIMARY KEY,
    id_parametro_codigo_barras      numeric(10) NOT NULL
                                    REFERENCES korva_pcp.parametro_codigo_barras ON DELETE CASCADE,
    coluna_relacionada              varchar(30) NOT NULL,
    posicao                         smallint NOT NULL CHECK (posicao >= 1),
    qtd_digitos                     smallint NOT NULL CHECK (qtd_digitos >= 1),
    CONSTRAINT item_parametro_codigo_barras_uk UNIQUE (id_parametro_codigo_barras, coluna_relacionada)
);

-- Box numbering of a company: number format and whether the line id ("factory code") follows.
CREATE TABLE korva_pcp.parametro_numero_etiqueta (
    codigo_empresa       numeric(6) PRIMARY KEY REFERENCES korva_fis.empresa,
    formato_numero_caixa varchar(20),
    imprime_empresa      smallint NOT NULL DEFAULT 0,
    sif                  varchar(10)
);

-- Technical sheets of products and the substitutes of their items.
CREATE TABLE korva_pcp.ficha_tecnica (
    id_ficha_tecnica   numeric(10) PRIMARY KEY,
    sequencial_produto numeric(10) NOT NULL REFERENCES korva_ven.produto
);

CREATE TABLE korva_pcp.ficha_tecnica_item (
    id_ficha_tecnica_item numeric(10) PRIMARY KEY,
    id_ficha_tecnica      numeric(10) NOT NULL REFERENCES korva_pcp.ficha_tecnica ON DELETE CASCADE,
    codigo_material       numeric(10) NOT NULL REFERENCES korva_mat.material,
    alteracao_producao    smallint NOT NULL DEFAULT 0
);

CREATE TABLE korva_pcp.ficha_tecnica_item_sub (
    id_ficha_tecnica_item numeric(10) NOT NULL REFERENCES korva_pcp.ficha_tecnica_item ON DELETE CASCADE,
    codigo_material       numeric(10) NOT NULL REFERENCES korva_mat.material,
    PRIMARY KEY (id_ficha_tecnica_item, codigo_material)
);

-- Blocking of boxes by production control; the view gives the operator's messages.
CREATE TABLE korva_pcp.historico_bloqueio_lote_entrada (
    id_historico_bloqueio bigserial PRIMARY KEY,
    id_lote_entrada       numeric(12) NOT NULL,
    data_bloqueio         timestamp NOT NULL DEFAULT localtimestamp,
    usuario_bloqueio      varchar(30) NOT NULL DEFAULT session_user,
    motivo                varchar(200) NOT NULL,
    data_desbloqueio      timestamp,
    usuario_desbloqueio   varchar(30)
);
CREATE INDEX historico_bloqueio_lote_entrada_lote ON korva_pcp.historico_bloqueio_lote_entrada (id_lote_entrada);

-- Newest block first.
CREATE VIEW korva_pcp.v_hist_bloqueio_lote_entrada AS
    SELECT h.id_historico_bloqueio,
           h.id_lote_entrada,
           h.data_bloqueio,
           h.usuario_bloqueio,
           h.motivo,
           h.data_desbloqueio,
           h.usuario_desbloqueio,
           ('Operação não permitida! Esse produto foi bloqueado em '
               || to_char(h.data_bloqueio, 'DD/MM/YYYY HH24:MI') || ' por ' || h.usuario_bloqueio
               || '. Motivo: ' || h.motivo || '. Verifique!')::varchar(4000) AS mensagem_erro,
           ('Operação não permitida! Esse produto foi bloqueado em '
               || to_char(h.data_bloqueio, 'DD/MM/YYYY HH24:MI') || ' por ' || h.usuario_bloqueio
               || ' dentro deste Pallet. Motivo: ' || h.motivo || '. Verifique!')::varchar(4000) AS mensagem_erro_pallet
      FROM korva_pcp.historico_bloqueio_lote_entrada h
     ORDER BY h.data_bloqueio DESC, h.id_historico_bloqueio DESC;

-- Second copies of box labels and their reasons.
CREATE TABLE korva_pcp.motivo_segunda_via (
    id_motivo_segunda_via numeric(6) PRIMARY KEY,
    descricao             varchar(100) NOT NULL
);

CREATE TABLE korva_pcp.segunda_via (
    id_segunda_via        bigserial PRIMARY KEY,
    id_lote_entrada       numeric(12) NOT NULL,
    id_motivo_segunda_via numeric(6) REFERENCES korva_pcp.motivo_segunda_via,
    estacao               varchar(60),
    usuario               varchar(30) NOT NULL DEFAULT session_user,
    data                  timestamp NOT NULL DEFAULT localtimestamp
);
