/*
 * Reads a ZPL job into labels made of draw commands, collecting warnings for what it cannot draw.
 * The job is cut at its prefixes into commands, and these mostly change state: settings such as
 * the default font or label home stay in force across labels, while the pending field gathers
 * position, font, block, barcode and data. Ending the field turns what was gathered into at most
 * one draw command, so the commands within a field may come in different orders. Downloaded
 * graphics go to a store the caller may keep between jobs.
 */
#include "labels/preview/zpl_preview.h"

#include "labels/preview/code128_data.h"
#include "labels/preview/zpl_graphic.h"

#include <QSet>

#include <algorithm>

namespace korva::labels::preview {
namespace {

// Commands that set up the printer or the print run and change nothing on the image.
const QSet<QByteArray>& passedOver()
{
    static const QSet<QByteArray> names{"PQ", "PR", "MD", "MM", "MN", "MT", "LT", "SD", "TA", "JS", "JU",
                                        "JZ", "FX", "PF", "PM", "LS", "CC", "CT", "CD", "MU", "PO"};
    return names;
}

// The comma-separated parameters of one command.
class Params {
public:
    explicit Params(const QByteArray& text) : m_items(text.split(',')) {}

    // QList::value gives an empty item for an index past the end, so omitted trailing parameters
    // read like empty ones.
    QByteArray text(int index) const { return m_items.value(index).trimmed(); }
    bool has(int index) const { return !text(index).isEmpty(); }
    int number(int index, int fallback) const
    {
        bool ok = false;
        const int value = text(index).toInt(&ok);
        // Missing, malformed and out-of-range numbers all take the fallback; callers do their own
        // clamping.
        return ok ? value : fallback;
    }
    double real(int index, double fallback) const
    {
        bool ok = false;
        const double value = text(index).toDouble(&ok);
        return ok ? value : fallback;
    }
    char letter(int index, char fallback) const
    {
        const QByteArray value = text(index).toUpper();
        return value.isEmpty() ? fallback : value.at(0);
    }

private:
    QList<QByteArray> m_items;
};

// Gives nothing for an unknown letter, so that callers can fall back to the orientation set by
// ^FW.
std::optional<Orientation> orientationOf(char letter)
{
    switch (letter) {
    case 'N':
        return Orientation::Normal;
    case 'R':
        return Orientation::Rotated;
    case 'I':
        return Orientation::Inverted;
    case 'B':
        return Orientation::Bottom;
    default:
        return std::nullopt;
    }
}

bool isScalable(QChar font) { return font == u'0' || font == u'@'; }

// The largest font side a printer takes, in dots.
constexpr int kMaxFontDots = 32000;

// A font's size from ^A or ^CF parameters: a missing side follows the other.
ZplFont fontFrom(QChar name, const Params& params, int heightIndex, const ZplFont& fallback)
{
    // With neither side given, both come from the fallback font, even if the name differs.
    ZplFont font{name, fallback.height, fallback.width};
    // A side of 0 or less counts as missing.
    const bool hasHeight = params.has(heightIndex) && params.number(heightIndex, 0) > 0;
    const bool hasWidth = params.has(heightIndex + 1) && params.number(heightIndex + 1, 0) > 0;
    if (hasHeight)
        font.height = std::min(params.number(heightIndex, font.height), kMaxFontDots);
    if (hasWidth)
        font.width = std::min(params.number(heightIndex + 1, font.width), kMaxFontDots);
    // Scalable fonts get a square cell; the others keep the 9 by 5 proportion of the default font,
    // so height 18 gives width 10. The lower bound keeps a height of 1 from giving width 0.
    if (hasHeight && !hasWidth)
        font.width = isScalable(name) ? font.height : std::max(1, font.height * 5 / 9);
    if (hasWidth && !hasHeight)
        font.height = font.width;
    return font;
}

// Replaces "<indicator>XX" hex pairs by their bytes.
QByteArray hexDecoded(const QByteArray& data, char indicator)
{
    QByteArray out;
    for (int i = 0; i < data.size(); ++i) {
        // Both digits must be present: "_41" with indicator "_" becomes "A", while an indicator
        // with fewer than two characters after it, or with no valid hex there, stays as text.
        if (data.at(i) == indicator && i + 2 < data.size()) {
            bool ok = false;
            const int value = data.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 2;
                continue;
            }
        }
        out += data.at(i);
    }
    return out;
}

// The text after the `commas`-th comma: graphic data, which has commas of its own.
QByteArray afterCommas(const QByteArray& text, int commas)
{
    // Starting at -1 makes the first search begin at 0, and makes zero commas return the whole
    // text. Too few commas give empty data.
    int at = -1;
    for (int i = 0; i < commas; ++i) {
        at = int(text.indexOf(',', at + 1));
        if (at < 0)
            return {};
    }
    return text.mid(at + 1);
}

// A stored graphic's name as recalled: without its drive, ".GRF" when it has no extension.
QString graphicName(const QByteArray& text)
{
    // Both storing and recalling go through here, so "R:logo" and "LOGO.GRF" meet under the same
    // key, "LOGO.GRF".
    QString name = QString::fromLatin1(text.split(',').constFirst()).trimmed().toUpper();
    if (name.size() > 1 && name.at(1) == u':')
        name = name.mid(2);
    if (!name.contains(u'.'))
        name += QStringLiteral(".GRF");
    return name;
}

// Holds the state of one pass over one job. The pending field is replaced at ^XA and whenever a
// field ends; the other settings last until a command changes them.
class Parser {
public:
    Parser(const QByteArray& job, StoredGraphics& memory) : m_job(job), m_memory(memory)
    {
        // Line breaks are removed up front, so a command name, field data or graphic data may run
        // across lines.
        m_job.replace('\r', QByteArray()).replace('\n', QByteArray());
    }

