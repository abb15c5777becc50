-- Production planning: company parameters, production lines and their users, processes,
-- lots and families of raw material, production tables (the "OP") and their order lines.

CREATE TABLE korva_pcp.parametros (
    codigo_empresa                 numeric(6) PRIMARY KEY REFERENCES korva_fis.empresa,
    controla_producao_terminal     smallint NOT NULL DEFAULT 0,
    reclas_produtos_entr_desossa   smallint NOT NULL DEFAULT 0,
    localiza_materia_prima_desossa smallint NOT NULL DEFAULT 0,
    utiliza_controle_paradas       smallint NOT NULL DEFAULT 0,
    tempo_ocioso_ctrl_paradas      integer,
    producao_por_local             smallint NOT NULL DEFAULT 0,
    utiliza_controle_producao      smallint,
    exige_produto_materia_prima_op smallint NOT NULL DEFAULT 0,
    hora_inicio_dia                varchar(5),
    limite_peso_minimo             numeric(6,2),
    limite_peso_maximo             numeric(6,2),
    pecas_maxima_gancheira         smallint NOT NULL DEFAULT 12,
    tipo_mov_quarteio_entrada      numeric(6) REFERENCES korva_mat.tipo_movimentacao,
    especie_relacionada_quarteio   varchar(3),
    utiliza_quebra_frio_desossa    smallint NOT NULL DEFAULT 0,
    data_abate_mercado_destino     smallint NOT NULL DEFAULT 0,
    tara_fixa_desossa              smallint NOT NULL DEFAULT 0,
    tara_carretilha                numeric(12,3),
    tara_gancheira                 numeric(12,3)
);

CREATE TABLE korva_pcp.linha_producao (
    id_linha_producao              numeric(10) PRIMARY KEY,
    codigo_empresa                 numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    descricao                      varchar(60) NOT NULL,
    ativa                          smallint NOT NULL DEFAULT 1,
    tipo_processo                  varchar(1) NOT NULL CHECK (tipo_processo IN ('D', 'T', 'I', 'M', 'A', 'E')),
    codigo_almoxarifado_producao   numeric(6) REFERENCES korva_mat.almoxarifado,
    id_endereco_almoxarifado       numeric(10) REFERENCES korva_mat.endereco_almoxarifado,
    forma_entrada_padrao           varchar(1),
    codigo_fabrica                 varchar(10),
    utiliza_retorno_materia_prima  smallint NOT NULL DEFAULT 0,
    tp_mov_entrada_retorno_des     numeric(6) REFERENCES korva_mat.tipo_movimentacao,
    especie_relacionada            varchar(3),
    possui_etapas_producao         smallint NOT NULL DEFAULT 0,
    localiza_op_said_prod_codbarra smallint NOT NULL DEFAULT 0,
    id_layout_etq_entrada_desossa  numeric(10) REFERENCES korva_ven.layout_exp,
    gera_materia_prima_produto     smallint NOT NULL DEFAULT 0,
    exibir_qntd_prog_ent_prod      smallint NOT NULL DEFAULT 1,
    permitir_subst_mp_ent_prod     smallint NOT NULL DEFAULT 0,
    bloqueia_materia_prima_vencida smallint NOT NULL DEFAULT 0,
    ativar_validacao_procedencia   smallint NOT NULL DEFAULT 0
);
CREATE INDEX linha_producao_empresa ON korva_pcp.linha_producao (codigo_empresa, tipo_processo);

CREATE TABLE korva_pcp.usuario_linha_producao (
    id_linha_producao numeric(10) NOT NULL REFERENCES korva_pcp.linha_producao ON DELETE CASCADE,
    usuario           varchar(30) NOT NULL,
    PRIMARY KEY (usuario, id_linha_producao)
);

CREATE TABLE korva_pcp.processo (
    id_processo        numeric(10) PRIMARY KEY,
    descricao_processo varchar(60) NOT NULL,
    pesagem_entrada    varchar(1) NOT NULL DEFAULT 'M',
    pesagem_saida      varchar(1) NOT NULL DEFAULT 'M',
    agrupa_producao    smallint NOT NULL DEFAULT 0,
    imprime_etiqueta   smallint NOT NULL DEFAULT 0
);

