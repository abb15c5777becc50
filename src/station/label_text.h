#pragma once

#include <QChar>
#include <QString>

// What a label's text says by itself, before any lookup: whether it can be a label at all, the
// parts of a traceability label, the box number at a barcode layout's place. Plain functions on
// the text, so they are fuzzed alone.
namespace korva::station::label_text {

// Longest label text taken; longer ones are refused as invalid barcodes.
inline constexpr int kTamanhoMaximoEtiqueta = 100;

// A text that can be a label: not too long, printable characters only (no control or null
// characters, no bytes the reader's decoding could not read).
bool etiquetaLegivel(const QString& etiqueta);

// The decoded parts of a traceability label ("R" + slaughter record + side + piece type, 16
// characters); ok is false when the text is not one.
struct Rastreabilidade {
    bool ok = false;
    QString registro;            // characters 2-14
    bool registroValido = false; // 13 digits
    double idRegistroAbate = 0;
    int banda = 0;    // 1 or 2 ("A" or "1", "B" or "2"); 0 when neither
    QChar lado;       // character 15 as read
    QChar peca;       // character 16
    int tipoPeca = 0; // 1-3; 0 when not a digit 1-3
};
Rastreabilidade decodificaRastreabilidade(const QString& etiqueta);

// The box number inside a box label.
struct NumeroCaixa {
    QString numero;
    int digitos = 0; // the characters the number must have
    bool valido = false;
};
// The `digitos` characters of the trimmed label from `posicao` (1-based), valid only when the
// label holds all of them; any position and count, negative or beyond the label, is safe.
NumeroCaixa numeroNaPosicao(const QString& etiqueta, int posicao, int digitos);

} // namespace korva::station::label_text