    ZplJob run()
    {
        // Anything before the first prefix is skipped.
        int at = nextPrefix(0, false);
        while (at < m_job.size()) {
            const char prefix = m_job.at(at);
            QByteArray name = commandName(at + 1);
            // Taken before the name is shortened below, so the parameters start after the font
            // letter too.
            const int paramsFrom = at + 1 + int(name.size());
            name = name.toUpper();
            // The font is part of the command name here: "^A0N,30" is read as name "A0" with
            // parameters "N,30". The letter is put aside for labelCommand, which then sees plain
            // "A".
            if (name.startsWith('A') && prefix == '^') {
                m_fontName = name.size() > 1 ? QChar(QLatin1Char(name.at(1))) : QChar(u'A');
                name = "A";
            }
            // A "~" inside field data or a comment is ordinary text there; only "^" ends it.
            const bool fieldData = prefix == '^' && (name == "FD" || name == "FV" || name == "FX");
            const int end = nextPrefix(paramsFrom, fieldData);
            command(prefix, name, m_job.mid(paramsFrom, end - paramsFrom));
            at = end;
        }
        // A job that stops without ^XZ still yields its last label, with the field that was
        // pending.
        if (m_inLabel) {
            endField();
            m_result.labels << m_label;
        }
        return m_result;
    }

private:
    // What the commands of one field have set so far. The optionals tell "not given" from a given
    // value, so that endField can choose what to draw and where to use defaults.
    struct Field {
        FieldPlacement at;
        std::optional<ZplFont> font;
        std::optional<FieldBlock> block;
        std::optional<char> hexIndicator;
        std::optional<BarcodeCommand> barcode;
        // Kept here because the barcode's data is only converted in endField, once it is known.
        char barcodeMode = 'N';
        std::optional<BoxCommand> box;
        std::optional<GraphicCommand> graphic;
        std::optional<QByteArray> data;
        // Set for barcode types the preview does not draw, so that their data does not show up as
        // text.
        bool undrawn = false;
    };

