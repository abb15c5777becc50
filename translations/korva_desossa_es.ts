<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="pt_BR">
<context>
    <name>TF_DetailGrid5</name>
    <message>
        <source>Deseja excluir registro?</source>
        <translation>Desea borrar el registro?</translation>
    </message>
    <message>
        <source>Dados alterados. Deseja gravar o registro?</source>
        <translation>Desea gravar el registro?</translation>
    </message>
    <message>
        <source>&amp;Novo</source>
        <translation>&amp;Nuevo</translation>
    </message>
    <message>
        <source>Gravar e inserir um registro</source>
        <translation>Grabar e insertar un registro</translation>
    </message>
    <message>
        <source>&amp;Grava</source>
        <translation>&amp;Graba</translation>
    </message>
    <message>
        <source>Gravar e fechar a tela</source>
        <translation>Grabar y cerrar la pantalla</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>&amp;Adiciona</source>
        <translation>&amp;Añade</translation>
    </message>
    <message>
        <source>&amp;Modifica</source>
        <translation>&amp;Modifica</translation>
    </message>
    <message>
        <source>&amp;Exclui</source>
        <translation>&amp;Borra</translation>
    </message>
</context>
<context>
    <name>korva::returns::TF_PesagemDesossaLeituraEtiqueta</name>
    <message>
        <source>Etiquetas Lidas</source>
        <translation>Etiquetas Leídas</translation>
    </message>
    <message>
        <source>Ordem</source>
        <translation>Orden</translation>
    </message>
    <message>
        <source>Código de Barras</source>
        <translation>Código de Barras</translation>
    </message>
    <message>
        <source>Etiqueta Manual</source>
        <translation>Etiqueta Manual</translation>
    </message>
    <message>
        <source>F12 - Manual </source>
        <translation>F12 - Manual </translation>
    </message>
    <message>
        <source>Gancheira</source>
        <translation>Ganchera</translation>
    </message>
    <message>
        <source>Lidas</source>
        <translation>Leídas</translation>
    </message>
    <message>
        <source>Restantes</source>
        <translation>Restantes</translation>
    </message>
    <message>
        <source>Foram lidas </source>
        <translation>Se leyeron </translation>
    </message>
    <message>
        <source> etiquetas. Porém foi informado </source>
        <translation> etiquetas. ¡Pero se informaron </translation>
    </message>
    <message>
        <source> peças na gancheira!</source>
        <translation> piezas en la ganchera!</translation>
    </message>
    <message>
        <source>Cancele a operação ou complete a leitura!</source>
        <translation>¡Cancele la operación o complete la lectura!</translation>
    </message>
    <message>
        <source>Você deve confirmar no botão </source>
        <translation>¡Debe confirmar con el botón </translation>
    </message>
    <message>
        <source> ou cancelar o processo no botão </source>
        <translation> o cancelar el proceso con el botón </translation>
    </message>
    <message>
        <source> para sair desse tela!</source>
        <translation> para salir de esta pantalla!</translation>
    </message>
