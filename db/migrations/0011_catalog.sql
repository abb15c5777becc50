-- Catalogues shared by the plant's modules: warehouses and addresses, materials and products,
-- cattle species and classifications, employees.

CREATE TABLE korva_mat.almoxarifado (
    codigo_almoxarifado numeric(6) PRIMARY KEY,
    codigo_empresa      numeric(6) NOT NULL REFERENCES korva_fis.empresa,
    nome                varchar(60) NOT NULL,
    devolucao           smallint NOT NULL DEFAULT 0
);

CREATE TABLE korva_mat.endereco_almoxarifado (
    id_endereco_almoxarifado numeric(10) PRIMARY KEY,
    codigo_almoxarifado      numeric(6) NOT NULL REFERENCES korva_mat.almoxarifado,
    descricao                varchar(60) NOT NULL,
    busca                    varchar(60)
);
CREATE INDEX endereco_almoxarifado_almox ON korva_mat.endereco_almoxarifado (codigo_almoxarifado);

CREATE TABLE korva_mat.camara (
    id_camara      numeric(10) PRIMARY KEY,
    codigo_empresa numeric(6) REFERENCES korva_fis.empresa,
    numero_camara  numeric(6) NOT NULL,
    descricao      varchar(60) NOT NULL
);

-- Stock movement types; ESPECIE is the kind of document the movement belongs to.
CREATE TABLE korva_mat.tipo_movimentacao (
    tipo_movimento numeric(6) PRIMARY KEY,
    descricao      varchar(60) NOT NULL,
    especie        varchar(3),
    entrada_saida  varchar(1) CHECK (entrada_saida IN ('E', 'S'))
);

CREATE TABLE korva_mat.material (
    codigo_material numeric(10) PRIMARY KEY,
    descricao       varchar(120) NOT NULL,
    id_layout_exp   numeric(10) REFERENCES korva_ven.layout_exp
);

-- Product lines of the sales catalogue (ORIGEM 'T' = hook rail).
CREATE TABLE korva_ven.linha (
    sequencial_linha numeric(10) PRIMARY KEY,
    descricao        varchar(60) NOT NULL,
    origem           varchar(1)
);

CREATE TABLE korva_ven.produto (
    sequencial_produto             numeric(10) PRIMARY KEY,
    codigo_produto                 numeric(10) NOT NULL UNIQUE,
    descricao                      varchar(120) NOT NULL,
    codigo_material                numeric(10) REFERENCES korva_mat.material,
    sequencial_linha               numeric(10) REFERENCES korva_ven.linha,
    codigo_unidade_medida          varchar(6) DEFAULT 'KG',
    forma_movimentacao             varchar(1),
    movimentacao_producao          varchar(1),
    tipo_classificacao             varchar(6),
    apuracao_quantidade_expedida   smallint NOT NULL DEFAULT 0,
    peso_bruto                     numeric(12,3),
    peso_liquido                   numeric(12,3),
    tara_carretilha                numeric(12,3),
    tara_gancheira                 numeric(12,3),
    tara_balancim                  numeric(12,3),
    tara_vara                      numeric(12,3),
    utiliza_recipiente_industrial  smallint NOT NULL DEFAULT 0,
    romaneio_composicao            smallint NOT NULL DEFAULT 0,
    dias_validade                  integer,
    imprimir_etiqueta_producao     smallint NOT NULL DEFAULT 0,
    ativo                          smallint NOT NULL DEFAULT 1
);
CREATE INDEX produto_material ON korva_ven.produto (codigo_material);

-- Packaging of a product: what one box and one piece weigh empty.
CREATE TABLE korva_ven.embalagem_produto (
    sequencial_produto    numeric(10) PRIMARY KEY REFERENCES korva_ven.produto ON DELETE CASCADE,
    embalagem_individual  numeric(12,3) NOT NULL DEFAULT 0,
    embalagem_coletiva    numeric(12,3) NOT NULL DEFAULT 0
);

-- Products made of another product (a third party's composite box).
CREATE TABLE korva_ven.composicao (
    sequencial_produto       numeric(10) NOT NULL REFERENCES korva_ven.produto,
    sequencial_produto_filho numeric(10) NOT NULL REFERENCES korva_ven.produto,
    quantidade               numeric(12,3) NOT NULL DEFAULT 1,
    PRIMARY KEY (sequencial_produto, sequencial_produto_filho)
);

CREATE TABLE korva_ven.parametros (
    codigo_empresa         numeric(6) PRIMARY KEY REFERENCES korva_fis.empresa,
    almoxarifado_devolucao numeric(6) REFERENCES korva_mat.almoxarifado
);

CREATE TABLE korva_pec.especie_gado (
    id_especie_gado numeric(6) PRIMARY KEY,
    descricao       varchar(60) NOT NULL
);

CREATE TABLE korva_pec.tipificacao_gado (
    id_tipificacao_gado numeric(6) PRIMARY KEY,
    descricao           varchar(60) NOT NULL,
    desconto            numeric(6,2),
    codigo              varchar(6)
);

CREATE TABLE korva_pec.qualidade_carcaca (
    id_qualidade_carcaca numeric(6) PRIMARY KEY,
    descricao            varchar(60) NOT NULL
);

CREATE TABLE korva_pec.idade (
    id_idade      numeric(6) PRIMARY KEY,
    descricao     varchar(60) NOT NULL,
    idade_minima  integer,
    idade_maxima  integer
);

CREATE TABLE korva_pec.parametros (
    codigo_empresa numeric(6) PRIMARY KEY REFERENCES korva_fis.empresa,
    habilitado_ue  smallint NOT NULL DEFAULT 0
);

-- Employees; USERNAME is the database user.
CREATE TABLE korva_rh.funcionario (
    id_funcionario                 numeric(10) PRIMARY KEY,
    nome                           varchar(120) NOT NULL,
    username                       varchar(30) UNIQUE,
    permite_pesagem_desossa_manual smallint NOT NULL DEFAULT 0,
    permitir_pesagem_desossa_aut   smallint NOT NULL DEFAULT 0,
    pesagem_desossa_manual         smallint NOT NULL DEFAULT 0,
    pesagem_desossa_leitor         smallint NOT NULL DEFAULT 0,
    permite_impressao_2_via        smallint NOT NULL DEFAULT 0
);
