-- One number per weighing of an order, for every writer. The recording routine still takes the next
-- number under its per-order lock; the index is what refuses a writer that skips the lock, or one
-- whose isolation level lets max(numero) + 1 read an old snapshot.
--
-- Numbers repeated before this migration are a plant's audited history: they are not renumbered
-- here. The migration stops and lists them, for the plant to settle before it runs again.
DO $$
DECLARE
    v_repetidos text;
BEGIN
    SELECT string_agg(format('O.P. %s nº %s (%s pesagens)', id_ordem_producao, numero, n), '; ')
      INTO v_repetidos
      FROM (SELECT id_ordem_producao, numero, count(*) AS n FROM korva_pec.pesagem_desossa
             GROUP BY id_ordem_producao, numero HAVING count(*) > 1 ORDER BY 1, 2 LIMIT 50) r;
    IF v_repetidos IS NOT NULL THEN
        RAISE EXCEPTION 'Há números de pesagem repetidos na mesma O.P.: %. Corrija-os antes de aplicar esta migração.',
            v_repetidos;
    END IF;
END
$$;

DROP INDEX korva_pec.pesagem_desossa_ordem;
CREATE UNIQUE INDEX pesagem_desossa_ordem_numero ON korva_pec.pesagem_desossa (id_ordem_producao, numero);
