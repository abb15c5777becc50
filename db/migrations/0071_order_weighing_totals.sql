-- What each production order has registered, kept as its weighings are written: the number of its
-- weighings and their summed weight, one row per order that has weighings. The station's totals
-- read these rows after every weighing instead of counting the day's weighings again.
--
-- The database keeps them for every writer (the recording, the reversal, the administrator), by
-- statement-level triggers on the weighings: each statement adds what it wrote and takes off what
-- it removed, per order, in one upsert ordered by order (so two statements over several orders
-- lock the rows in the same order). An order whose weighings are all gone loses its row, so the
-- table always equals COUNT(*) and SUM(PESO) of korva_pec.pesagem_desossa grouped by order.
-- Raw-material returns and automatic exits are other tables and are not counted, as before.
CREATE TABLE korva_pec.total_ordem_pesagem (
    id_ordem_producao numeric(10) PRIMARY KEY REFERENCES korva_pcp.ordem_producao ON DELETE CASCADE,
    qtde_reg          bigint NOT NULL,
    peso_reg          numeric(15,3) NOT NULL
);

-- Runs as its owner: the weighings' writers have no right on the totals.
CREATE FUNCTION korva_pec.pesagem_desossa_total_ordem() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO korva_pec.total_ordem_pesagem AS t (id_ordem_producao, qtde_reg, peso_reg)
        SELECT n.id_ordem_producao, count(*), coalesce(sum(n.peso), 0)
          FROM pesagens_novas n
         GROUP BY n.id_ordem_producao
         ORDER BY n.id_ordem_producao
        ON CONFLICT (id_ordem_producao) DO UPDATE
           SET qtde_reg = t.qtde_reg + excluded.qtde_reg, peso_reg = t.peso_reg + excluded.peso_reg;
        RETURN NULL;
    END IF;

    IF TG_OP = 'DELETE' THEN
        INSERT INTO korva_pec.total_ordem_pesagem AS t (id_ordem_producao, qtde_reg, peso_reg)
        SELECT a.id_ordem_producao, -count(*), -coalesce(sum(a.peso), 0)
          FROM pesagens_antigas a
         GROUP BY a.id_ordem_producao
         ORDER BY a.id_ordem_producao
        ON CONFLICT (id_ordem_producao) DO UPDATE
           SET qtde_reg = t.qtde_reg + excluded.qtde_reg, peso_reg = t.peso_reg + excluded.peso_reg;
    ELSE
        -- Rows whose order and weight stayed as they were add and take off the same: no change.
        INSERT INTO korva_pec.total_ordem_pesagem AS t (id_ordem_producao, qtde_reg, peso_reg)
        SELECT m.id_ordem_producao, sum(m.qtde), coalesce(sum(m.peso), 0)
          FROM (SELECT n.id_ordem_producao, 1 AS qtde, n.peso FROM pesagens_novas n
                UNION ALL
                SELECT a.id_ordem_producao, -1, -a.peso FROM pesagens_antigas a) m
         GROUP BY m.id_ordem_producao
        HAVING sum(m.qtde) <> 0 OR coalesce(sum(m.peso), 0) <> 0
         ORDER BY m.id_ordem_producao
        ON CONFLICT (id_ordem_producao) DO UPDATE
           SET qtde_reg = t.qtde_reg + excluded.qtde_reg, peso_reg = t.peso_reg + excluded.peso_reg;
    END IF;
    DELETE FROM korva_pec.total_ordem_pesagem t
     WHERE t.qtde_reg = 0
       AND t.id_ordem_producao IN (SELECT a.id_ordem_producao FROM pesagens_antigas a);
    RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION korva_pec.pesagem_desossa_total_ordem() FROM PUBLIC, korva_user;

CREATE FUNCTION korva_pec.pesagem_desossa_esvaziada_total_ordem() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM korva_pec.total_ordem_pesagem;
    RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION korva_pec.pesagem_desossa_esvaziada_total_ordem() FROM PUBLIC, korva_user;

-- The triggers take the weighings' table lock first: no weighing is written between the fill
-- below and the commit of this migration.
CREATE TRIGGER pesagem_desossa_total_ordem_inclusao AFTER INSERT ON korva_pec.pesagem_desossa
    REFERENCING NEW TABLE AS pesagens_novas
    FOR EACH STATEMENT EXECUTE FUNCTION korva_pec.pesagem_desossa_total_ordem();
CREATE TRIGGER pesagem_desossa_total_ordem_exclusao AFTER DELETE ON korva_pec.pesagem_desossa
    REFERENCING OLD TABLE AS pesagens_antigas
    FOR EACH STATEMENT EXECUTE FUNCTION korva_pec.pesagem_desossa_total_ordem();
CREATE TRIGGER pesagem_desossa_total_ordem_alteracao AFTER UPDATE ON korva_pec.pesagem_desossa
    REFERENCING OLD TABLE AS pesagens_antigas NEW TABLE AS pesagens_novas
    FOR EACH STATEMENT EXECUTE FUNCTION korva_pec.pesagem_desossa_total_ordem();
CREATE TRIGGER pesagem_desossa_total_ordem_esvaziada AFTER TRUNCATE ON korva_pec.pesagem_desossa
    FOR EACH STATEMENT EXECUTE FUNCTION korva_pec.pesagem_desossa_esvaziada_total_ordem();

INSERT INTO korva_pec.total_ordem_pesagem (id_ordem_producao, qtde_reg, peso_reg)
SELECT p.id_ordem_producao, count(*), coalesce(sum(p.peso), 0)
  FROM korva_pec.pesagem_desossa p
 GROUP BY p.id_ordem_producao;

-- The module reads the totals; only the triggers write them.
GRANT SELECT ON korva_pec.total_ordem_pesagem TO korva_user;
