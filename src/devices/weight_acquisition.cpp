/*
 * Turns the text a scale sends into gross and net weights on the station and, when a weighing is
 * armed, into the weight to record. Serial packets and socket text meet in one dispatcher, which
 * picks either the generic routine, where a parser object reads the frame, or the fixed routine,
 * which cuts it by the workstation's layout. Both show what they read and hand over to the same
 * taking step once the weight is stable, positive and armed. The armed flag lives in the station
 * and is set again when the load goes away, so one load is not meant to be taken twice. The fixed
 * routine also demands two equal stable readings in a row, which it keeps between calls.
 */
#include "devices/weight_acquisition.h"

#include "db/db_error.h"
#include "db/query.h"
#include "devices/log.h"
#include "devices/text_routines.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"

#include <QLocale>
#include <QThread>
#include <cmath>
#include <optional>

namespace korva::devices {
namespace {

const QString kRotinaGenerica = QStringLiteral("G");

// A weight text as a number: blanks around it, an optional sign, decimal digits and at most one
// process decimal separator, nothing else. "inf", "nan", exponents and thousands separators are no
// weight, nor is a number too large to be one.
std::optional<double> toNumber(const QString& text)
{
    const QString t = text.trimmed();
    const QChar separador = platform::Formats::decimalSeparator();
    const QString sinal = !t.isEmpty() && (t.front() == u'+' || t.front() == u'-') ? t.left(1) : QString();
    QString inteiros;
    QString decimais;
    bool separadorVisto = false;
    // With a comma as the separator, "-12,5" splits into the sign "-", the whole part "12" and the
    // decimals "5", and is rebuilt as "-12.5". A second separator or a sign further in ends the
    // scan without a number.
    for (qsizetype at = sinal.size(); at < t.size(); ++at) {
        const QChar c = t.at(at);
        if (c >= u'0' && c <= u'9')
            (separadorVisto ? decimais : inteiros) += c;
        else if (c == separador && !separadorVisto)
            separadorVisto = true;
        else
            return std::nullopt;
    }
    // A sign or a separator alone passes the loop but holds no digit.
    if (inteiros.isEmpty() && decimais.isEmpty())
        return std::nullopt;
    // "12," and ",5" are 12 and 0.5, as the platform's conversion reads them.
    const QString normalizado = sinal + (inteiros.isEmpty() ? QStringLiteral("0") : inteiros) + u'.'
                                + (decimais.isEmpty() ? QStringLiteral("0") : decimais);
    bool ok = false;
    // The rebuilt text has a point whatever the process separator is, so it is converted with the
    // C locale. A run of digits beyond the range of a double is refused by the check that follows.
    const double value = QLocale::c().toDouble(normalizado, &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The weight a text of digits stands for with the implied decimals; nullopt when the text is no
// number or the decimal count is beyond any scale's (10 to its power is no number, or zero).
std::optional<double> pesoComDecimais(const QString& texto, int decimais)
{
    const std::optional<double> numero = toNumber(texto);
    const double fator = std::pow(10.0, decimais);
    if (!numero || !std::isfinite(fator) || fator == 0)
        return std::nullopt;
    // "001250" with 2 decimals is 1250 / 100 = 12.5. With 0 decimals the factor is 1 and the
    // number stays as read.
    const double peso = *numero / fator;
    return std::isfinite(peso) ? std::optional<double>(peso) : std::nullopt;
}

// The DIGITRON weight field as its digits: the blanks that pad it and the points and commas that
// mark its decimals are dropped (the decimals are implied), a leading sign is kept. A field with
// anything else (a letter, line noise) is no weight.
QString digitosDigitron(const QString& campo)
{
    const QString t = campo.trimmed();
    const QString sinal = !t.isEmpty() && (t.front() == u'+' || t.front() == u'-') ? t.left(1) : QString();
    // " 1.234,50" passes and becomes "123450", which pesoComDecimais reads as 1234.5 with 2
    // decimals. "12A4" gives an empty text, and so no weight.
    for (qsizetype at = sinal.size(); at < t.size(); ++at) {
        const QChar c = t.at(at);
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u',' && !c.isSpace())
            return {};
    }
    const QString digitos = SomenteNumeros(t);
    // SomenteNumeros dropped the sign with the punctuation, so it is put back in front. A field
    // without digits stays empty rather than becoming a lone sign.
    return digitos.isEmpty() ? QString() : sinal + digitos;
}

// The fallback stands for a missing column or a null value; a text that is no integer gives 0, not
// the fallback.
int columnInt(const QVariantMap& row, const char* column, int fallback)
{
    const QVariant value = row.value(QString::fromLatin1(column));
    return value.isNull() ? fallback : value.toInt();
}

// The last text strictly between a start and an end character, scanning frame after frame.
QString ultimoQuadroCompleto(QString linha, QChar inicio, QChar fim)
{
    QString quadro;
    for (;;) {
        // Each round cuts the line just after its first end character, so the line gets shorter
        // and the loop ends.
        const qsizetype fimAt = linha.indexOf(fim);
        if (fimAt < 0)
            break;
        const qsizetype inicioAt = linha.indexOf(inicio);
        if (inicioAt < 0)
            break;
        // An end character ahead of the start closes a frame whose beginning was lost; it is
        // dropped and the last good frame kept. With "(" and ")" as marks, "12)(0345E)(03" first
        // loses "12)", then yields "0345E", and the open "(03" ends the loop.
        if (inicioAt < fimAt)
            quadro = linha.mid(inicioAt + 1, fimAt - inicioAt - 1);
        linha.remove(0, fimAt + 1);
    }
    return quadro;
}

} // namespace

FixedRoutineLayout FixedRoutineLayout::fromStationRow(const QVariantMap& row)
{
    FixedRoutineLayout layout;
    // When both codes stay 0, start and end are the same character, so LeituraFixa finds them at
    // the same position and drops the frame.
    layout.inicioString = columnInt(row, "INICIO_STRING", 0);
    layout.fimString = columnInt(row, "FIM_STRING", 0);
    layout.posicoesEstab = columnInt(row, "POSICOES_ESTAB", 0);
    layout.posicoesPeso = columnInt(row, "POSICOES_PESO", 0);
    layout.tamanhoString = columnInt(row, "TAMANHO_STRING", 0);
    layout.balanca = row.value(QStringLiteral("BALANCA")).toString();
    layout.caracterEstab = row.value(QStringLiteral("CARACTER_ESTAB")).toString();
    // 0 is a valid number of decimals, so null needs a fallback of its own.
    layout.numeroDecimais = columnInt(row, "NUMERO_DECIMAIS", 2);
    return layout;
}

FixedRoutineLayout FixedRoutineLayout::fromStation(int codigoEmpresa, const QString& nomeEstacao)
{
    // Just the first row is read below, so the order makes the lowest ID_PARAMETRO_BALANCA win
    // when a workstation has several rows.
    db::Query query(QStringLiteral("SELECT /*ROTINASBALANCA*/ INICIO_STRING, FIM_STRING, POSICOES_ESTAB, POSICOES_PESO,\n"
                                   "       TAMANHO_STRING, BALANCA, CARACTER_ESTAB, NUMERO_DECIMAIS\n"
                                   "  FROM KORVA_PCP.PARAMETRO_BALANCA\n"
                                   " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND UPPER(ESTACAO) = UPPER(:ESTACAO)\n"
                                   " ORDER BY ID_PARAMETRO_BALANCA"));
    query.bind(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa).bind(QStringLiteral("ESTACAO"), nomeEstacao).exec();
    QVariantMap row;
    if (query.next()) {
        // Names are put in upper case because fromStationRow looks them up that way and the map's
        // keys are case-sensitive.
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toUpper(), query.value(i));
    }
    return fromStationRow(row);
}

QString formatWeight(double weight)
{
    QString text = QString::number(weight, 'f', 3);
    // A tiny negative such as -0.0004 rounds to "-0.000"; the sign is removed so that the display
    // does not show a negative zero.
    if (text == QStringLiteral("-0.000"))
        text.remove(0, 1);
    // QString::number writes a point whatever the locale, so the separator is exchanged
    // afterwards.
    return text.replace(u'.', platform::Formats::decimalSeparator());
}

WeightAcquisition::WeightAcquisition(WeighingStation& station, FixedRoutineLayout layout)
    : m_station(station), m_layout(std::move(layout))
{
}

void WeightAcquisition::ConfigurarObjBalanca()
{
    // The qualified name is needed: inside the class the method of the same name hides the free
    // function.
    devices::ConfigurarObjBalanca(m_objBalanca, m_parametros);
}

void WeightAcquisition::resetPair()
{
    // The start values differ from one another, so a pair that was just reset does not match by
    // itself.
    m_contador = 0;
    m_nPeso1 = 1;
    m_nPeso2 = 2;
    m_nPeso3 = 3;
}

void WeightAcquisition::ComDataPacketBalancaPacket(const QString& Str)
{
    // Set before routing, since toNumber reads and formatWeight writes with the process decimal
    // separator.
    platform::Formats::setSeparators(u'.', u',');
    route(Str);
    // Pressed after routing, so the station's handler works on what this packet left behind.
    if (m_parametros.protocoloBalancaPrix == 1)
        m_station.pressConfirm();
}

void WeightAcquisition::ssClientBalancaRead(const QString& text)
{
    route(text);
}

void WeightAcquisition::route(const QString& text)
{
    // Any value other than the generic code, an empty one included, goes to the fixed routine.
    if (m_parametros.TipoRotinaBalanca == kRotinaGenerica)
        LeituraGenerica(text);
    else
        LeituraFixa(text);
}

bool WeightAcquisition::confirmaManualOuPrix() const
{
    return m_station.pesagemManual() || m_parametros.protocoloBalancaPrix == 1;
}

void WeightAcquisition::habilitarConfirmaSomenteManual()
{
    // This also switches the button off: outside manual weighing and the capture protocol, a
    // reading that is not taken withdraws an earlier permission to confirm.
    m_station.setConfirmEnabled(confirmaManualOuPrix());
}

double WeightAcquisition::somaTaras(bool comRecipiente) const
{
    // Tares of 2, 1, 0.5 and a container of 3 make 6.5, or 3.5 without the container.
    const TareParts t = m_station.tares();
    return t.tara + t.taraGancheira + t.taraBalancim + (comRecipiente ? t.taraRecipiente : 0.0);
}

void WeightAcquisition::exibir(double bruto, double liquido, NetColour cor)
{
    m_station.showGross(formatWeight(bruto));
    m_station.showNet(formatWeight(liquido), cor);
    m_station.repaint();
}

void WeightAcquisition::pegarPeso()
{
    // The net weight comes from the station, so the calling routine must have stored it with
    // setPesoGravar first. The armed flag is not touched here.
    m_station.setWeightField(m_station.pesoGravar());
    // Enabled ahead of the automatic press, so the button is already active when its handler runs.
    m_station.setConfirmEnabled(true);
    if (m_station.pesagemAutomatica()) {
        m_station.pressConfirm();
    } else if (m_station.leitorManual()
               && (m_station.modoEntrada() == 2 || m_station.modoEntrada() == 3)
               && m_parametros.TipoLeitor == QStringLiteral("L")) {
        m_station.setLeitorUsb(true);
    }
    // Runs on the automatic path too. The box's click handler therefore fires for a taken weight
    // even when leitorUsb did not change.
    m_station.setReaderBox(m_station.leitorUsb());
}

void WeightAcquisition::LeituraGenerica(const QString& vString)
{
    try {
        leituraGenerica(vString);
    } catch (const db::DbError& error) {
        platform::operatorInteraction().error(
            QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") + error.message());
        // Disarmed after a failure, so that no weight is taken until a low reading arms the scale
        // again.
        m_station.setNovaPesagem(false);
    } catch (const std::exception& error) {
        platform::operatorInteraction().error(
            QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") + QString::fromUtf8(error.what()));
        m_station.setNovaPesagem(false);
    }
}

void WeightAcquisition::leituraGenerica(const QString& vString)
{
    // The wait is in milliseconds and blocks the calling thread, so the station's events stand
    // still meanwhile.
    if (m_parametros.TempoEspera > 0)
        QThread::msleep(m_parametros.TempoEspera);
    m_objBalanca.processarString(vString);
    // A frame the parser could not read repeats the previous reading on the displays, but only a
    // reading of this frame may arm the scale or be taken.
    const bool lida = m_objBalanca.StringProcessada();
    const double peso = m_objBalanca.Peso();
    const double minimo = m_station.pesoMinimoBalanca();

    // Outside a weighing nothing is displayed or taken; a low net weight can still arm the scale.
    // Gross 3.2 less tares of 3 leaves 0.2, which arms it when the minimum is 0.5.
    if (!m_station.pesando()) {
        const double liquido = peso - somaTaras(false);
        if (lida && !m_station.novaPesagem() && liquido <= minimo)
            m_station.setNovaPesagem(true);
        return;
    }
    if (m_objBalanca.PesoEstavel()) {
        // A stable net uses the tare shown on the station by its magnitude: gross 52.4 with a
        // shown tare of 2.4 or -2.4 gives 50 either way.
        const double liquido = peso - std::abs(m_station.taraExibida());
        exibir(peso, liquido, liquido < 0 ? NetColour::Red : NetColour::Green);
        // An empty scale is displayed, but the stored weight and the confirm button stay as they
        // were.
        if (peso <= 0)
            return;
        m_station.setPesoGravar(liquido);
        if (lida && m_station.novaPesagem() && liquido > 0)
            pegarPeso();
        else
            habilitarConfirmaSomenteManual();
        return;
    }
    const double liquido = peso - somaTaras(true);
    exibir(peso, liquido, peso >= minimo ? NetColour::Yellow : NetColour::Red);
    // The larger of 1 and the minimum decides: with a minimum of 0.5 a net of 0.8 arms, with a
    // minimum of 5 a net of 4 does.
    if (lida && !m_station.novaPesagem() && (liquido <= 1 || liquido <= minimo))
        m_station.setNovaPesagem(true);
    habilitarConfirmaSomenteManual();
}

void WeightAcquisition::LeituraFixa(const QString& Str)
{
    if (!m_station.pesando()) {
        m_linha.clear();
        return;
    }
    m_linha = Str;
    const QChar inicio(m_layout.inicioString);
    const QChar fim(m_layout.fimString);
    const qsizetype start = m_linha.indexOf(inicio) + 1; // 1-based, 0 when absent
    const qsizetype end = m_linha.indexOf(fim) + 1;
    const QString modelo = m_layout.balanca.toUpper();
    const bool digitron = modelo == QStringLiteral("DIGITRON");
    // The first end character must come after the first start character. One model may send frames
    // without a start, and start is then 0.
    if (!(start < end && (start >= 1 || digitron))) {
        m_linha.clear();
        return;
    }

    // For a model none of the branches knows, both texts stay empty; an empty text is no number,
    // so the frame is dropped below.
    QString estab;
    QString texto;
    if (modelo == QStringLiteral("TOLEDO")) {
        // Positions count from the start character: with it at 1, the stability character is at 3
        // and the weight at 5 to 10.
        estab = characterAt(m_linha, start + 2);
        m_linha = copyFrom(m_linha, start + 4, end - start - 2);
        texto = copyFrom(m_linha, 1, 6);
    } else if (modelo == QStringLiteral("LIDER")) {
        m_linha = ultimoQuadroCompleto(m_linha, inicio, fim);
        // The frame's last character is the stability mark and the weight is what precedes its
        // first occurrence: "0345E" gives "E" and "0345".
        estab = m_linha.isEmpty() ? QString() : QString(m_linha.back());
        texto = estab.isEmpty() ? QString() : m_linha.left(m_linha.indexOf(estab));
        texto = texto.replace(u',', u'.').trimmed();
    } else if (digitron) {
        // Read before the line is cut, because this position counts in the whole frame while the
        // weight's position counts in the cut one. With start at 0 or 1 and end at 10, the cut
        // keeps characters 1 to 9.
        estab = characterAt(m_linha, m_layout.posicoesEstab);
        m_linha = copyFrom(m_linha, start, end - 1);
        texto = digitosDigitron(copyFrom(m_linha, m_layout.posicoesPeso, m_layout.tamanhoString));
    }

    const std::optional<double> lido = pesoComDecimais(texto, m_layout.numeroDecimais);
    if (!lido) {
        // Nothing readable (line noise, a cut frame): the displays, the pair and the arming stay
        // as the last reading left them.
        m_linha.clear();
        return;
    }
    const double peso = *lido;
    const bool estavel = estab == m_layout.caracterEstab;
    // This net, with the tares summed, is for the display; a positive weight gets its net anew
    // from the shown tare before it is stored.
    double liquido = peso - somaTaras(true);
    const NetColour cor = peso < m_station.pesoMinimoBalanca()
                              ? NetColour::Red
                              : (estavel ? NetColour::Green : NetColour::Yellow);
    exibir(peso, liquido, cor);

    // Movement on the scale arms the next weighing here, whatever the weight, and the pair must
    // begin again.
    if (!estavel) {
        habilitarConfirmaSomenteManual();
        resetPair();
        m_station.setNovaPesagem(true);
        m_linha.clear();
        return;
    }
    if (peso < 1) {
        resetPair();
        m_station.setNovaPesagem(true);
        habilitarConfirmaSomenteManual();
    }
    if (peso > 0) {
        liquido = peso - std::abs(m_station.taraExibida());
        m_station.setPesoGravar(liquido);
        // The readings fill the two places in turn, so any two neighbours can match: after 50.0,
        // 50.2, 50.2 the third goes into the first place and equals the second.
        ++m_contador;
        if (m_contador == 1) {
            m_nPeso1 = peso;
        } else if (m_contador == 2) {
            m_nPeso2 = peso;
            m_contador = 0;
        }
    }
    if (m_station.novaPesagem() && liquido > 0 && m_nPeso1 > 0 && m_nPeso1 == m_nPeso2)
        pegarPeso();
    else
        habilitarConfirmaSomenteManual();
    m_linha.clear();
}

} // namespace korva::devices
