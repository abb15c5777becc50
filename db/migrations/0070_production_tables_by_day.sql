-- The station's totals read the day's planned production tables of every line. Without this index
-- that was a scan of every table ever planned, growing with each past day.
CREATE INDEX tabela_pcp_data_origem ON korva_pcp.tabela_pcp (data_programacao, origem);
