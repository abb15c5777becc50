-- Rules on weighings and box numbers that hold for every writer, not only for the module's own
-- code path: a psql prompt, another client or a bug in ours meets the same refusals.

-- Weights are real, positive amounts and movements happen on a real day. numeric keeps NaN above
-- every number, so "peso > 0" alone lets it through.
ALTER TABLE korva_pec.pesagem_desossa
    ADD CONSTRAINT pesagem_desossa_peso_valido CHECK (peso > 0 AND peso <> 'NaN'),
    ADD CONSTRAINT pesagem_desossa_data_valida CHECK (isfinite(data_movimento));
ALTER TABLE korva_pec.entrada_desossa_retorno
    ADD CONSTRAINT entrada_desossa_retorno_peso_valido CHECK (peso_retorno <> 'NaN'),
    ADD CONSTRAINT entrada_desossa_retorno_data_valida CHECK (isfinite(data));

-- Box numbers: to_char fills every digit place with '#' once the sequence outgrows the company's
-- format. The generators refuse before that happens, and no writer stores such a number.
CREATE OR REPLACE FUNCTION korva_pcp.formata_numero_caixa(p_codigo_empresa numeric, p_valor bigint) RETURNS varchar
    LANGUAGE plpgsql STABLE
AS $$
DECLARE
    v_formato varchar := coalesce(
        (SELECT NULLIF(btrim(formato_numero_caixa), '') FROM korva_pcp.parametro_numero_etiqueta
          WHERE codigo_empresa = p_codigo_empresa), '00000000');
    v_numero  varchar := to_char(p_valor, 'FM' || v_formato);
BEGIN
    IF position('#' IN v_numero) > 0 THEN
        RAISE EXCEPTION USING ERRCODE = 'KV010',
            MESSAGE = format('faixa de numeração de caixas esgotada: o número %s não cabe no formato "%s"!'
                             ' Ajuste o formato do número da caixa da empresa %s.', p_valor, v_formato, p_codigo_empresa);
    END IF;
    RETURN v_numero;
END
$$;

CREATE FUNCTION korva_pcp.lote_entrada_numero_caixa_valido() RETURNS trigger
    LANGUAGE plpgsql
AS $$
BEGIN
    IF position('#' IN NEW.numero_caixa) > 0 THEN
        RAISE EXCEPTION USING ERRCODE = 'KV010',
            MESSAGE = format('faixa de numeração de caixas esgotada: o número de caixa "%s" não cabe no formato!'
                             ' Ajuste o formato do número da caixa.', NEW.numero_caixa);
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER lote_entrada_numero_caixa_valido
    BEFORE INSERT OR UPDATE OF numero_caixa ON korva_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION korva_pcp.lote_entrada_numero_caixa_valido();
