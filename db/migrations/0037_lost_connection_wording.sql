-- A lost session is opened again by the module on the operator's next action, so the operator is
-- told to try again rather than to log in again.

CREATE OR REPLACE FUNCTION korva.pkg_erro__mensagem_erro(p_erro text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE
AS $$
DECLARE
    v_texto text := coalesce(p_erro, '');
    v_nome  text;
BEGIN
    IF v_texto ~* 'duplicate key value violates unique constraint' THEN
        v_nome := korva.pkg_erro__nome_entre_aspas(v_texto, 'constraint');
        RETURN 'Registro já cadastrado. Verifique os dados informados (' || coalesce(v_nome, '?') || ').';
    ELSIF v_texto ~* 'update or delete on table .* violates foreign key constraint' THEN
        v_nome := substring(v_texto FROM 'on table "[^"]+" violates foreign key constraint "[^"]+" on table "([^"]+)"');
        RETURN 'Registro não pode ser excluído ou alterado: existem registros dependentes ('
               || coalesce(v_nome, '?') || ').';
    ELSIF v_texto ~* 'violates foreign key constraint' THEN
        v_nome := korva.pkg_erro__nome_entre_aspas(v_texto, 'constraint');
        RETURN 'Registro relacionado não encontrado (' || coalesce(v_nome, '?') || ').';
    ELSIF v_texto ~* 'null value in column' THEN
        v_nome := korva.pkg_erro__nome_entre_aspas(v_texto, 'column');
        RETURN 'O campo ' || upper(coalesce(v_nome, '?')) || ' deve ser preenchido.';
    ELSIF v_texto ~* 'violates check constraint' THEN
        v_nome := korva.pkg_erro__nome_entre_aspas(v_texto, 'constraint');
        RETURN 'Valor inválido para a regra ' || coalesce(v_nome, '?') || '.';
    ELSIF v_texto ~* 'value too long for type' THEN
        RETURN 'Valor maior que o tamanho permitido para o campo.';
    ELSIF v_texto ~* '(numeric field overflow|out of range)' THEN
        RETURN 'Valor numérico fora do limite permitido.';
    ELSIF v_texto ~* 'invalid input syntax' THEN
        RETURN 'Valor informado em formato inválido.';
    ELSIF v_texto ~* 'canceling statement due to statement timeout' THEN
        RETURN 'O servidor não respondeu a tempo e a operação foi cancelada. Tente novamente; '
               || 'se persistir, avise o suporte.';
    ELSIF v_texto ~* 'timeout expired' THEN
        RETURN 'Não foi possível conectar ao servidor do banco de dados no tempo limite. '
               || 'Verifique a rede e tente novamente.';
    ELSIF v_texto ~* '(could not obtain lock|lock timeout|deadlock detected|could not serialize)' THEN
        RETURN 'Registro bloqueado por outro usuário. Aguarde e tente novamente.';
    ELSIF v_texto ~* 'permission denied' THEN
        RETURN 'Usuário sem permissão para esta operação.';
    ELSIF v_texto ~* '(server closed the connection|connection to server|no connection to the server|terminating connection)' THEN
        RETURN 'A conexão com o banco de dados foi perdida e a operação não foi concluída. '
               || 'Tente novamente: a conexão é refeita na próxima operação.';
    ELSIF v_texto ~* '(relation|column|function) .* does not exist' THEN
        RETURN 'Objeto do banco de dados não encontrado: ' || korva.pkg_erro__primeira_linha(v_texto);
    END IF;
    RETURN korva.pkg_erro__primeira_linha(v_texto);
END
$$;