    // A command's name: the two characters after its prefix, fewer where a prefix or the end comes.
    QByteArray commandName(int from) const
    {
        QByteArray name;
        for (int i = from; i < m_job.size() && name.size() < 2 && m_job.at(i) != '^' && m_job.at(i) != '~'; ++i)
            name += m_job.at(i);
        return name;
    }

    int nextPrefix(int from, bool fieldData) const
    {
        for (int i = from; i < m_job.size(); ++i) {
            const char c = m_job.at(i);
            if (c == '^' || (c == '~' && !fieldData))
                return i;
        }
        return int(m_job.size());
    }

    void warn(const QString& text)
    {
        // A repeated message is kept once, so a job with many labels does not repeat it for each
        // of them.
        if (!m_result.warnings.contains(text))
            m_result.warnings << text;
    }

    // Handles what begins or ends a label or is independent of it, then passes the rest to
    // labelCommand. That is also reached outside a label, so settings made before ^XA take effect.
    void command(char prefix, const QByteArray& name, const QByteArray& text)
    {
        const Params params(text);
        if (prefix == '^' && name == "XA") {
            m_inLabel = true;
            // Sizes set earlier carry over to the new label.
            m_label = ZplLabel{m_width, m_length, {}};
            m_field = Field{};
            return;
        }
        if (prefix == '^' && name == "XZ") {
            if (m_inLabel) {
                // Must run while m_inLabel is still true, or endField would discard a field that
                // lacks its ^FS.
                endField();
                m_result.labels << m_label;
            }
            m_inLabel = false;
            return;
        }
        if (prefix == '^' && name == "CI") {
            // ^CI28 selects UTF-8; other values are read as Latin-1.
            m_utf8 = params.number(0, 0) == 28;
            return;
        }
        // Checked for both prefixes and before the final warning, so these commands leave no trace
        // in the result.
        if (passedOver().contains(name))
            return;
        if (prefix == '~' && name == "DG") {
            downloadGraphic(params, text);
            return;
        }
        if (prefix == '^' && labelCommand(name, params, text))
            return;
        if (prefix == '^' && name.startsWith('B'))
            m_field.undrawn = true; // a barcode not drawn: its data is no text either
        warn(QStringLiteral("%1%2 not drawn").arg(QLatin1Char(prefix)).arg(QString::fromLatin1(name)));
    }

    // A command inside the label; false when it is not one the preview knows.
    bool labelCommand(const QByteArray& name, const Params& params, const QByteArray& text)
    {
        if (name == "FO" || name == "FT") {
            // Label home is added when the position is read, so a later ^LH does not move this
            // field.
            m_field.at.origin = m_home + QPoint(params.number(0, 0), params.number(1, 0));
            m_field.at.typeset = name == "FT";
        } else if (name == "A") {
            // The blank fallback is no valid orientation, so a missing letter takes the one from
            // ^FW.
            m_field.at.orientation = orientationOf(params.letter(0, ' ')).value_or(m_orientation);
            m_field.font = fontFrom(m_fontName, params, 1, m_defaultFont);
        } else if (name == "CF") {
            const QChar fontName = params.has(0) ? QChar(QLatin1Char(params.letter(0, 'A'))) : m_defaultFont.name;
            m_defaultFont = fontFrom(fontName, params, 1, m_defaultFont);
        } else if (name == "FW") {
            m_orientation = orientationOf(params.letter(0, 'N')).value_or(m_orientation);
        } else if (name == "FD" || name == "FV") {
            m_field.data = text;
        } else if (name == "FS") {
            endField();
        } else if (name == "FH") {
            m_field.hexIndicator = text.isEmpty() ? '_' : text.at(0);
        } else if (name == "FB") {
            // At least one line, since layoutText uses `lines - 1` as the last row's index.
            m_field.block = FieldBlock{params.number(0, 0), std::max(1, params.number(1, 1)), params.number(2, 0),
                                       QChar(QLatin1Char(params.letter(3, 'L'))), params.number(4, 0)};
        } else if (name == "FR") {
            m_field.at.reverse = true;
        } else if (name == "GB") {
            graphicBox(params);
        } else if (name == "GF") {
            graphicField(params, text);
        } else if (name == "XG") {
            recallGraphic(params, text);
        } else if (name == "BY") {
            // Parameters left out keep their current value. A barcode copies these settings when
            // its own command is read, so ^BY has to come before it.
            m_moduleWidth = std::clamp(params.number(0, m_moduleWidth), 1, 10);
            m_wideRatio = std::clamp(params.real(1, m_wideRatio), 2.0, 3.0);
            m_barHeight = std::max(1, params.number(2, m_barHeight));
        } else if (name == "BC" || name == "BE" || name == "B2") {
            barcode(name, params);
        } else if (name == "PW") {
            m_width = std::max(0, params.number(0, m_width));
            // Set both on the current label and as the default for those that follow.
            m_label.width = m_width;
        } else if (name == "LL") {
            m_length = std::max(0, params.number(0, m_length));
            m_label.length = m_length;
        } else if (name == "LH") {
            m_home = QPoint(params.number(0, 0), params.number(1, 0));
        } else {
            return false;
        }
        return true;
    }

