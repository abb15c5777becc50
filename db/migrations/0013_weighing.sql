-- Deboning weighings and their log. A weighing keeps its references as plain numbers where the
-- referenced row may be consumed or reversed later (lot entries, slaughter records).

CREATE TABLE korva_pec.pesagem_desossa (
    id_pesagem_desossa       numeric(12) PRIMARY KEY,
    id_ordem_producao        numeric(10) NOT NULL REFERENCES korva_pcp.ordem_producao,
    numero                   integer NOT NULL,
    peso                     numeric(12,3) NOT NULL,
    sequencial_produto       numeric(10) REFERENCES korva_ven.produto,
    id_qualidade_carcaca     numeric(6) REFERENCES korva_pec.qualidade_carcaca,
    id_tipificacao_gado      numeric(6) REFERENCES korva_pec.tipificacao_gado,
    id_especie_gado          numeric(6) REFERENCES korva_pec.especie_gado,
    usuario                  varchar(30),
    id_parametro_lote        numeric(10) REFERENCES korva_pcp.parametro_lote,
    data_movimento           timestamp NOT NULL DEFAULT localtimestamp,
    id_local_producao        numeric(10),
    forma_entrada            varchar(1) NOT NULL DEFAULT 'B' CHECK (forma_entrada IN ('B', 'M', 'L', 'A')),
    id_lote_entrada          numeric(12),
    id_endereco_almoxarifado numeric(10),
    id_registro_abate        numeric(12),
    etiqueta_rastreabilidade varchar(100),
    banda                    smallint,
    tara_gancheira           numeric(12,3) NOT NULL DEFAULT 0,
    tara_carretilha          numeric(12,3) NOT NULL DEFAULT 0,
    tara_gancheira_produto   numeric(12,3) NOT NULL DEFAULT 0,
    tara_carretilha_produto  numeric(12,3) NOT NULL DEFAULT 0,
    tara_balancim            numeric(12,3),
    nome_terminal            varchar(60),
    id_recipiente_industrial numeric(10) REFERENCES korva_pcp.recipiente_industrial,
    peso_recipiente          numeric(12,3),
    qtde_vara                integer,
    tara_total_vara          numeric(12,3)
);
CREATE INDEX pesagem_desossa_ordem ON korva_pec.pesagem_desossa (id_ordem_producao, numero);
CREATE INDEX pesagem_desossa_lote_entrada ON korva_pec.pesagem_desossa (id_lote_entrada);
CREATE INDEX pesagem_desossa_registro_abate ON korva_pec.pesagem_desossa (id_registro_abate, banda);
CREATE INDEX pesagem_desossa_terminal ON korva_pec.pesagem_desossa (nome_terminal, data_movimento);

-- Refused weighings and order closings. ID_PESAGEM_DESOSSA is 0 for an order closing.
CREATE TABLE korva_pec.pesagem_desossa_log (
    id_pesagem_desossa_log numeric(12) PRIMARY KEY,
    id_pesagem_desossa     numeric(12) NOT NULL DEFAULT 0,
    data                   timestamp NOT NULL DEFAULT localtimestamp,
    username               varchar(30) NOT NULL,
    descricao              varchar(4000),
    liberacao              smallint NOT NULL DEFAULT 0,
    id_ordem_producao      numeric(10) REFERENCES korva_pcp.ordem_producao
);
CREATE INDEX pesagem_desossa_log_ordem ON korva_pec.pesagem_desossa_log (id_ordem_producao);
