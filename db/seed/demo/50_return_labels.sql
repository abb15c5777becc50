-- A box returned from the line gets its label: the demo's hindquarter (1001) prints its production
-- label, with its material's layout, when raw material of it is returned.
UPDATE korva_ven.produto SET imprimir_etiqueta_producao = 1 WHERE codigo_produto = 1001;