    void graphicBox(const Params& params)
    {
        BoxCommand box;
        box.thickness = std::max(1, params.number(2, 1));
        box.width = std::max(box.thickness, params.number(0, 1));
        box.height = std::max(box.thickness, params.number(1, 1));
        box.white = params.letter(3, 'B') == 'W';
        box.rounding = std::clamp(params.number(4, 0), 0, 8);
        m_field.box = box;
    }

    void downloadGraphic(const Params& params, const QByteArray& text)
    {
        QString why;
        // The data comes from the raw text rather than from the split parameters, because its
        // commas are row ends. Here it follows name, total bytes and bytes per row.
        const QImage bitmap = zplGraphic(afterCommas(text, 3), params.number(1, 0), params.number(2, 0), why);
        if (bitmap.isNull())
            warn(QStringLiteral("~DG %1: %2").arg(graphicName(text), why));
        else
            m_memory.insert(graphicName(text), bitmap);
    }

    void graphicField(const Params& params, const QByteArray& text)
    {
        if (params.letter(0, 'A') != 'A') {
            warn(QStringLiteral("^GF binary or compressed binary data not drawn"));
            return;
        }
        QString why;
        // One comma more than for ~DG: format letter, a count not used here, total bytes and bytes
        // per row come before the data.
        const QImage bitmap = zplGraphic(afterCommas(text, 4), params.number(2, 0), params.number(3, 0), why);
        if (bitmap.isNull())
            warn(QStringLiteral("^GF: %1").arg(why));
        else
            m_field.graphic = GraphicCommand{{}, bitmap, 1, 1};
    }

    void recallGraphic(const Params& params, const QByteArray& text)
    {
        const QString name = graphicName(text);
        if (!m_memory.contains(name)) {
            warn(QStringLiteral("^XG %1 is not in the printer's memory").arg(name));
            return;
        }
        // The command holds its own QImage, which shares pixels until changed, so a later download
        // under the same name does not alter it.
        m_field.graphic = GraphicCommand{{}, m_memory.value(name), std::clamp(params.number(1, 1), 1, 10),
                                         std::clamp(params.number(2, 1), 1, 10)};
    }

