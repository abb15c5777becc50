/*
 * Produces the bytes a weighing scale would send, one frame per nextFrame() call, in the layout of
 * the chosen model. Text commands given to apply() set the load, the noise and the counters.
 * nextFrame() checks them in a fixed order: a pause gives nothing, then come garbage frames, then
 * unstable frames with a moving weight, and at last the steady load. Time is counted in frames,
 * not by a clock.
 */
#include "devices/scale_simulator.h"

#include <QLocale>
#include <cmath>

namespace korva::devices {
namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char CR = 0x0D;

QByteArray sixDigits(double weight)
{
    // Works in thousandths without a decimal point: 12.345 gives "012345". Negative weights become
    // zero, and the value wraps at 1000, so 1000.5 gives "000500".
    const long long grams = std::llround(std::max(weight, 0.0) * 1000.0) % 1000000;
    return QByteArray::number(grams).rightJustified(6, '0');
}

// Seven characters with a decimal point: "012.345"; a negative weight "-01.250".
QByteArray pointWeight(double weight)
{
    const QByteArray digits = QByteArray::number(std::abs(weight), 'f', 3);
    // The sign goes in front of the zero padding, not behind it. Padding never shortens: 1234.5
    // gives the eight characters "1234.500".
    return weight < 0 ? '-' + digits.rightJustified(6, '0') : digits.rightJustified(7, '0');
}

QByteArray liderWeight(double weight)
{
    // Padded with blanks and written with a comma: 12.345 gives " 12,345".
    QByteArray text = QByteArray::number(weight, 'f', 3).rightJustified(7, ' ');
    return text.replace('.', ',');
}

} // namespace

std::optional<ScaleModel> scaleModelFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QStringLiteral("generic"))
        return ScaleModel::Generic;
    if (n == QStringLiteral("toledo"))
        return ScaleModel::Toledo;
    if (n == QStringLiteral("lider"))
        return ScaleModel::Lider;
    if (n == QStringLiteral("digitron"))
        return ScaleModel::Digitron;
    if (n == QStringLiteral("prix"))
        return ScaleModel::Prix;
    return std::nullopt;
}

QByteArray scaleFrame(ScaleModel model, double weight, bool stable, StabilityChars chars)
{
    const char s = stable ? chars.stable : chars.unstable;
    switch (model) {
    case ScaleModel::Toledo:
        // Starting with a QByteArray makes each plus append; adding the bare characters would sum
        // their codes. The frame has 17 bytes, six of them the weight.
        return QByteArray(1, STX) + '0' + s + '0' + sixDigits(weight) + "000000" + CR;
    case ScaleModel::Lider:
        return QByteArray(1, STX) + liderWeight(weight) + s + ETX;
    case ScaleModel::Digitron:
        return QByteArray(1, s) + sixDigits(weight) + CR;
    case ScaleModel::Generic:
    case ScaleModel::Prix:
        break;
    }
    // Generic and Prix share this layout, ten bytes for 12.345.
    return QByteArray(1, s) + pointWeight(weight) + "\r\n";
}

ScaleSimulator::ScaleSimulator(ScaleModel model, StabilityChars chars) : m_model(model), m_chars(chars) {}

QString ScaleSimulator::apply(const QString& command)
{
    const QStringList words = command.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.first().startsWith(u'#'))
        return {};
    const QString verb = words.first().toLower();
    bool ok = true;
    // A missing word takes the fallback and is no error. A word that is no number gives 0 and
    // clears ok, which turns into the message at the end. The C locale keeps the point as decimal
    // sign on any system.
    auto number = [&](int index, double fallback) {
        if (words.size() <= index)
            return fallback;
        bool parsed = false;
        const double value = QLocale::c().toDouble(words.at(index), &parsed);
        ok = ok && parsed;
        return value;
    };
    if (verb == QStringLiteral("load")) {
        m_load = number(1, 0);
        m_framesToSettle = int(number(2, m_settleFrames));
    } else if (verb == QStringLiteral("remove")) {
        m_load = 0;
        m_framesToSettle = m_settleFrames;
    } else if (verb == QStringLiteral("settle")) {
        // Used from the next load or remove on; a settling already under way keeps its count.
        m_settleFrames = int(number(1, 3));
    } else if (verb == QStringLiteral("noise")) {
        m_noise = number(1, 0.05);
    } else if (verb == QStringLiteral("garbage")) {
        m_garbageFrames = int(number(1, 1));
    } else if (verb == QStringLiteral("pause")) {
        m_paused = true;
    } else if (verb == QStringLiteral("resume")) {
        m_paused = false;
    } else {
        return QStringLiteral("unknown command: %1").arg(verb);
    }
    return ok ? QString() : QStringLiteral("bad number in: %1").arg(command.simplified());
}

double ScaleSimulator::movingWeight()
{
    // A deterministic wobble around the load, so runs repeat.
    static constexpr double kPattern[] = {1.0, -0.6, 0.3, -0.9, 0.7};
    // From the first step, load 10 with noise 0.05 gives 10.05, 9.97, 10.015, 9.955, 10.035 and
    // starts over.
    return m_load + m_noise * kPattern[m_step++ % std::size(kPattern)];
}

QByteArray ScaleSimulator::nextFrame()
{
    // A pause uses up neither garbage nor settling frames; both go on after "resume".
    if (m_paused)
        return {};
    if (m_garbageFrames > 0) {
        --m_garbageFrames;
        // Has control bytes around it but not one digit, so no weight can be read from it.
        return QByteArrayLiteral("\x02?-x#garbage?\x03\r");
    }
    if (m_framesToSettle > 0) {
        --m_framesToSettle;
        return scaleFrame(m_model, movingWeight(), false, m_chars);
    }
    return scaleFrame(m_model, m_load, true, m_chars);
}

QByteArray unescapeBytes(const QString& text)
{
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= in.size()) {
            out += c;
            continue;
        }
        const char e = in.at(++i);
        switch (e) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x':
            // Needs two characters after the x: "\x02" becomes one byte. With fewer, or with no
            // hex digits, the text is kept as written, because i has not moved past the x.
            if (i + 2 < in.size()) {
                bool ok = false;
                const int code = in.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    out += char(code);
                    i += 2;
                    break;
                }
            }
            out += "\\x";
            break;
        default: out += e; break;
        }
    }
    return out;
}

} // namespace korva::devices
