-- The module role reads every table, the label outbox too (the station's screens and the tests
-- compare what a table holds); it still writes it only through the outbox's routines.
GRANT SELECT ON korva_pec.etiqueta_pendente TO korva_user;