    void barcode(const QByteArray& name, const Params& params)
    {
        BarcodeCommand code;
        // The barcode keeps its orientation apart from the field's, which an ^A in the same field
        // may set.
        code.at.orientation = orientationOf(params.letter(0, ' ')).value_or(m_orientation);
        // Without a height of its own the barcode takes the one from ^BY.
        code.height = std::max(1, params.number(1, m_barHeight));
        code.interpretation = params.letter(2, 'Y') == 'Y';
        code.interpretationAbove = params.letter(3, 'N') == 'Y';
        code.moduleWidth = m_moduleWidth;
        code.wideRatio = m_wideRatio;
        if (name == "BE") {
            code.symbology = Symbology::Ean13;
        } else if (name == "B2") {
            code.symbology = Symbology::Interleaved2of5;
            code.checkDigit = params.letter(4, 'N') == 'Y';
        } else {
            // Only ^BC has a mode; endField hands it to code128Data.
            m_field.barcodeMode = params.letter(5, 'N');
            if (params.letter(4, 'N') == 'Y')
                warn(QStringLiteral("^BC check digit not drawn"));
        }
        m_field.barcode = code;
    }

    // Runs after the hex pairs are decoded, so a UTF-8 character may be written as several pairs:
    // "_C3_A9" becomes "é" under ^CI28.
    QString decoded(const QByteArray& bytes) const
    {
        return m_utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }

    void endField()
    {
        // The pending field is emptied before anything else, so the early returns below cannot
        // leak settings into the next field.
        Field field = std::exchange(m_field, Field{});
        if (!m_inLabel || field.undrawn)
            return;
        // The order decides when a field has several contents: a box wins over a graphic, and both
        // win over data.
        if (field.box) {
            BoxCommand box = *field.box;
            // The placement is copied only now, so ^FO or ^FR may also follow the command that set
            // the content.
            box.at = field.at;
            m_label.commands << box;
            return;
        }
        if (field.graphic) {
            GraphicCommand graphic = *field.graphic;
            graphic.at = field.at;
            m_label.commands << graphic;
            return;
        }
        // A field with a barcode or font but no data draws nothing.
        if (!field.data)
            return;
        const QByteArray data = field.hexIndicator ? hexDecoded(*field.data, *field.hexIndicator) : *field.data;
        if (field.barcode) {
            BarcodeCommand code = *field.barcode;
            // Saved because the next line overwrites the whole placement, including the
            // orientation the barcode command gave.
            const Orientation orientation = code.at.orientation;
            code.at = field.at;
            code.at.orientation = orientation;
            if (code.symbology == Symbology::Code128) {
                // May turn the symbology into GS1-128, which is why it is taken from the result
                // along with the data.
                const Code128Data converted = code128Data(data, field.barcodeMode, m_result.warnings);
                code.symbology = converted.symbology;
                code.data = converted.data;
            } else {
                code.data = data;
            }
            m_label.commands << code;
            return;
        }
        TextCommand text;
        text.at = field.at;
        // Without ^A the field has no orientation of its own, so the one in force at its end
        // applies.
        if (!field.font)
            text.at.orientation = m_orientation;
        text.font = field.font.value_or(m_defaultFont);
        text.block = field.block;
        text.text = decoded(data);
        m_label.commands << text;
    }

    QByteArray m_job;
    // The caller's store, or one local to parseZpl; it must outlive the parser.
    StoredGraphics& m_memory;
    ZplJob m_result;
    ZplLabel m_label;
    Field m_field;
    bool m_inLabel = false;
    bool m_utf8 = false;
    // Set by run() from the command name and read when labelCommand handles ^A.
    QChar m_fontName = u'A';
    ZplFont m_defaultFont;
    Orientation m_orientation = Orientation::Normal;
    QPoint m_home;
    int m_width = 0;
    int m_length = 0;
    int m_moduleWidth = 2;
    double m_wideRatio = 3.0;
    int m_barHeight = 10;
};

} // namespace

bool looksLikeZpl(const QByteArray& job) { return job.contains("^XA") || job.contains("^xa"); }

ZplJob parseZpl(const QByteArray& job, StoredGraphics* memory)
{
    // Without a store from the caller, graphics live for this job only: those it downloads can
    // still be recalled within it.
    StoredGraphics own;
    return Parser(job, memory ? *memory : own).run();
}

} // namespace korva::labels::preview
