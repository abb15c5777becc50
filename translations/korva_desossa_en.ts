<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="pt_BR">
<context>
    <name>TF_DetailGrid5</name>
    <message>
        <source>Deseja excluir registro?</source>
        <translation>Do you delete record?</translation>
    </message>
    <message>
        <source>Dados alterados. Deseja gravar o registro?</source>
        <translation>Do you save record?</translation>
    </message>
    <message>
        <source>&amp;Novo</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>Gravar e inserir um registro</source>
        <translation>Save and insert a record</translation>
    </message>
    <message>
        <source>&amp;Grava</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Gravar e fechar a tela</source>
        <translation>Save and close the screen</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&amp;Adiciona</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>&amp;Modifica</source>
        <translation>&amp;Modify</translation>
    </message>
    <message>
        <source>&amp;Exclui</source>
        <translation>&amp;Delete</translation>
    </message>
</context>
<context>
    <name>korva::returns::TF_PesagemDesossaLeituraEtiqueta</name>
    <message>
        <source>Etiquetas Lidas</source>
        <translation>Labels Read</translation>
    </message>
    <message>
        <source>Ordem</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>Código de Barras</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>Etiqueta Manual</source>
        <translation>Manual Label</translation>
    </message>
    <message>
        <source>F12 - Manual </source>
        <translation>F12 - Manual </translation>
    </message>
    <message>
        <source>Gancheira</source>
        <translation>Hook Rack</translation>
    </message>
    <message>
        <source>Lidas</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Restantes</source>
        <translation>Remaining</translation>
    </message>
    <message>
        <source>Foram lidas </source>
        <translation>Only </translation>
    </message>
    <message>
        <source> etiquetas. Porém foi informado </source>
        <translation> labels were read, but the hook rack holds </translation>
    </message>
    <message>
        <source> peças na gancheira!</source>
        <translation> pieces!</translation>
    </message>
    <message>
        <source>Cancele a operação ou complete a leitura!</source>
        <translation>Cancel the operation or finish reading!</translation>
    </message>
    <message>
        <source>Você deve confirmar no botão </source>
        <translation>You must confirm with the </translation>
    </message>
    <message>
        <source> ou cancelar o processo no botão </source>
        <translation> button or cancel with the </translation>
    </message>
    <message>
        <source> para sair desse tela!</source>
        <translation> button to leave this screen!</translation>
    </message>
