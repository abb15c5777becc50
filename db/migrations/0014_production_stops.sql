-- Production stops of a workstation: categories, their reasons, and one row per stop
-- (open while DATA_HORA_FINAL is null).

CREATE TABLE korva_pcp.categoria_parada (
    id_categoria_parada numeric(10) PRIMARY KEY,
    descricao           varchar(100) NOT NULL
);

CREATE TABLE korva_pcp.categoria_parada_motivo (
    id_categoria_parada_motivo numeric(10) PRIMARY KEY,
    id_categoria_parada        numeric(10) NOT NULL REFERENCES korva_pcp.categoria_parada ON DELETE CASCADE,
    descricao                  varchar(100) NOT NULL
);
CREATE INDEX categoria_parada_motivo_categoria ON korva_pcp.categoria_parada_motivo (id_categoria_parada);

CREATE TABLE korva_pcp.controle_parada_producao (
    id_controle_parada_producao numeric(12) PRIMARY KEY,
    id_linha_producao           numeric(10) REFERENCES korva_pcp.linha_producao,
    id_tabela_pcp               numeric(10) REFERENCES korva_pcp.tabela_pcp,
    estacao_trabalho            varchar(60) NOT NULL,
    data_hora_inicio            timestamp NOT NULL,
    data_hora_final             timestamp,
    operador                    varchar(30),
    origem_parada               smallint NOT NULL DEFAULT 0 CHECK (origem_parada IN (0, 1)),
    id_categoria_parada_motivo  numeric(10) REFERENCES korva_pcp.categoria_parada_motivo,
    CHECK (data_hora_final IS NULL OR id_categoria_parada_motivo IS NOT NULL)
);
-- A workstation has at most one open stop.
CREATE UNIQUE INDEX controle_parada_producao_aberta
    ON korva_pcp.controle_parada_producao (estacao_trabalho) WHERE data_hora_final IS NULL;
