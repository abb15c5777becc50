-- Slaughter side: slaughter lots and records (one per carcass), destination markets and their
-- requirements, anomalies, cold-room readings.

CREATE TABLE korva_pec.lote_abate (
    id_lote_abate  numeric(12) PRIMARY KEY,
    codigo_empresa numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    numero_lote    numeric(10) NOT NULL,
    sequencia      integer NOT NULL DEFAULT 1,
    data_abate     date NOT NULL
);

-- Destination markets; a market is also the origin kind of a carcass (ID_DESTINO_PROCEDENCIA).
CREATE TABLE korva_pec.destino_abate (
    id_destino_abate       numeric(10) PRIMARY KEY,
    sigla                  varchar(10) NOT NULL,
    descricao              varchar(60) NOT NULL,
    mercado_interno        smallint NOT NULL DEFAULT 0,
    tipo_destino           varchar(1) NOT NULL DEFAULT 'E' CHECK (tipo_destino IN ('D', 'E')),
    data_abate             smallint NOT NULL DEFAULT 0,
    ph                     smallint NOT NULL DEFAULT 0,
    minimo_ph              numeric(4,2),
    maximo_ph              numeric(4,2),
    minimo_ph_maturado     numeric(4,2),
    maximo_ph_maturado     numeric(4,2),
    tempo_maturacao        smallint NOT NULL DEFAULT 0,
    quantidade_tempo       integer,
    classificado_abate     smallint NOT NULL DEFAULT 0,
    exige_classificacao_chile smallint NOT NULL DEFAULT 0,
    classificacoes_permitidas varchar(60),
    imprime_etiqueta       smallint NOT NULL DEFAULT 0,
    layout_etiqueta        numeric(10) REFERENCES korva_ven.layout_exp,
    exigencia_cronologia   smallint NOT NULL DEFAULT 0,
    mes_minimo_cronologia  integer,
    mes_maximo_cronologia  integer,
    modelo_rastreabilidade varchar(1) CHECK (modelo_rastreabilidade IN ('S', 'B', 'N'))
);

-- Which carcass origins a market accepts.
CREATE TABLE korva_pec.destino_abate_procedencia (
    id_destino_procedencia    numeric(10) NOT NULL REFERENCES korva_pec.destino_abate,
    id_destino_abate          numeric(10) NOT NULL REFERENCES korva_pec.destino_abate,
    permitir                  smallint NOT NULL DEFAULT 1,
    exige_classificacao_chile smallint NOT NULL DEFAULT 0,
    PRIMARY KEY (id_destino_procedencia, id_destino_abate)
);

-- Anomaly reasons found at slaughter and the markets they disqualify a carcass for.
CREATE TABLE korva_pec.motivo_anomalia (
    id_motivo_anomalia numeric(10) PRIMARY KEY,
    descricao          varchar(100) NOT NULL
);

CREATE TABLE korva_pec.destino_abate_motivo (
    id_destino_abate   numeric(10) NOT NULL REFERENCES korva_pec.destino_abate ON DELETE CASCADE,
    id_motivo_anomalia numeric(10) NOT NULL REFERENCES korva_pec.motivo_anomalia,
    desclassifica      smallint NOT NULL DEFAULT 1,
    PRIMARY KEY (id_destino_abate, id_motivo_anomalia)
);

CREATE TABLE korva_pec.registro_abate (
    id_registro_abate        numeric(13) PRIMARY KEY,
    id_lote_abate            numeric(12) REFERENCES korva_pec.lote_abate,
    sequencia_abate          integer,
    id_carcaca_pesagem       numeric(12),
    data_abate               date NOT NULL,
    id_especie               numeric(6) REFERENCES korva_pec.especie_gado,
    id_tipificacao           numeric(6) REFERENCES korva_pec.tipificacao_gado,
    id_qualidade             numeric(6) REFERENCES korva_pec.qualidade_carcaca,
    id_idade                 numeric(6) REFERENCES korva_pec.idade,
    id_endereco_almoxarifado numeric(10) REFERENCES korva_mat.endereco_almoxarifado,
    id_destino_procedencia   numeric(10) REFERENCES korva_pec.destino_abate,
    procedencia_final        numeric(10) REFERENCES korva_pec.destino_abate,
    procedencia_final_b      numeric(10) REFERENCES korva_pec.destino_abate,
    resultado_classificacao  varchar(6),
    classificacao_chile_a    varchar(6),
    classificacao_chile_b    varchar(6)
);
CREATE INDEX registro_abate_lote ON korva_pec.registro_abate (id_lote_abate);
CREATE INDEX registro_abate_carcaca ON korva_pec.registro_abate (id_carcaca_pesagem);

