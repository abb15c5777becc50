/*
 * Reads the weight out of a scale frame and decides whether it is stable. The settings must be in
 * place first, normally through ConfigurarObjBalanca. processarString then extracts the weight,
 * updates the repeat counter, asks estabilidade for the verdict and remembers both for the next
 * frame. An unreadable frame restores the remembered pair and leaves StringProcessada false.
 */
#include "devices/t_balanca.h"

#include "devices/parametrizacao_periferico.h"
#include "devices/text_routines.h"

#include <QLocale>
#include <cmath>

namespace korva::devices {

TBalanca::TBalanca() = default;

void TBalanca::processarString(const QVariant& stringBalanca)
{
    FStringProcessada = false;
    const QString frame = stringBalanca.toString();
    const std::optional<double> peso = ExtrairPeso(frame);
    if (!peso) {
        // A weight field that is not a plain number (sign, letters, blanks inside, empty) says
        // nothing about the load: neither the weight nor its stability changes.
        manterLeituraAnterior();
        return;
    }
    FPeso = *peso;
    // Counts repeats, not frames: with three verifications required, a new weight sent four times
    // counts 0, 1, 2, 3 and is stable on the fourth. This must run before estabilidade, which
    // reads the counter, and before FPesoAnterior is overwritten.
    QuantidadeVezesPesoVerificado = FPeso == FPesoAnterior ? QuantidadeVezesPesoVerificado + 1 : 0;
    FPesoEstavel = estabilidade(frame);
    FPesoAnterior = FPeso;
    FPesoEstavelAnterior = FPesoEstavel;
    FStringProcessada = true;
}

bool TBalanca::estabilidade(const QString& frame) const
{
    bool estavel = false;
    if (FUtilizaEstabilizacaoBalanca == 1 && ExtrairCaracterEstabilizacao(frame) == FCaracterPesoEstavel)
        estavel = true;
    else if (FUtilizaEstabilizacaoBalanca == 0
             && QuantidadeVezesPesoVerificado >= FQuantidadeVerificacoesPeso)
        estavel = true;
    // With zero verifications the test above would always pass, so this setting means "never
    // stable" instead.
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
        estavel = false;
    // Comes last so that it overrides both other methods.
    if (FUtilizaProtocoloPrt1)
        estavel = true;
    return estavel;
}

void TBalanca::manterLeituraAnterior()
{
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

QString TBalanca::ExtrairCaracterEstabilizacao(const QString& frame) const
{
    return characterAt(frame, FPosicaoCaracterEstabilizacao);
}

double TBalanca::FatorCasasDecimais() const
{
    return std::pow(10.0, FCasasDecimaisPeso);
}

std::optional<double> TBalanca::ExtrairPeso(const QString& frame) const
{
    QString semQuebras = frame;
    // Line breaks go first, so the configured position does not count them.
    semQuebras.remove(u'\r').remove(u'\n');
    QString campo = copyFrom(semQuebras, FPosicaoInicioPeso, FTamanhoPeso);
    // The separator is dropped and the decimals come from the setting alone: "012.345" becomes
    // 012345, and with three decimals 12.345.
    for (QChar separador : {QChar(u','), QChar(u'.')}) {
        const qsizetype at = campo.indexOf(separador);
        if (at >= 0)
            campo.remove(at, 1);
    }
    QString limpo = campo;
    if (const qsizetype ponto = limpo.indexOf(u'.'); ponto >= 0)
        limpo.remove(ponto, 1);
    // Only the comparison copy loses its blanks. campo keeps them, so padding is trimmed below,
    // but a blank between digits makes the conversion fail.
    limpo.remove(u' ');
    if (SomenteNumeros(campo) != limpo)
        return std::nullopt;
    bool ok = false;
    const double valor = QLocale::c().toDouble(campo.trimmed(), &ok);
    const double fator = FatorCasasDecimais();
    // A decimal count beyond any scale's (10 to its power is no number, or zero) reads nothing.
    if (!ok || !std::isfinite(fator) || fator == 0)
        return std::nullopt;
    const double peso = valor / fator;
    return std::isfinite(peso) ? std::optional<double>(peso) : std::nullopt;
}

void ConfigurarObjBalanca(TBalanca& objBalanca, const TParametrizacaoPeriferico& parametros)
{
    objBalanca.setPosicaoCaracterEstabilizacao(qint16(parametros.PosicoesInicioEstab));
    objBalanca.setCaracterPesoEstavel(parametros.CaracterEstab);
    objBalanca.setPosicaoInicioPeso(qint16(parametros.PosicoesInicioPeso));
    objBalanca.setTamanhoPeso(qint16(parametros.TamanhoString));
    objBalanca.setCasasDecimaisPeso(qint16(parametros.NumeroDecimais));
    objBalanca.setUtilizaEstabilizacaoBalanca(qint16(parametros.UtilizaEstabilizacaoBalanca));
    objBalanca.setQuantidadeVerificacoesPeso(qint16(parametros.QuantidadeVerificacaoPeso));
    // Under this protocol each readable frame counts as stable, whatever the stability settings
    // say.
    objBalanca.setUtilizaProtocoloPrt1(parametros.protocoloBalancaPrix == 1);
}

} // namespace korva::devices