</context>
<context>
    <name>korva::station::TF_PesagemDesossaDetalhe</name>
    <message>
        <source>Detalhes Entrada Produção</source>
        <translation>Production Entry Details</translation>
    </message>
    <message>
        <source>O.P.:</source>
        <translation>Order:</translation>
    </message>
    <message>
        <source>Forma Entrada</source>
        <translation>Entry Mode</translation>
    </message>
    <message>
        <source>Balança</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Leitor</source>
        <translation>Reader</translation>
    </message>
    <message>
        <source>Leitor e Balança</source>
        <translation>Reader and Scale</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>&amp;Leitor</source>
        <translation>&amp;Reader</translation>
    </message>
    <message>
        <source>&amp;Impressora</source>
        <translation>&amp;Printer</translation>
    </message>
    <message>
        <source>&amp;Carregar GRF</source>
        <translation>&amp;Load GRF</translation>
    </message>
    <message>
        <source>Bruto</source>
        <translation>Gross</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tare</translation>
    </message>
    <message>
        <source>Líquido</source>
        <translation>Net</translation>
    </message>
    <message>
        <source>Peso Confirmado!</source>
        <translation>Weight Confirmed!</translation>
    </message>
    <message>
        <source>Aguardando Pesagem</source>
        <translation>Awaiting Weighing</translation>
    </message>
    <message>
        <source>Aguardando Pesagem ...</source>
        <translation>Awaiting Weighing ...</translation>
    </message>
    <message>
        <source>Tara Carretilha</source>
        <translation>Trolley Tare</translation>
    </message>
    <message>
        <source>Gancheira</source>
        <translation>Hook Rack</translation>
    </message>
    <message>
        <source>Tara Gancheira</source>
        <translation>Rack Tare</translation>
    </message>
    <message>
        <source>Balancim</source>
        <translation>Spreader</translation>
    </message>
    <message>
        <source>Recipiente</source>
        <translation>Container</translation>
    </message>
    <message>
        <source>Varas</source>
        <translation>Sticks</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Lote</source>
        <translation>Lot</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Peso</source>
        <translation>Weight</translation>
    </message>
    <message>
        <source>Quantidade</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Etiqueta</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>F12 - Manual </source>
        <translation>F12 - Manual </translation>
    </message>
    <message>
        <source>Pesagem Manual</source>
        <translation>Manual Weighing</translation>
    </message>
    <message>
        <source>&amp;Pesagem Automática</source>
        <translation>&amp;Automatic Weighing</translation>
    </message>
    <message>
        <source>Pesagem</source>
        <translation>Weighing</translation>
    </message>
    <message>
        <source>Endereço</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>Dia</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>O.P.</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>Registrado</source>
        <translation>Recorded</translation>
    </message>
    <message>
        <source>Restante</source>
        <translation>Remaining</translation>
    </message>
    <message>
        <source>F1-&amp;Abrir</source>
        <translation>F1-&amp;Open</translation>
    </message>
    <message>
        <source>F1-E&amp;ncerrar</source>
        <translation>F1-&amp;Close</translation>
    </message>
    <message>
        <source>F2-P&amp;roduto</source>
        <translation>F2-P&amp;roduct</translation>
    </message>
    <message>
        <source>F3-&amp;Espécie</source>
        <translation>F3-&amp;Species</translation>
    </message>
    <message>
        <source>F4-&amp;Tipif.</source>
        <translation>F4-&amp;Grade</translation>
    </message>
    <message>
        <source>F5 - &amp;Confirma</source>
        <translation>F5 - &amp;Confirm</translation>
    </message>
    <message>
        <source>F6-&amp;Qual.</source>
        <translation>F6-&amp;Qual.</translation>
    </message>
    <message>
        <source>F7-Pe&amp;so</source>
        <translation>F7-&amp;Weight</translation>
    </message>
    <message>
        <source>F8-&amp;Gancheira</source>
        <translation>F8-&amp;Hook Rack</translation>
    </message>
    <message>
        <source>F9-&amp;Tara</source>
        <translation>F9-&amp;Tare</translation>
    </message>
    <message>
        <source>F10-&amp;Ultima</source>
        <translation>F10-&amp;Last</translation>
    </message>
    <message>
        <source>Alt+F10-Et&amp;iq.</source>
        <translation>Alt+F10-La&amp;bel</translation>
    </message>
    <message>
        <source>F11-&amp;Lote</source>
        <translation>F11-L&amp;ot</translation>
    </message>
    <message>
        <source>Alt+F12-Parar</source>
        <translation>Alt+F12-Stop</translation>
    </message>
    <message>
        <source>&amp;Retornar Matéria-Prima</source>
        <translation>R&amp;eturn Raw Material</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Species</translation>
    </message>
    <message>
        <source>Tipificação</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>Qualidade</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Entrada</source>
        <translation>Entry</translation>
    </message>
    <message>
        <source>Etiqueta Reprocesso</source>
        <translation>Rework Label</translation>
    </message>
    <message>
        <source>Etiqueta Rastreabilidade</source>
        <translation>Traceability Label</translation>
    </message>
    <message>
        <source>Balança: conectada</source>
        <translation>Scale: connected</translation>
    </message>
    <message>
        <source>Balança: desconectada</source>
        <translation>Scale: disconnected</translation>
    </message>
    <message>
        <source>Leitor: conectado</source>
        <translation>Reader: connected</translation>
    </message>
    <message>
        <source>Leitor: desconectado</source>
        <translation>Reader: disconnected</translation>
    </message>
</context>
<context>
    <name>korva::station::SerialPortDialog</name>
    <message>
        <source>Porta Serial</source>
        <translation>Serial Port</translation>
    </message>
    <message>
        <source>Porta</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Velocidade</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Bits de dados</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>Nenhuma</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Par</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>Ímpar</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Marca</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>Espaço</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Paridade</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Bits de parada</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>Nenhum</source>
        <translation>None</translation>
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
        <translation>Flow control</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancelar</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
</TS>