-- Anomalies found on a carcass: BANDA 'AB' whole carcass, 'A' or 'B' one side.
CREATE TABLE korva_pec.historico_anomalia (
    id_historico_anomalia bigserial PRIMARY KEY,
    id_registro_abate     numeric(13) NOT NULL REFERENCES korva_pec.registro_abate ON DELETE CASCADE,
    id_motivo_anomalia    numeric(10) NOT NULL REFERENCES korva_pec.motivo_anomalia,
    banda                 varchar(2) NOT NULL DEFAULT 'AB' CHECK (banda IN ('AB', 'A', 'B')),
    data                  timestamp NOT NULL DEFAULT localtimestamp
);
CREATE INDEX historico_anomalia_registro ON korva_pec.historico_anomalia (id_registro_abate);

-- Cold-room cycles (closing to opening) and the carcasses read in each, with their pH.
CREATE TABLE korva_pec.historico_abertura_camara (
    id_historico_abertura_camara numeric(12) PRIMARY KEY,
    id_camara                    numeric(10) NOT NULL REFERENCES korva_mat.camara,
    data_fechamento              timestamp NOT NULL,
    data_abertura                timestamp,
    resultado_classificacao      varchar(6),
    maturacao                    smallint NOT NULL DEFAULT 0
);

CREATE TABLE korva_pec.historico_abertura_camara_item (
    id_historico_abertura_camara numeric(12) NOT NULL
                                 REFERENCES korva_pec.historico_abertura_camara ON DELETE CASCADE,
    id_registro_abate            numeric(13) NOT NULL REFERENCES korva_pec.registro_abate,
    banda                        smallint,
    valor_ph                     numeric(4,2),
    PRIMARY KEY (id_historico_abertura_camara, id_registro_abate)
);
CREATE INDEX historico_abertura_camara_item_registro
    ON korva_pec.historico_abertura_camara_item (id_registro_abate);

-- Sales orders (only what the production side reads: the destination market).
CREATE TABLE korva_ven.ordem_venda (
    id_ordem_venda   numeric(10) PRIMARY KEY,
    codigo_empresa   numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    id_destino_abate numeric(10) REFERENCES korva_pec.destino_abate,
    data_abate       date
);

ALTER TABLE korva_pcp.item_tabela_pcp
    ADD CONSTRAINT item_tabela_pcp_ordem_venda_fk FOREIGN KEY (id_ordem_venda) REFERENCES korva_ven.ordem_venda;

-- Markets (as carcass origins) an order line accepts, and slaughter lots it takes.
CREATE TABLE korva_pcp.ordem_producao_procedencia (
    id_ordem_producao numeric(10) NOT NULL REFERENCES korva_pcp.ordem_producao ON DELETE CASCADE,
    id_destino_abate  numeric(10) NOT NULL REFERENCES korva_pec.destino_abate,
    PRIMARY KEY (id_ordem_producao, id_destino_abate)
);

CREATE TABLE korva_pcp.ordem_producao_lote (
    id_ordem_producao numeric(10) NOT NULL REFERENCES korva_pcp.ordem_producao ON DELETE CASCADE,
    id_lote_abate     numeric(12) NOT NULL REFERENCES korva_pec.lote_abate,
    PRIMARY KEY (id_ordem_producao, id_lote_abate)
);
CREATE INDEX ordem_producao_lote_lote ON korva_pcp.ordem_producao_lote (id_lote_abate);
