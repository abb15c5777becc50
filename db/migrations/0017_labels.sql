-- Label layouts: a layout's data statement and either its records and fields (older kind) or a
-- ZPL template per printer resolution (NOVO_LAYOUT = 1); graphics packages stored in printers.

ALTER TABLE korva_ven.layout_exp
    ADD COLUMN sql                    text,
    ADD COLUMN novo_layout            smallint NOT NULL DEFAULT 0,
    ADD COLUMN layout_etiqueta        text,
    ADD COLUMN layout_etiqueta_300dpi text,
    ADD COLUMN layout_etiqueta_600dpi text,
    ADD COLUMN prefixo                varchar(20),
    ADD COLUMN extensao               varchar(10),
    ADD COLUMN tipo                   varchar(1),
    ADD COLUMN id_idioma              numeric(6);

CREATE TABLE korva_ven.layout_exp_registro (
    id_layout_exp_registro numeric(10) PRIMARY KEY,
    id_layout_exp          numeric(10) NOT NULL REFERENCES korva_ven.layout_exp ON DELETE CASCADE,
    ordem                  smallint NOT NULL,
    fixo                   smallint NOT NULL DEFAULT 0
);
CREATE INDEX layout_exp_registro_layout ON korva_ven.layout_exp_registro (id_layout_exp, ordem);

-- TIPO 'V': CONTEUDO names a column of the layout's statement; otherwise CONTEUDO is fixed text.
CREATE TABLE korva_ven.layout_exp_campo (
    id_layout_exp_campo    numeric(10) PRIMARY KEY,
    id_layout_exp_registro numeric(10) NOT NULL REFERENCES korva_ven.layout_exp_registro ON DELETE CASCADE,
    ordem                  smallint NOT NULL,
    nome                   varchar(60),
    tipo                   varchar(1) NOT NULL DEFAULT 'F',
    conteudo               varchar(4000),
    formato                varchar(60),
    tamanho                smallint,
    elimina_espaco_vazio   smallint NOT NULL DEFAULT 0
);
CREATE INDEX layout_exp_campo_registro ON korva_ven.layout_exp_campo (id_layout_exp_registro, ordem);

CREATE TABLE korva_pcp.pacote_grf (
    id_pacote_grf numeric(10) PRIMARY KEY,
    descricao     varchar(100) NOT NULL
);

CREATE TABLE korva_pcp.arquivos_grf (
    id_arquivos_grf numeric(10) PRIMARY KEY,
    id_pacote_grf   numeric(10) NOT NULL REFERENCES korva_pcp.pacote_grf ON DELETE CASCADE,
    nome_arquivo    varchar(100) NOT NULL,
    arquivo         text NOT NULL
);

CREATE TABLE korva_ven.layout_exp_grf (
    id_layout_exp numeric(10) NOT NULL REFERENCES korva_ven.layout_exp ON DELETE CASCADE,
    id_pacote_grf numeric(10) NOT NULL REFERENCES korva_pcp.pacote_grf,
    PRIMARY KEY (id_layout_exp, id_pacote_grf)
);

-- Log of graphics files sent to printers.
CREATE TABLE korva_pcp.arquivos_grf_impressao (
    id_arquivos_grf_impressao numeric(12) PRIMARY KEY,
    id_arquivos_grf           numeric(10) NOT NULL REFERENCES korva_pcp.arquivos_grf,
    descricao_pacote          varchar(100),
    nome_arquivo              varchar(100),
    data_impressao            timestamp NOT NULL DEFAULT localtimestamp,
    usuario_impressao         varchar(30) NOT NULL DEFAULT session_user,
    estacao_trabalho          varchar(60),
    porta_impressao           varchar(200)
);

-- Unprefixed names used by the label statements.
CREATE VIEW public.layout_exp_registro AS SELECT * FROM korva_ven.layout_exp_registro;
CREATE VIEW public.layout_exp_campo AS SELECT * FROM korva_ven.layout_exp_campo;
CREATE VIEW public.pacote_grf AS SELECT * FROM korva_pcp.pacote_grf;
CREATE VIEW public.arquivos_grf AS SELECT * FROM korva_pcp.arquivos_grf;
CREATE VIEW public.arquivos_grf_impressao AS SELECT * FROM korva_pcp.arquivos_grf_impressao;
CREATE VIEW public.motivo_segunda_via AS SELECT * FROM korva_pcp.motivo_segunda_via;
CREATE VIEW public.lote_entrada AS SELECT * FROM korva_pcp.lote_entrada;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.layout_exp_registro, public.layout_exp_campo,
    public.pacote_grf, public.arquivos_grf, public.arquivos_grf_impressao, public.motivo_segunda_via,
    public.lote_entrada TO korva_user;
