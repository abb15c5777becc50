-- Accounting inconsistencies found by the online posting, and the companies each user may see.

CREATE TABLE korva_fis.inconsistencia_contabilizacao (
    id_inconsistencia bigserial PRIMARY KEY,
    codigo_empresa    numeric(6) REFERENCES korva_fis.empresa,
    data              date NOT NULL DEFAULT current_date,
    chave             numeric(14),
    especie           varchar(10),
    documento         varchar(30),
    descricao_erro    varchar(4000) NOT NULL,
    sessao            text NOT NULL DEFAULT korva.sessao_atual()
);

-- Postings the online accounting could not make; the run copies the session's into the table above.
CREATE TABLE korva_fis.contabilizacao_pendente (
    id_contabilizacao_pendente bigserial PRIMARY KEY,
    codigo_empresa             numeric(6) REFERENCES korva_fis.empresa,
    data                       date NOT NULL DEFAULT current_date,
    chave                      numeric(14),
    especie                    varchar(10),
    documento                  varchar(30),
    descricao_erro             varchar(4000) NOT NULL,
    resolvida                  smallint NOT NULL DEFAULT 0
);

CREATE TABLE korva.permissao_empresa_usuario (
    usuario        varchar(30) NOT NULL,
    codigo_empresa numeric(6) NOT NULL REFERENCES korva_fis.empresa ON DELETE CASCADE,
    PRIMARY KEY (usuario, codigo_empresa)
);