</context>
<context>
    <name>korva::station::TF_PesagemDesossaDetalhe</name>
    <message>
        <source>Detalhes Entrada Produção</source>
        <translation>Detalles Entrada Producción</translation>
    </message>
    <message>
        <source>O.P.:</source>
        <translation>O.P.:</translation>
    </message>
    <message>
        <source>Forma Entrada</source>
        <translation>Forma de Entrada</translation>
    </message>
    <message>
        <source>Balança</source>
        <translation>Balanza</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Leitor</source>
        <translation>Lector</translation>
    </message>
    <message>
        <source>Leitor e Balança</source>
        <translation>Lector y Balanza</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>&amp;Leitor</source>
        <translation>&amp;Lector</translation>
    </message>
    <message>
        <source>&amp;Impressora</source>
        <translation>&amp;Impresora</translation>
    </message>
    <message>
        <source>&amp;Carregar GRF</source>
        <translation>&amp;Cargar GRF</translation>
    </message>
    <message>
        <source>Bruto</source>
        <translation>Bruto</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>Líquido</source>
        <translation>Neto</translation>
    </message>
    <message>
        <source>Peso Confirmado!</source>
        <translation>¡Peso Confirmado!</translation>
    </message>
    <message>
        <source>Aguardando Pesagem</source>
        <translation>Esperando Pesaje</translation>
    </message>
    <message>
        <source>Aguardando Pesagem ...</source>
        <translation>Esperando Pesaje ...</translation>
    </message>
    <message>
        <source>Tara Carretilha</source>
        <translation>Tara Roldana</translation>
    </message>
    <message>
        <source>Gancheira</source>
        <translation>Ganchera</translation>
    </message>
    <message>
        <source>Tara Gancheira</source>
        <translation>Tara Ganchera</translation>
    </message>
    <message>
        <source>Balancim</source>
        <translation>Balancín</translation>
    </message>
    <message>
        <source>Recipiente</source>
        <translation>Recipiente</translation>
    </message>
    <message>
        <source>Varas</source>
        <translation>Varas</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Producto</translation>
    </message>
    <message>
        <source>Lote</source>
        <translation>Lote</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Número</translation>
    </message>
    <message>
        <source>Peso</source>
        <translation>Peso</translation>
    </message>
    <message>
        <source>Quantidade</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Etiqueta</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>F12 - Manual </source>
        <translation>F12 - Manual </translation>
    </message>
    <message>
        <source>Pesagem Manual</source>
        <translation>Pesaje Manual</translation>
    </message>
    <message>
        <source>&amp;Pesagem Automática</source>
        <translation>&amp;Pesaje Automático</translation>
    </message>
    <message>
        <source>Pesagem</source>
        <translation>Pesaje</translation>
    </message>
    <message>
        <source>Endereço</source>
        <translation>Ubicación</translation>
    </message>
    <message>
        <source>Dia</source>
        <translation>Día</translation>
    </message>
    <message>
        <source>O.P.</source>
        <translation>O.P.</translation>
    </message>
    <message>
        <source>Registrado</source>
        <translation>Registrado</translation>
    </message>
    <message>
        <source>Restante</source>
        <translation>Restante</translation>
    </message>
    <message>
        <source>F1-&amp;Abrir</source>
        <translation>F1-&amp;Abrir</translation>
    </message>
    <message>
        <source>F1-E&amp;ncerrar</source>
        <translation>F1-&amp;Cerrar</translation>
    </message>
    <message>
        <source>F2-P&amp;roduto</source>
        <translation>F2-P&amp;roducto</translation>
    </message>
    <message>
        <source>F3-&amp;Espécie</source>
        <translation>F3-&amp;Especie</translation>
    </message>
    <message>
        <source>F4-&amp;Tipif.</source>
        <translation>F4-&amp;Tipif.</translation>
    </message>
    <message>
        <source>F5 - &amp;Confirma</source>
        <translation>F5 - &amp;Confirma</translation>
    </message>
    <message>
        <source>F6-&amp;Qual.</source>
        <translation>F6-Cali&amp;d.</translation>
    </message>
    <message>
        <source>F7-Pe&amp;so</source>
        <translation>F7-Pe&amp;so</translation>
    </message>
    <message>
        <source>F8-&amp;Gancheira</source>
        <translation>F8-&amp;Ganchera</translation>
    </message>
    <message>
        <source>F9-&amp;Tara</source>
        <translation>F9-&amp;Tara</translation>
    </message>
    <message>
        <source>F10-&amp;Ultima</source>
        <translation>F10-&amp;Última</translation>
    </message>
    <message>
        <source>Alt+F10-Et&amp;iq.</source>
        <translation>Alt+F10-Et&amp;iq.</translation>
    </message>
    <message>
        <source>F11-&amp;Lote</source>
        <translation>F11-&amp;Lote</translation>
    </message>
    <message>
        <source>Alt+F12-Parar</source>
        <translation>Alt+F12-Parar</translation>
    </message>
    <message>
        <source>&amp;Retornar Matéria-Prima</source>
        <translation>&amp;Retornar Materia Prima</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Especie</translation>
    </message>
    <message>
        <source>Tipificação</source>
        <translation>Tipificación</translation>
    </message>
    <message>
        <source>Qualidade</source>
        <translation>Calidad</translation>
    </message>
    <message>
        <source>Entrada</source>
        <translation>Entrada</translation>
    </message>
    <message>
        <source>Etiqueta Reprocesso</source>
        <translation>Etiqueta Reproceso</translation>
    </message>
    <message>
        <source>Etiqueta Rastreabilidade</source>
        <translation>Etiqueta Trazabilidad</translation>
    </message>
    <message>
        <source>Balança: conectada</source>
        <translation>Balanza: conectada</translation>
    </message>
    <message>
        <source>Balança: desconectada</source>
        <translation>Balanza: desconectada</translation>
    </message>
    <message>
        <source>Leitor: conectado</source>
        <translation>Lector: conectado</translation>
    </message>
    <message>
        <source>Leitor: desconectado</source>
        <translation>Lector: desconectado</translation>
    </message>
</context>
<context>
    <name>korva::station::SerialPortDialog</name>
    <message>
        <source>Porta Serial</source>
        <translation>Puerto Serie</translation>
    </message>
    <message>
        <source>Porta</source>
        <translation>Puerto</translation>
    </message>
    <message>
        <source>Velocidade</source>
        <translation>Velocidad</translation>
    </message>
    <message>
        <source>Bits de dados</source>
        <translation>Bits de datos</translation>
    </message>
    <message>
        <source>Nenhuma</source>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>Par</source>
        <translation>Par</translation>
    </message>
    <message>
        <source>Ímpar</source>
        <translation>Impar</translation>
    </message>
    <message>
        <source>Marca</source>
        <translation>Marca</translation>
    </message>
    <message>
        <source>Espaço</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>Paridade</source>
        <translation>Paridad</translation>
    </message>
    <message>
        <source>Bits de parada</source>
        <translation>Bits de parada</translation>
    </message>
    <message>
        <source>Nenhum</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <source>Hardware (RTS/CTS)</source>
        <translation>Hardware (RTS/CTS)</translation>
    </message>
    <message>
        <source>Software (XON/XOFF)</source>
        <translation>Software (XON/XOFF)</translation>
    </message>
    <message>
        <source>Controle de fluxo</source>
        <translation>Control de flujo</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancelar</source>
        <translation>&amp;Cancelar</translation>
    </message>
</context>
</TS>
