-- The demo plant's online accounting: closing a production order posts it, and the posting of
-- order 12 (production table 9, the export deboning) fails because the movement type has no
-- accounting account. The server refuses the closing with an error marked CTB_ONLINE, which the
-- module answers with the "Inconsistências Contábeis" screen listing the pending postings (the row
-- seeded with the production data). The order stays open.
CREATE FUNCTION korva_fis.demo_contabiliza_encerramento() RETURNS trigger
    LANGUAGE plpgsql
AS $$
BEGIN
    IF NEW.situacao = 'A' AND OLD.situacao IS DISTINCT FROM 'A' AND NEW.id_ordem_producao = 12 THEN
        RAISE EXCEPTION 'CTB_ONLINE: falha na contabilização on-line da ordem de produção %: conta contábil não '
                        'configurada para o tipo de movimento 200.', NEW.id_ordem_producao;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER demo_contabiliza_encerramento
    BEFORE UPDATE OF situacao ON korva_pcp.ordem_producao
    FOR EACH ROW EXECUTE FUNCTION korva_fis.demo_contabiliza_encerramento();