CREATE TABLE korva_pcp.linha_producao_processo (
    id_linha_producao numeric(10) NOT NULL REFERENCES korva_pcp.linha_producao ON DELETE CASCADE,
    id_processo       numeric(10) NOT NULL REFERENCES korva_pcp.processo,
    sequencia         smallint NOT NULL,
    PRIMARY KEY (id_linha_producao, id_processo)
);

CREATE TABLE korva_pcp.procedencia (
    id_procedencia numeric(10) PRIMARY KEY,
    descricao      varchar(60) NOT NULL
);

CREATE TABLE korva_pcp.local_producao (
    id_local_producao numeric(10) PRIMARY KEY,
    codigo_empresa    numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    descricao         varchar(60) NOT NULL
);

CREATE TABLE korva_pcp.local_producao_usuario (
    id_local_producao numeric(10) NOT NULL REFERENCES korva_pcp.local_producao ON DELETE CASCADE,
    codigo_empresa    numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    usuario           varchar(30) NOT NULL,
    PRIMARY KEY (codigo_empresa, usuario)
);

-- Families of raw material (yield control) and the materials and lots of each family.
CREATE TABLE korva_pcp.familia (
    id_familia                 numeric(10) PRIMARY KEY,
    descricao                  varchar(60) NOT NULL,
    referencia_rastreabilidade smallint
);

CREATE TABLE korva_pcp.familia_materia_prima (
    id_familia      numeric(10) NOT NULL REFERENCES korva_pcp.familia ON DELETE CASCADE,
    codigo_material numeric(10) NOT NULL REFERENCES korva_mat.material,
    PRIMARY KEY (id_familia, codigo_material)
);

CREATE TABLE korva_pcp.parametro_lote (
    id_parametro_lote numeric(10) PRIMARY KEY,
    codigo_empresa    numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    numero_lote       numeric(10) NOT NULL,
    descricao         varchar(60) NOT NULL,
    origem            varchar(1),
    operacao          varchar(1),
    CONSTRAINT parametro_lote_numero_uk UNIQUE (codigo_empresa, numero_lote)
);

CREATE TABLE korva_pcp.familia_lote (
    id_familia        numeric(10) NOT NULL REFERENCES korva_pcp.familia ON DELETE CASCADE,
    id_parametro_lote numeric(10) NOT NULL REFERENCES korva_pcp.parametro_lote ON DELETE CASCADE,
    PRIMARY KEY (id_familia, id_parametro_lote)
);

-- Users allowed to use a lot, and species a lot accepts.
CREATE TABLE korva_pcp.parametro_lote_usuario (
    id_parametro_lote numeric(10) NOT NULL REFERENCES korva_pcp.parametro_lote ON DELETE CASCADE,
    usuario           varchar(30) NOT NULL,
    PRIMARY KEY (id_parametro_lote, usuario)
);

CREATE TABLE korva_pcp.parametro_lote_especie (
    id_parametro_lote numeric(10) NOT NULL REFERENCES korva_pcp.parametro_lote ON DELETE CASCADE,
    id_especie_gado   numeric(6) NOT NULL REFERENCES korva_pec.especie_gado,
    PRIMARY KEY (id_parametro_lote, id_especie_gado)
);

CREATE VIEW public.parametro_lote_usuario AS SELECT * FROM korva_pcp.parametro_lote_usuario;
CREATE VIEW public.parametro_lote_especie AS SELECT * FROM korva_pcp.parametro_lote_especie;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.parametro_lote_usuario, public.parametro_lote_especie TO korva_user;

CREATE TABLE korva_pcp.recipiente_industrial (
    id_recipiente_industrial numeric(10) PRIMARY KEY,
    codigo                   numeric(6) NOT NULL UNIQUE,
    descricao                varchar(60) NOT NULL,
    peso                     numeric(12,3) NOT NULL DEFAULT 0
);

