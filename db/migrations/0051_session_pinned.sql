-- Every session of the module, the host and the tools calls set_nls_parameters when it opens or is
-- adopted. It also pins what the stored code and the statements rely on, whatever a role's own
-- defaults say (any role may ALTER ROLE itself SET default_transaction_isolation or search_path):
-- read committed transactions, and names resolved in public with temporary tables last, so that no
-- temporary table can stand in for one of public's views.
CREATE OR REPLACE FUNCTION korva.set_nls_parameters() RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('datestyle', 'ISO, DMY', false);
    PERFORM set_config('korva.nls_language', 'BRAZILIAN PORTUGUESE', false);
    PERFORM set_config('korva.nls_numeric_characters', '.,', false);
    PERFORM set_config('default_transaction_isolation', 'read committed', false);
    PERFORM set_config('search_path', 'public, pg_temp', false);
END
$$;
