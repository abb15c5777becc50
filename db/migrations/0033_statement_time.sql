-- "Now" in the plant's tables, views and stored code is the moment of the statement. now(),
-- localtimestamp and current_date stand still for a whole transaction, and a hook rack or a
-- pallet holds one transaction across many weighings, so every reading of the present moment
-- becomes clock_timestamp() (cast to timestamp or date where the column or value wants one).
-- The definitions are rewritten as the catalog holds them, so earlier migrations' latest
-- versions of each routine are the ones kept.

CREATE FUNCTION pg_temp.at_statement_time(p_text text) RETURNS text
    LANGUAGE sql IMMUTABLE
AS $$
    SELECT regexp_replace(regexp_replace(regexp_replace(regexp_replace(p_text,
               '\mlocaltimestamp\M', 'CAST(clock_timestamp() AS timestamp)', 'gi'),
               '\mcurrent_date\M', 'CAST(clock_timestamp() AS date)', 'gi'),
               '\mcurrent_timestamp\M', 'clock_timestamp()', 'gi'),
               '\mnow\s*\(\s*\)', 'clock_timestamp()', 'gi')
$$;

DO $rewrite$
DECLARE
    v_item record;
    v_text text;
BEGIN
    FOR v_item IN
        SELECT n.nspname, c.relname, a.attname, pg_get_expr(d.adbin, d.adrelid) AS expression
          FROM pg_attrdef d
          JOIN pg_class c ON c.oid = d.adrelid
          JOIN pg_namespace n ON n.oid = c.relnamespace
          JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum
         WHERE n.nspname LIKE 'korva%'
    LOOP
        v_text := pg_temp.at_statement_time(v_item.expression);
        IF v_text <> v_item.expression THEN
            EXECUTE format('ALTER TABLE %I.%I ALTER COLUMN %I SET DEFAULT %s',
                           v_item.nspname, v_item.relname, v_item.attname, v_text);
        END IF;
    END LOOP;

    FOR v_item IN
        SELECT p.oid
          FROM pg_proc p
          JOIN pg_namespace n ON n.oid = p.pronamespace
          JOIN pg_language l ON l.oid = p.prolang
         WHERE n.nspname LIKE 'korva%' AND p.prokind IN ('f', 'p') AND l.lanname IN ('sql', 'plpgsql')
    LOOP
        v_text := pg_get_functiondef(v_item.oid);
        IF pg_temp.at_statement_time(v_text) <> v_text THEN
            EXECUTE pg_temp.at_statement_time(v_text);
        END IF;
    END LOOP;

    FOR v_item IN
        SELECT schemaname, viewname, definition FROM pg_views WHERE schemaname LIKE 'korva%'
    LOOP
        v_text := pg_temp.at_statement_time(v_item.definition);
        IF v_text <> v_item.definition THEN
            EXECUTE format('CREATE OR REPLACE VIEW %I.%I AS %s', v_item.schemaname, v_item.viewname, v_text);
        END IF;
    END LOOP;
END
$rewrite$;
