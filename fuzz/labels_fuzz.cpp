// Labels as a reader or a keyboard may deliver them: any bytes, decoded as the serial port's
// text. Telling a label's kind, decoding a traceability label and cutting a box number out of a
// label with any layout the barcode tables can hold (negative, zero, beyond the label) must take
// any text without crashing, and what they accept must have the shape the station relies on.
#include "station/label_text.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace korva::station::label_text;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool digitos(const QString& texto)
{
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // The first four bytes are a barcode layout item: position and count as the tables' smallints.
    const int posicao = int16_t(uint16_t(data[0]) | uint16_t(data[1]) << 8);
    const int quantidade = int16_t(uint16_t(data[2]) | uint16_t(data[3]) << 8);
    const QString etiqueta = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));

    if (etiquetaLegivel(etiqueta.trimmed())) {
        check(etiqueta.trimmed().size() <= kTamanhoMaximoEtiqueta);
        for (const QChar c : etiqueta.trimmed())
            check(c.isPrint() && c != QChar::ReplacementCharacter && c != QChar(u'\0'));
    }

    const auto r = decodificaRastreabilidade(etiqueta);
    if (r.ok) {
        check(r.registro.size() == 13 && digitos(r.registro));
        check(r.idRegistroAbate >= 0 && r.idRegistroAbate < 1e13);
        check(r.banda == 1 || r.banda == 2);
        check(r.tipoPeca >= 1 && r.tipoPeca <= 3);
    }
    if (r.registroValido)
        check(r.idRegistroAbate == r.registro.toDouble());

    const auto numero = numeroNaPosicao(etiqueta, posicao, quantidade);
    if (numero.valido) {
        check(posicao >= 1 && quantidade > 0);
        check(numero.numero.size() == quantidade);
        check(etiqueta.trimmed().mid(posicao - 1, quantidade) == numero.numero);
    } else {
        check(numero.numero.size() != quantidade || quantidade <= 0 || posicao < 1);
    }
    return 0;
}
