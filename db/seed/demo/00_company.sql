-- Demo plant: one company, the installation row and the demo roles.
-- Passwords of the demo roles are stated in the README; a real plant creates its own roles.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'operador') THEN
        CREATE ROLE operador LOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'supervisor') THEN
        CREATE ROLE supervisor LOGIN;
    END IF;
END
$$;
ALTER ROLE operador PASSWORD 'operador';
ALTER ROLE supervisor PASSWORD 'supervisor';
GRANT korva_user TO operador, supervisor;

INSERT INTO korva.config_korva (id, nome_instalacao, versao_controle_estoque, utiliza_rendimento,
                                imprimir_etq_quarteio, gerar_estoque_abate)
VALUES (1, 'Frigorífico Demonstração', 1, 0, 1, NULL)
ON CONFLICT (id) DO NOTHING;

INSERT INTO korva_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj, logotipo)
VALUES (1, 'Frigorífico Demonstração Ltda', 'Frigo Demo', '00.000.000/0001-91', decode(
    'iVBORw0KGgoAAAANSUhEUgAAAKAAAAAwCAMAAAChd4FcAAAABGdBTUEAALGPC/xhBQAAACBjSFJNAAB6JgAAgIQAAPoAAACA6AAA' ||
    'dTAAAOpgAAA6mAAAF3CculE8AAAACVBMVEUfTnnu8fVUeJgv2KopAAAAB3RJTUUH6gwPAgQLFqKn8QAAAWRJREFUWMPtV0uWwyAM' ||
    'I77/oedNQrFkQWcR7cbqhvAwFpL5dIxGo9FoNBqNN7h+EXczsP18zK81cHZGDV3R2YLQV4g115wXskEHdz0UQwniRCaCay7U7yIc' ||
    '+5D/SOJlZSYFQb+PVkGZghlWgunwoEW4FKT6S1Wj6JJSF1LqsEvCZ2KsPzCLyG6clSAU0EQQzRSzMPF1IhgcBCu2eByy4APBnYKV' ||
    '1mo9gywE1ZDD8fbpxmpNrmK7zeOl4KJ0IKjnoLDG8TaPVcH4omBdzBwbxf+oheJQcM12/U0wE1dDk5eLoKbdbJK0OApDPKU42OWx' ||
    'noNEUM9B2iRIuxpiknDWPDJEBkmHmRaFOXZXrS8VpCcI3G9y1fGRPerFFn6ClxIUGe7U9bKtBDEy7p/H43JA8INJ9s7mpaoEae02' ||
    'BQeV/6bOZSBLmNou8z37GGfBVPsnf2hbamPzJ8AL01O90Wg0Go1G41/gB55MBZcgJfueAAAAJXRFWHRkYXRlOmNyZWF0ZQAyMDI2' ||
    'LTEyLTE1VDAyOjA0OjA1KzAwOjAwqc4tBgAAACV0RVh0ZGF0ZTptb2RpZnkAMjAyNi0xMi0xNVQwMjowNDowNSswMDowMNiTlboA' ||
    'AAAASUVORK5CYII='
    , 'base64'))
ON CONFLICT (codigo_empresa) DO NOTHING;

INSERT INTO korva_fis.empresa (codigo_empresa, razao_social, nome_fantasia)
VALUES (2, 'Frigorífico Demonstração Filial Sul', 'Frigo Demo Sul')
ON CONFLICT (codigo_empresa) DO NOTHING;