-- Production table: SITUACAO 'A' open, 'C' concluded. ORIGEM 'P' production, 'T' hook rail,
-- 'I' industrialised; OPERACAO 'R' reprocessing, 'C' composition, 'N' normal.
CREATE TABLE korva_pcp.tabela_pcp (
    id_tabela_pcp       numeric(10) PRIMARY KEY,
    codigo_empresa      numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    id_linha_producao   numeric(10) NOT NULL REFERENCES korva_pcp.linha_producao,
    descricao           varchar(100) NOT NULL,
    data_programacao    date NOT NULL,
    situacao            varchar(1) NOT NULL DEFAULT 'A' CHECK (situacao IN ('A', 'C')),
    origem              varchar(1) NOT NULL DEFAULT 'P',
    operacao            varchar(1) NOT NULL DEFAULT 'N',
    id_familia          numeric(10) REFERENCES korva_pcp.familia,
    lote_abate_etiqueta smallint NOT NULL DEFAULT 0,
    prioridade          smallint NOT NULL DEFAULT 0,
    data_encerramento   timestamp
);
CREATE INDEX tabela_pcp_linha_data ON korva_pcp.tabela_pcp (id_linha_producao, data_programacao);

CREATE TABLE korva_pcp.item_tabela_pcp (
    id_item_tabela_pcp numeric(10) PRIMARY KEY,
    id_tabela_pcp      numeric(10) NOT NULL REFERENCES korva_pcp.tabela_pcp ON DELETE CASCADE,
    sequencial_produto numeric(10) NOT NULL REFERENCES korva_ven.produto,
    quantidade         numeric(14,3),
    id_ordem_venda     numeric(10),
    id_idioma          numeric(6)
);
CREATE INDEX item_tabela_pcp_tabela ON korva_pcp.item_tabela_pcp (id_tabela_pcp);

-- Order line of a production table. SITUACAO: null programmed, 'P' in production, 'A' closed.
CREATE TABLE korva_pcp.ordem_producao (
    id_ordem_producao          numeric(10) PRIMARY KEY,
    id_tabela_pcp              numeric(10) NOT NULL REFERENCES korva_pcp.tabela_pcp,
    codigo_empresa             numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    sequencial_produto         numeric(10) REFERENCES korva_ven.produto,
    id_procedencia             numeric(10) REFERENCES korva_pcp.procedencia,
    id_processo                numeric(10) REFERENCES korva_pcp.processo,
    id_parametro_lote          numeric(10) REFERENCES korva_pcp.parametro_lote,
    data                       date NOT NULL,
    data_abate                 date,
    quantidade                 numeric(14,3),
    codigo_unidade_medida      varchar(6),
    situacao                   varchar(1) CHECK (situacao IN ('P', 'A')),
    placa                      varchar(10),
    numero_certificado         varchar(30),
    observacao_ordem_producao  varchar(2000),
    sobra                      smallint NOT NULL DEFAULT 0,
    ignora_leitura_etiqueta    smallint NOT NULL DEFAULT 0,
    ignora_pesagem_conferencia smallint NOT NULL DEFAULT 0,
    id_recepcao_produto        numeric(10),
    id_recepcao_item_rastreado numeric(10)
);
CREATE INDEX ordem_producao_tabela ON korva_pcp.ordem_producao (id_tabela_pcp, sequencial_produto);
CREATE INDEX ordem_producao_data ON korva_pcp.ordem_producao (data, sequencial_produto);

-- Order lines assigned to workstations (when production is controlled per terminal).
CREATE TABLE korva_pcp.ordem_producao_terminal (
    id_ordem_producao    numeric(10) NOT NULL REFERENCES korva_pcp.ordem_producao ON DELETE CASCADE,
    id_parametro_balanca numeric(10) NOT NULL REFERENCES korva_pcp.parametro_balanca ON DELETE CASCADE,
    PRIMARY KEY (id_ordem_producao, id_parametro_balanca)
);

-- Activity history of a production table: one row per period. SITUACAO 'A' active, 'E' in
-- execution after a pause, 'S' stopped, 'D' deactivated (entry finished).
CREATE TABLE korva_pcp.historico_horas_tabela_pcp (
    id_historico_horas_tabela_pcp bigserial PRIMARY KEY,
    id_tabela_pcp                 numeric(10) NOT NULL REFERENCES korva_pcp.tabela_pcp ON DELETE CASCADE,
    situacao                      varchar(1) NOT NULL CHECK (situacao IN ('A', 'E', 'S', 'D')),
    data_inicio                   timestamp NOT NULL DEFAULT localtimestamp,
    data_fim                      timestamp,
    motivo_parada                 varchar(200),
    usuario                       varchar(30) DEFAULT session_user
);
CREATE INDEX historico_horas_tabela_pcp_tabela ON korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, data_inicio);
