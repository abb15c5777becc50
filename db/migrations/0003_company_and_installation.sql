CREATE TABLE korva_fis.empresa (
    codigo_empresa numeric(6) PRIMARY KEY,
    razao_social   varchar(120) NOT NULL,
    nome_fantasia  varchar(60),
    cnpj           varchar(18),
    logotipo       bytea
);

-- The installation row: one row of installation-wide settings.
CREATE TABLE korva.config_korva (
    id                      smallint PRIMARY KEY DEFAULT 1 CHECK (id = 1),
    nome_instalacao         varchar(60),
    versao_controle_estoque smallint NOT NULL DEFAULT 1 CHECK (versao_controle_estoque IN (1, 2)),
    utiliza_rendimento      smallint DEFAULT 0,
    imprimir_etq_quarteio   smallint,
    arquivo_balanca_desossa varchar(260),
    gerar_estoque_abate     varchar(1)
);

-- Users that may not insert, update or delete through the module's screens.
CREATE TABLE korva.restricao_usuario (
    usuario   varchar(30) PRIMARY KEY,
    no_insert smallint,
    no_update smallint,
    no_delete smallint
);

CREATE TABLE korva_ven.layout_exp (
    id_layout_exp    numeric(10) PRIMARY KEY,
    descricao        varchar(100) NOT NULL,
    ativo            smallint NOT NULL DEFAULT 1,
    data_utilizacao  timestamp
);

-- The dictionary list of database users.
CREATE VIEW public.all_users AS
    SELECT rolname::varchar(128) AS username,
           oid::bigint::numeric   AS user_id,
           NULL::timestamp        AS created
      FROM pg_roles
     WHERE rolcanlogin;
