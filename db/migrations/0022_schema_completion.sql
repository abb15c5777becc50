-- Columns the station's label checks, the return screen and the label generator read that the
-- first schema left out, and names aligned with the statements that read them.

-- Age classes are read in months (MESES_INICIO..MESES_FIM); warehouses by their DESCRICAO.
ALTER TABLE korva_pec.idade RENAME COLUMN idade_minima TO meses_inicio;
ALTER TABLE korva_pec.idade RENAME COLUMN idade_maxima TO meses_fim;
ALTER TABLE korva_pec.idade
    ADD CONSTRAINT idade_meses_ck CHECK (meses_inicio IS NULL OR meses_fim IS NULL OR meses_inicio <= meses_fim);
ALTER TABLE korva_mat.almoxarifado RENAME COLUMN nome TO descricao;

-- The inspection stamp (SIF) of the company, printed on its boxes.
ALTER TABLE korva_fis.empresa ADD COLUMN sif varchar(10);

-- The warehouse a material is kept in when its box has none.
ALTER TABLE korva_mat.material ADD COLUMN codigo_almoxarifado numeric(6) REFERENCES korva_mat.almoxarifado;

-- A box may carry the slaughter date of its raw material, the carcass origin (a market code) it was
-- received with, and the sex of the animal printed on its label.
ALTER TABLE korva_pcp.lote_entrada
    ADD COLUMN data_abate  date,
    ADD COLUMN procedencia numeric(10) REFERENCES korva_pec.destino_abate,
    ADD COLUMN sexo        varchar(1);

-- Slaughter record: which pieces' traceability labels were read (side A/B x piece type 1..3), the
-- slaughter day number and the ear tag used when the record has no day.
ALTER TABLE korva_pec.registro_abate
    ADD COLUMN a1     smallint NOT NULL DEFAULT 0 CHECK (a1 IN (0, 1)),
    ADD COLUMN a2     smallint NOT NULL DEFAULT 0 CHECK (a2 IN (0, 1)),
    ADD COLUMN a3     smallint NOT NULL DEFAULT 0 CHECK (a3 IN (0, 1)),
    ADD COLUMN b1     smallint NOT NULL DEFAULT 0 CHECK (b1 IN (0, 1)),
    ADD COLUMN b2     smallint NOT NULL DEFAULT 0 CHECK (b2 IN (0, 1)),
    ADD COLUMN b3     smallint NOT NULL DEFAULT 0 CHECK (b3 IN (0, 1)),
    ADD COLUMN dia    integer,
    ADD COLUMN brinco varchar(30);

-- The destination a slaughter lot was slaughtered for, and the one a traced receipt arrived with;
-- both stand in for the carcass origin when the record has no final origin.
ALTER TABLE korva_pec.lote_abate ADD COLUMN id_destino_abate numeric(10) REFERENCES korva_pec.destino_abate;
ALTER TABLE korva_pcp.recepcao_item_rastreado
    ADD COLUMN id_destino_abate numeric(10) REFERENCES korva_pec.destino_abate;

-- Lots of production leftover.
ALTER TABLE korva_pcp.parametro_lote
    ADD COLUMN sobra_producao smallint NOT NULL DEFAULT 0 CHECK (sobra_producao IN (0, 1));

-- Chile classifications a market accepts from a carcass origin, ";"-separated.
ALTER TABLE korva_pec.destino_abate_procedencia ADD COLUMN classificacoes_permitidas varchar(60);

-- Weighings of a place of production.
ALTER TABLE korva_pec.pesagem_desossa
    ADD CONSTRAINT pesagem_desossa_local_producao_fk
        FOREIGN KEY (id_local_producao) REFERENCES korva_pcp.local_producao;

-- Lookups of the return screen and the reversal dialogs.
CREATE INDEX pesagem_desossa_etiqueta ON korva_pec.pesagem_desossa (etiqueta_rastreabilidade)
    WHERE etiqueta_rastreabilidade IS NOT NULL;
CREATE INDEX entrada_desossa_retorno_retorno ON korva_pec.entrada_desossa_retorno (id_lote_entrada_retorno);
