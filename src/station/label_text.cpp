/*
 * Takes a label's text apart without any lookup: one function refuses unreadable text, the others
 * cut out a traceability label's parts or a box number. They keep no shared state and report an
 * unusable label through flags in the result.
 */
#include "station/label_text.h"

namespace korva::station::label_text {

bool etiquetaLegivel(const QString& etiqueta)
{
    if (etiqueta.size() > kTamanhoMaximoEtiqueta)
        return false;
    for (const QChar c : etiqueta)
        if (!c.isPrint() || c == QChar::ReplacementCharacter)
            return false;
    return true;
}

Rastreabilidade decodificaRastreabilidade(const QString& etiqueta)
{
    Rastreabilidade r;
    const QString t = etiqueta.trimmed();
    // "RP" starts another kind of label, so it is turned away although it also begins with R.
    // "R0000000012345A2" gives record 12345, banda 1 and tipoPeca 2.
    if (t.size() != 16 || !t.startsWith(u'R') || t.startsWith(QStringLiteral("RP")))
        return r;
    r.registro = t.mid(1, 13);
    r.lado = t.at(14);
    r.peca = t.at(15);
    if (r.lado == u'A' || r.lado == u'1')
        r.banda = 1;
    else if (r.lado == u'B' || r.lado == u'2')
        r.banda = 2;
    if (r.peca >= u'1' && r.peca <= u'3')
        r.tipoPeca = r.peca.digitValue();
    bool digitos = r.registro.size() == 13;
    for (const QChar c : r.registro)
        digitos = digitos && c >= u'0' && c <= u'9';
    r.registroValido = digitos;
    if (digitos)
        r.idRegistroAbate = r.registro.toDouble();
    r.ok = digitos && r.banda != 0 && r.tipoPeca != 0;
    return r;
}

NumeroCaixa numeroNaPosicao(const QString& etiqueta, int posicao, int digitos)
{
    NumeroCaixa resultado;
    const QString texto = etiqueta.trimmed();
    resultado.digitos = digitos;
    if (posicao >= 1 && digitos > 0 && posicao <= texto.size())
        resultado.numero = texto.mid(posicao - 1, digitos);
    // mid stops at the end of the text, so a short label leaves fewer characters than digitos in
    // numero and is not valid.
    resultado.valido = posicao >= 1 && digitos > 0 && resultado.numero.size() == digitos;
    return resultado;
}

} // namespace korva::station::label_text
