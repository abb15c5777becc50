-- The module role writes only what the module writes. Every other table and view is read-only to
-- it: the users' rights (restrictions, company permissions, lines, places, lots, employee flags),
-- the plant's master data, histories kept by the server's own rules and the migration history.
-- Sequences give new values but cannot be set back. Tables created from here on start
-- read-only to the module role and get their writes granted one by one.

REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER
    ON ALL TABLES IN SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh, public
    FROM korva_user;
REVOKE UPDATE ON ALL SEQUENCES IN SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh
    FROM korva_user;

ALTER DEFAULT PRIVILEGES IN SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh
    REVOKE INSERT, UPDATE, DELETE ON TABLES FROM korva_user;
ALTER DEFAULT PRIVILEGES IN SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh
    REVOKE UPDATE ON SEQUENCES FROM korva_user;

-- Production stops: opened and closed at the workstation.
GRANT INSERT, UPDATE ON korva_pcp.controle_parada_producao TO korva_user;
-- Boxes: created by weighings, quartering, splits and returns; cancelled, re-opened, given a hook
-- tare or a second copy; a split or a return reversal removes them.
GRANT INSERT, UPDATE, DELETE ON korva_pcp.lote_entrada TO korva_user;
-- Production orders: their situation (closed by hand, in production).
GRANT UPDATE ON korva_pcp.ordem_producao TO korva_user;
-- Quartering rows: created by automatic quartering, reversed with their weighing.
GRANT INSERT, UPDATE ON korva_pcp.quarteio TO korva_user;
-- Second copies of labels and the print log of graphics packages.
GRANT INSERT ON korva_pcp.segunda_via TO korva_user;
GRANT INSERT ON korva_pcp.arquivos_grf_impressao, public.arquivos_grf_impressao TO korva_user;
-- Weighings, their links to split boxes, the raw-material returns and the refused-weighing log.
GRANT INSERT, UPDATE, DELETE ON korva_pec.pesagem_desossa TO korva_user;
GRANT INSERT, DELETE ON korva_pec.pesagem_desossa_saida_auto TO korva_user;
GRANT INSERT, UPDATE, DELETE ON korva_pec.entrada_desossa_retorno TO korva_user;
GRANT INSERT ON korva_pec.pesagem_desossa_log TO korva_user;
-- Stock movements of weighings, splits and reversals.
GRANT INSERT, DELETE ON korva_ven.conta_corrente_produto TO korva_user;
-- Split of receipt boxes: the receipt items are replaced and an export box leaves its order item.
GRANT INSERT, DELETE ON korva_ven.item_recepcao_produto TO korva_user;
GRANT DELETE ON korva_ven.item_pedido_lote TO korva_user;
