-- The ERP's schemas and the role every module user works under.
CREATE SCHEMA IF NOT EXISTS korva;
CREATE SCHEMA IF NOT EXISTS korva_pcp;
CREATE SCHEMA IF NOT EXISTS korva_pec;
CREATE SCHEMA IF NOT EXISTS korva_ven;
CREATE SCHEMA IF NOT EXISTS korva_fis;
CREATE SCHEMA IF NOT EXISTS korva_mat;
CREATE SCHEMA IF NOT EXISTS korva_rh;

-- Roles are cluster-wide: a second database of the same cluster finds them already there.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korva_user') THEN
        CREATE ROLE korva_user NOLOGIN;
    END IF;
END
$$;

GRANT USAGE ON SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh
    TO korva_user;

-- Objects created by later migrations are usable by the module role without a grant each.
ALTER DEFAULT PRIVILEGES IN SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh
    GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO korva_user;
ALTER DEFAULT PRIVILEGES IN SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh
    GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO korva_user;
ALTER DEFAULT PRIVILEGES IN SCHEMA korva, korva_pcp, korva_pec, korva_ven, korva_fis, korva_mat, korva_rh
    GRANT EXECUTE ON FUNCTIONS TO korva_user;
ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO korva_user;
