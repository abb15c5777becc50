#include "labels/etiqueta_caixa.h"
#include "labels/preview/zpl_preview.h"
#include "labels/preview/zpl_raster.h"
#include "labels_fixture.h"
#include "program_run.h"
#include "test_registry.h"

#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

using namespace korva;
using namespace korva::labels::preview;

namespace {

constexpr int kDpi = 203;

QString orientationLetter(Orientation orientation)
{
    switch (orientation) {
    case Orientation::Rotated:
        return QStringLiteral("R");
    case Orientation::Inverted:
        return QStringLiteral("I");
    case Orientation::Bottom:
        return QStringLiteral("B");
    case Orientation::Normal:
        break;
    }
    return QStringLiteral("N");
}

QString placement(const FieldPlacement& at)
{
    return QStringLiteral("%1 %2,%3 %4%5")
        .arg(at.typeset ? QStringLiteral("FT") : QStringLiteral("FO"))
        .arg(at.origin.x())
        .arg(at.origin.y())
        .arg(orientationLetter(at.orientation), at.reverse ? QStringLiteral(" reverse") : QString());
}

QString symbologyName(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Gs1_128:
        return QStringLiteral("gs1-128");
    case Symbology::Ean13:
        return QStringLiteral("ean13");
    case Symbology::Interleaved2of5:
        return QStringLiteral("i2of5");
    case Symbology::Code128:
        break;
    }
    return QStringLiteral("code128");
}

// One drawing command in words, so that a table row can say what a field must become.
QString described(const DrawCommand& command)
{
    if (const auto* text = std::get_if<TextCommand>(&command)) {
        QString words = QStringLiteral("text %1 font %2 %3x%4")
                            .arg(placement(text->at), text->font.name)
                            .arg(text->font.height)
                            .arg(text->font.width);
        if (text->block)
            words += QStringLiteral(" block %1,%2,%3,%4,%5")
                         .arg(text->block->width)
                         .arg(text->block->lines)
                         .arg(text->block->lineSpacing)
                         .arg(text->block->justification)
                         .arg(text->block->hangingIndent);
        return words + QStringLiteral(" \"%1\"").arg(text->text);
    }
    if (const auto* box = std::get_if<BoxCommand>(&command))
        return QStringLiteral("box %1 %2x%3 thickness %4 %5 rounding %6")
            .arg(placement(box->at))
            .arg(box->width)
            .arg(box->height)
            .arg(box->thickness)
            .arg(box->white ? QStringLiteral("white") : QStringLiteral("black"))
            .arg(box->rounding);
    if (const auto* graphic = std::get_if<GraphicCommand>(&command)) {
        QStringList rows;
        for (int y = 0; y < graphic->bitmap.height(); ++y) {
            QString row;
            for (int x = 0; x < graphic->bitmap.width(); ++x)
                row += graphic->bitmap.pixelIndex(x, y) == 1 ? u'#' : u'.';
            rows << row;
        }
        return QStringLiteral("graphic %1 magnified %2x%3 %4")
            .arg(placement(graphic->at))
            .arg(graphic->magnificationX)
            .arg(graphic->magnificationY)
            .arg(rows.join(u'|'));
    }
    const auto& code = std::get<BarcodeCommand>(command);
    return QStringLiteral("%1 %2 module %3 ratio %4 height %5 text %6%7 \"%8\"")
        .arg(symbologyName(code.symbology), placement(code.at))
        .arg(code.moduleWidth)
        .arg(code.wideRatio)
        .arg(code.height)
        .arg(code.interpretation ? (code.interpretationAbove ? QStringLiteral("above") : QStringLiteral("below"))
                                 : QStringLiteral("none"),
             code.checkDigit ? QStringLiteral(" check") : QString(),
             QString::fromLatin1(code.data));
}

QStringList describedCommands(const QByteArray& zpl)
{
    QStringList words;
    for (const ZplLabel& label : parseZpl(zpl).labels) {
        for (const DrawCommand& command : label.commands)
            words << described(command);
    }
    return words;
}

// The barcodes zbarimg reads in the image, one per line.
QStringList decoded(const QString& png)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    if (!zbar.waitForFinished(30000))
        return {QStringLiteral("zbarimg did not finish")};
    QStringList codes = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

QString savedPreview(const QByteArray& zpl, const QString& path, int dpi = kDpi)
{
    const LabelPreview preview = previewZpl(zpl, dpi);
    return !preview.image.isNull() && preview.image.save(path, "PNG") ? path : QString();
}

// The smallest rectangle holding every pixel darker than mid-grey; empty for a blank image.
QRect inkBounds(const QImage& image, const QRect& within = {})
{
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                bounds = bounds.united(QRect(x, y, 1, 1));
        }
    }
    return bounds;
}

bool isDark(const QImage& image, QPoint point) { return qGray(image.pixel(point)) < 128; }

} // namespace

// Label preview: ZPL read into drawing commands, drawn where the printer would put them, and
// barcodes that scan back to their data.
class LabelPreviewTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

    QString file(const QString& name) const { return m_folder.filePath(name); }

private Q_SLOTS:
    void fieldsReadAsThePrinterReadsThem_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("^FO and ^A0 with height and width")
            << QByteArray("^XA^FO10,20^A0N,30,25^FDAbc^FS^XZ") << QStringList{"text FO 10,20 N font 0 30x25 \"Abc\""};
        QTest::newRow("^A0 height only: as wide as high")
            << QByteArray("^XA^FO0,0^A0N,44^FDx^FS^XZ") << QStringList{"text FO 0,0 N font 0 44x44 \"x\""};
        QTest::newRow("a font larger than a printer takes: 32000 dots")
            << QByteArray("^XA^FO0,0^ADN,1230112612^FDx^FS^XZ") << QStringList{"text FO 0,0 N font D 32000x17777 \"x\""};
        QTest::newRow("^A@ stored font approximated, turned R")
            << QByteArray("^XA^FO5,6^A@R,30,20,E:ARIAL.TTF^FDx^FS^XZ")
            << QStringList{"text FO 5,6 R font @ 30x20 \"x\""};
        QTest::newRow("^CF default font for fields without ^A")
            << QByteArray("^XA^CF0,40^FO1,2^FDa^FS^FO3,4^ADN,18,10^FDb^FS^FO5,6^FDc^FS^XZ")
            << QStringList{"text FO 1,2 N font 0 40x40 \"a\"", "text FO 3,4 N font D 18x10 \"b\"",
                           "text FO 5,6 N font 0 40x40 \"c\""};
        QTest::newRow("printer's own default font without ^CF")
            << QByteArray("^XA^FO0,0^FDx^FS^XZ") << QStringList{"text FO 0,0 N font A 9x5 \"x\""};
        QTest::newRow("^LH added to ^FO and ^FT, ^FW turns fields")
            << QByteArray("^XA^LH30,40^FWB^FO10,20^A0,20^FDa^FS^FT1,2^FDb^FS^XZ")
            << QStringList{"text FO 40,60 B font 0 20x20 \"a\"", "text FT 31,42 B font A 9x5 \"b\""};
        QTest::newRow("^FB field block, ^FR reverse")
            << QByteArray("^XA^FO0,0^A0N,30^FB300,3,4,C,10^FR^FDx^FS^XZ")
            << QStringList{"text FO 0,0 N reverse font 0 30x30 block 300,3,4,C,10 \"x\""};
        QTest::newRow("^FB defaults: one line, left")
            << QByteArray("^XA^FO0,0^FB200^FDx^FS^XZ")
            << QStringList{"text FO 0,0 N font A 9x5 block 200,1,0,L,0 \"x\""};
        QTest::newRow("^GB horizontal line: height raised to the thickness")
            << QByteArray("^XA^FO1,2^GB100,0,3^FS^XZ")
            << QStringList{"box FO 1,2 N 100x3 thickness 3 black rounding 0"};
        QTest::newRow("^GB white rounded box")
            << QByteArray("^XA^FO0,0^GB50,60,5,W,3^FS^XZ")
            << QStringList{"box FO 0,0 N 50x60 thickness 5 white rounding 3"};
        QTest::newRow("^GB defaults and rounding past 8")
            << QByteArray("^XA^FO0,0^GB^FS^FO0,0^GB10,10,2,B,12^FS^XZ")
            << QStringList{"box FO 0,0 N 1x1 thickness 1 black rounding 0",
                           "box FO 0,0 N 10x10 thickness 2 black rounding 8"};
        QTest::newRow("^BY sets module, ratio and the height ^BC leaves out")
            << QByteArray("^XA^BY3,2.5,70^FO0,0^BCN,,N,N^FD123^FS^XZ")
            << QStringList{"code128 FO 0,0 N module 3 ratio 2.5 height 70 text none \"123\""};
        QTest::newRow("^BY out of range clamped, kept for the next label")
            << QByteArray("^XA^BY20,9^FO0,0^BCN,50^FDa^FS^XZ^XA^FO0,0^BCN,50,Y,Y^FDb^FS^XZ")
            << QStringList{"code128 FO 0,0 N module 10 ratio 3 height 50 text below \"a\"",
                           "code128 FO 0,0 N module 10 ratio 3 height 50 text above \"b\""};
        QTest::newRow("^BC subset codes dropped, >< is >")
            << QByteArray("^XA^FO0,0^BCN,90,Y,N,N^FD>:AB>5123>6C><D^FS^XZ")
            << QStringList{"code128 FO 0,0 N module 2 ratio 3 height 90 text below \"AB123C>D\""};
        QTest::newRow("^BC >;>8: GS1-128 split at fixed lengths and FNC1")
            << QByteArray("^XA^FO0,0^BCN,90,Y,N,N^FD>;>80107891234567895310300123410ABC>8211^FS^XZ")
            << QStringList{"gs1-128 FO 0,0 N module 2 ratio 3 height 90 text below "
                           "\"[01]07891234567895[3103]001234[10]ABC[21]1\""};
        QTest::newRow("^BC mode D with parentheses")
            << QByteArray("^XA^FT10,200^BCR,90,Y,N,N,D^FD(01)07891234567895(3102)008120^FS^XZ")
            << QStringList{"gs1-128 FT 10,200 R module 2 ratio 3 height 90 text below "
                           "\"[01]07891234567895[3102]008120\""};
        QTest::newRow("^BE and ^B2 with check digit")
            << QByteArray("^XA^BY2,2.5^FO0,0^BEN,80,Y,N^FD789123456789^FS^FO0,100^B2N,60,N,N,Y^FD1234^FS^XZ")
            << QStringList{"ean13 FO 0,0 N module 2 ratio 2.5 height 80 text below \"789123456789\"",
                           "i2of5 FO 0,100 N module 2 ratio 2.5 height 60 text none check \"1234\""};
        QTest::newRow("line breaks ignored, field without ^FS ends with the label")
            << QByteArray("^XA\r\n^FO1,1\r\n^FDab\r\ncd\r\n^XZ") << QStringList{"text FO 1,1 N font A 9x5 \"abcd\""};
        QTest::newRow("fields outside ^XA..^XZ not drawn")
            << QByteArray("^FO0,0^FDout^FS^XA^FO0,0^FDin^FS^XZ^FO0,0^FDafter^FS")
            << QStringList{"text FO 0,0 N font A 9x5 \"in\""};
    }
    void fieldsReadAsThePrinterReadsThem()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QStringList, expected);
        QCOMPARE(describedCommands(zpl), expected);
    }

    void graphicsDecoded_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QStringList>("expected");
        const QString blank(16, u'.');
        QTest::newRow("^GF plain hex, missing rows blank")
            << QByteArray("^XA^FO3,4^GFA,4,4,2,F00F^FS^XZ")
            << QStringList{"graphic FO 3,4 N magnified 1x1 ####........####|" + blank};
        QTest::newRow("^GF repeat counts and a comma ending a row")
            << QByteArray("^XA^FO0,0^GFA,6,6,2,HFH0,IA^FS^XZ")
            << QStringList{"graphic FO 0,0 N magnified 1x1 ########........|" + blank + "|#.#.#.#.#.#.....",};
        QTest::newRow("^GF ! fills the row with ones, : repeats it")
            << QByteArray("^XA^FO0,0^GFA,6,6,2,0!:,^FS^XZ")
            << QStringList{"graphic FO 0,0 N magnified 1x1 ....############|....############|" + blank};
        QTest::newRow("^GF counts of twenty")
            << QByteArray("^XA^FO0,0^GFA,12,12,12,gHF^FS^XZ")
            << QStringList{"graphic FO 0,0 N magnified 1x1 " + QString(88, u'#') + QString(8, u'.')};
        QTest::newRow("~DG then ^XG magnified, from any drive")
            << QByteArray("~DGR:SQ.GRF,2,1,C0:^XA^FO5,6^XGE:SQ.GRF,2,3^FS^XZ")
            << QStringList{"graphic FO 5,6 N magnified 2x3 ##......|##......"};
        QTest::newRow("~DG name without extension") << QByteArray("~DGLOGO,1,1,80^XA^FO0,0^XGLOGO.GRF^FS^XZ")
                                                    << QStringList{"graphic FO 0,0 N magnified 1x1 #......."};
    }
    void graphicsDecoded()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QStringList, expected);
        QCOMPARE(describedCommands(zpl), expected);
    }

    void graphicsKeptFromJobToJob()
    {
        StoredGraphics memory;
        QVERIFY(parseZpl("~DGR:LOGO.GRF,2,1,FFFF", &memory).warnings.isEmpty());
        const ZplJob label = parseZpl("^XA^FO0,0^XGR:LOGO.GRF,1,1^FS^XZ", &memory);
        QVERIFY(label.warnings.isEmpty());
        QCOMPARE(described(label.labels.constFirst().commands.constFirst()),
                 QStringLiteral("graphic FO 0,0 N magnified 1x1 ########|########"));
        QCOMPARE(parseZpl("^XA^FO0,0^XGR:OTHER.GRF^FS^XZ", &memory).warnings,
                 QStringList{"^XG OTHER.GRF is not in the printer's memory"});
    }

    void fieldTextDecoded_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("^FH with ^CI28: UTF-8 bytes") << QByteArray("^XA^CI28^FO0,0^FH^FDPe_C3_A7as_20_C3_A0_2C^FS^XZ")
                                                     << QStringLiteral("Peças à,");
        QTest::newRow("^FH lower-case hex") << QByteArray("^XA^CI28^FO0,0^FH^FDa_c3_a9^FS^XZ") << QStringLiteral("aé");
        QTest::newRow("^FH own indicator, caret escaped")
            << QByteArray("^XA^FO0,0^FH\\^FDa\\5Eb_41^FS^XZ") << QStringLiteral("a^b_41");
        QTest::newRow("^FH without ^CI28: Latin-1 byte") << QByteArray("^XA^FO0,0^FH^FDP_E7a^FS^XZ")
                                                         << QStringLiteral("Pça");
        QTest::newRow("^FH applies to its field only")
            << QByteArray("^XA^FO0,0^FH^FD_41^FS^FO0,0^FD_41^FS^XZ") << QStringLiteral("A|_41");
        QTest::newRow("broken escape kept as written") << QByteArray("^XA^FO0,0^FH^FDa_4^FS^FO0,0^FH^FDb_ZZ_^FS^XZ")
                                                       << QStringLiteral("a_4|b_ZZ_");
        QTest::newRow("UTF-8 with ^CI28") << QByteArray("^XA^CI28^FO0,0^FDFabricação^FS^XZ")
                                          << QStringLiteral("Fabricação");
        QTest::newRow("UTF-8 without ^CI28 read as the printer reads it")
            << QByteArray("^XA^FO0,0^FDção^FS^XZ") << QString::fromLatin1(QByteArray("ção"));
        QTest::newRow("^CI28 holds for the next label") << QByteArray("^XA^CI28^XZ^XA^FO0,0^FDé^FS^XZ")
                                                        << QStringLiteral("é");
        QTest::newRow("tilde inside field data") << QByteArray("^XA^FO0,0^FDa~b^FS^XZ") << QStringLiteral("a~b");
    }
    void fieldTextDecoded()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QString, expected);
        QStringList texts;
        for (const ZplLabel& label : parseZpl(zpl).labels) {
            for (const DrawCommand& command : label.commands)
                texts << std::get<TextCommand>(command).text;
        }
        QCOMPARE(texts.join(u'|'), expected);
    }

    void unknownCommandsReportedNotDrawn_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("labels");
        QTest::newRow("graphics and unknown commands")
            << QByteArray("^XA^PQ2^PR4^MD10^FO0,0^BQN,2,4^FDQA,x^FS^FO0,0^GFB,2,2,1,\x01\x02^FS^ZZ9"
                          "^FO5,5^A0N,20^FDok^FS^XZ")
            << QStringList{"^BQ not drawn", "^GF binary or compressed binary data not drawn", "^ZZ not drawn"} << 1;
        QTest::newRow("graphics that do not fit")
            << QByteArray("~DGR:A.GRF,3,2,FFFFFF~DGR:B.GRF,2,1,:Z64:eJwLAAA=^XA^FO0,0^XGR:A.GRF^FS^XZ")
            << QStringList{"~DG A.GRF: graphic of 3 bytes in rows of 2 not drawn", "~DG B.GRF: Z64/B64 graphic data not drawn",
                           "^XG A.GRF is not in the printer's memory"} << 1;
        QTest::newRow("cut short") << QByteArray("^XA^FO10,10^A0N,20^FDcut^") << QStringList{"^ not drawn"} << 1;
        QTest::newRow("bare prefixes and garbage")
            << QByteArray("^XA^^~~\x01\xff^FO^A^GB,,,^BC^FS^XZ")
            << QStringList{"^ not drawn", "~ not drawn", QString::fromLatin1("~\x01\xff not drawn")} << 1;
        QTest::newRow("not ZPL at all") << QByteArray("N\nA50,0,0,1,1,1,N,\"EPL\"\nP1\n") << QStringList{} << 0;
        QTest::newRow("GS1 data that is no element string")
            << QByteArray("^XA^FO0,0^BCN,50^FD>;>8ABC^FS^XZ")
            << QStringList{"GS1 data does not split into application identifiers, drawn as Code 128: ABC"} << 1;
    }
    void unknownCommandsReportedNotDrawn()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QStringList, warnings);
        QFETCH(int, labels);
        const ZplJob job = parseZpl(zpl);
        QCOMPARE(job.warnings, warnings);
        QCOMPARE(job.labels.size(), labels);
        const LabelPreview preview = previewZpl(zpl, kDpi);
        QCOMPARE(preview.image.isNull(), labels == 0);
    }

    void barcodeEncodingFailureReported()
    {
        const LabelPreview preview = previewZpl("^XA^FO10,10^BEN,80^FDnot digits^FS^XZ", kDpi);
        QVERIFY(!preview.image.isNull());
        QCOMPARE(preview.warnings.size(), 1);
        QVERIFY2(preview.warnings.constFirst().startsWith("barcode \"not digits\" not drawn: "),
                 qPrintable(preview.warnings.constFirst()));
    }

    void textDrawnInItsField_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QRect>("field"); // where the ink must be, turned as the field is
        QTest::newRow("^FO normal") << QByteArray("^A0N,40,40^FO100,60^FDÁgua^FS") << QRect(100, 60, 120, 40);
        QTest::newRow("^FO rotated") << QByteArray("^A0R,40,40^FO100,60^FDÁgua^FS") << QRect(100, 60, 40, 120);
        QTest::newRow("^FO inverted") << QByteArray("^A0I,40,40^FO100,60^FDÁgua^FS") << QRect(100, 60, 120, 40);
        QTest::newRow("^FO bottom up") << QByteArray("^A0B,40,40^FO100,60^FDÁgua^FS") << QRect(100, 60, 40, 120);
        QTest::newRow("^FT on the baseline") << QByteArray("^A0N,40,40^FT100,100^FDÁgua^FS") << QRect(100, 55, 120, 55);
        QTest::newRow("^LH moves the field") << QByteArray("^LH50,20^A0N,40,40^FO50,40^FDÁgua^FS")
                                             << QRect(100, 60, 120, 40);
        QTest::newRow("^FB centred") << QByteArray("^A0N,40,40^FO0,60^FB400,1,0,C^FDÁgua^FS")
                                     << QRect(140, 60, 120, 40);
        QTest::newRow("^FB right") << QByteArray("^A0N,40,40^FO0,60^FB400,1,0,R^FDÁgua^FS") << QRect(280, 60, 120, 40);
        QTest::newRow("^FB wraps into lines")
            << QByteArray("^A0N,40,40^FO100,60^FB130,3,10^FDÁgua Água Água^FS") << QRect(100, 60, 130, 140);
        QTest::newRow("^FB line break \\&") << QByteArray("^A0N,40,40^FO100,60^FB300,2^FDÁgua\\&Água^FS")
                                           << QRect(100, 60, 120, 80);
    }
    void textDrawnInItsField()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QRect, field);
        const QByteArray job = "^XA^CI28^PW400^LL300" + zpl + "^XZ";
        const LabelPreview preview = previewZpl(job, kDpi);
        QCOMPARE(preview.image.size(), QSize(400, 300));
        const QRect ink = inkBounds(preview.image);
        // The stand-in font is not the printer's: a few dots of slack around the field.
        const QRect allowed = field.adjusted(-4, -4, 4, 4);
        QVERIFY2(allowed.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                       .arg(ink.x())
                                                       .arg(ink.y())
                                                       .arg(ink.width())
                                                       .arg(ink.height())));
        // And it fills the field rather than a corner of it.
        QVERIFY2(ink.width() * 2 > field.width() && ink.height() * 2 > field.height(),
                 qPrintable(QStringLiteral("ink only %1x%2").arg(ink.width()).arg(ink.height())));
    }

    void accentDrawnOnTopOfItsLetter_data()
    {
        // "Á" reaches past the cap height of "A", towards the top of the turned glyphs.
        QTest::addColumn<QByteArray>("orientation");
        QTest::addColumn<int>("side"); // 0 top, 1 right, 2 bottom, 3 left of the picture
        QTest::newRow("N: above") << QByteArray("N") << 0;
        QTest::newRow("R: to the right") << QByteArray("R") << 1;
        QTest::newRow("I: below") << QByteArray("I") << 2;
        QTest::newRow("B: to the left") << QByteArray("B") << 3;
    }
    void accentDrawnOnTopOfItsLetter()
    {
        QFETCH(QByteArray, orientation);
        QFETCH(int, side);
        const QByteArray field = "^XA^CI28^PW200^LL200^FO60,60^A0" + orientation + ",40^FH^FD";
        const QRect accented = inkBounds(previewZpl(field + "_C3_81^FS^XZ", kDpi).image);
        const QRect plain = inkBounds(previewZpl(field + "A^FS^XZ", kDpi).image);
        QVERIFY(!plain.isEmpty());
        const int reach[] = {plain.top() - accented.top(), accented.right() - plain.right(),
                             accented.bottom() - plain.bottom(), plain.left() - accented.left()};
        QVERIFY2(reach[side] > 3, qPrintable(QStringLiteral("accent reaches %1 dots further").arg(reach[side])));
    }

    void boxesAndReverse_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("dark");
        QTest::newRow("frame: its edge") << QByteArray("^FO10,10^GB100,60,5^FS") << QPoint(12, 40) << true;
        QTest::newRow("frame: hollow inside") << QByteArray("^FO10,10^GB100,60,5^FS") << QPoint(60, 40) << false;
        QTest::newRow("frame: nothing past it") << QByteArray("^FO10,10^GB100,60,5^FS") << QPoint(112, 40) << false;
        QTest::newRow("thickness of half the height fills it")
            << QByteArray("^FO10,10^GB100,60,30^FS") << QPoint(60, 40) << true;
        QTest::newRow("line from a zero height") << QByteArray("^FO10,10^GB100,0,4^FS") << QPoint(60, 12) << true;
        QTest::newRow("line is as thick as told") << QByteArray("^FO10,10^GB100,0,4^FS") << QPoint(60, 15) << false;
        QTest::newRow("white box erases") << QByteArray("^FO10,10^GB100,60,60^FS^FO20,20^GB20,20,20,W^FS")
                                          << QPoint(30, 30) << false;
        QTest::newRow("reversed box inverts a black one")
            << QByteArray("^FO10,10^GB100,60,60^FS^FO20,20^FR^GB20,20,20^FS") << QPoint(30, 30) << false;
        QTest::newRow("reversed box on white is black")
            << QByteArray("^FO10,10^GB100,60,60^FS^FO120,20^FR^GB20,20,20^FS") << QPoint(130, 30) << true;
        QTest::newRow("box drawn rightwards and down from ^FO")
            << QByteArray("^FO200,10^GB100,20,20^FS") << QPoint(290, 25) << true;
        QTest::newRow("^GF dots set") << QByteArray("^FO10,10^GFA,4,4,2,FFFF^FS") << QPoint(25, 10) << true;
        QTest::newRow("^GF dots clear") << QByteArray("^FO10,10^GFA,4,4,2,FFFF^FS") << QPoint(12, 11) << false;
        QTest::newRow("^XG magnified") << QByteArray("^FO10,10^XGR:SQ.GRF,5,5^FS") << QPoint(19, 19) << true;
        QTest::newRow("^XG clear dots stay clear") << QByteArray("^FO10,10^XGR:SQ.GRF,5,5^FS") << QPoint(21, 12) << false;
        QTest::newRow("rounded corner left blank")
            << QByteArray("^FO10,10^GB100,60,60,B,8^FS") << QPoint(11, 11) << false;
    }
    void boxesAndReverse()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QPoint, point);
        QFETCH(bool, dark);
        StoredGraphics memory;
        parseZpl("~DGR:SQ.GRF,2,1,C0C0", &memory);
        const QImage image = previewZpl("^XA^PW400^LL200" + zpl + "^XZ", kDpi, &memory).image;
        QCOMPARE(isDark(image, point), dark);
    }

    void reversedTextReadsWhiteOnBlack()
    {
        const QImage image =
            previewZpl("^XA^PW300^LL100^FO0,0^GB300,100,100^FS^FO20,30^A0N,40^FR^FDTEXTO^FS^XZ", kDpi).image;
        QImage inverted = image;
        inverted.invertPixels();
        const QRect letters = inkBounds(inverted);
        QVERIFY2(QRect(16, 26, 200, 48).contains(letters) && letters.width() > 60,
                 qPrintable(QStringLiteral("white at %1,%2 %3x%4")
                                .arg(letters.x())
                                .arg(letters.y())
                                .arg(letters.width())
                                .arg(letters.height())));
    }

    void barcodesScanBack_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("Code 128") << QByteArray("^FO40,40^BY2^BCN,100,Y,N,N^FD00000001^FS") << QStringList{"00000001"};
        QTest::newRow("Code 128 starting in subset C, ^FT")
            << QByteArray("^FT40,140^BY3^BCN,100,N^FD>;123456>6AB^FS") << QStringList{"123456AB"};
        QTest::newRow("GS1-128 net weight, dates and lot")
            << QByteArray("^FO40,40^BY2^BCN,100,Y,N,N^FD>;>83102008120112612141726122410L7^FS")
            << QStringList{"3102008120112612141726122410L7"};
        QTest::newRow("GS1-128 variable lot before the weight: FNC1 between")
            << QByteArray("^FO40,40^BY2^BCN,100,Y,N,N^FD>;>810LOT7>83102001234^FS")
            << QStringList{QStringLiteral("10LOT7\x1d") + "3102001234"};
        QTest::newRow("GS1-128 in mode D") << QByteArray("^FO40,40^BY2^BCN,100,Y,N,N,D^FD(01)07891234567895(3103)012345^FS")
                                           << QStringList{"01078912345678953103012345"};
        QTest::newRow("Code 128 turned R") << QByteArray("^FO100,20^BY2^BCR,100,Y,N,N^FDR123^FS") << QStringList{"R123"};
        QTest::newRow("Code 128 turned I") << QByteArray("^FO40,40^BY2^BCI,100,Y,N,N^FDI123^FS") << QStringList{"I123"};
        QTest::newRow("EAN-13 with its check digit") << QByteArray("^FO40,40^BY2^BEN,100,Y,N^FD789123456789^FS")
                                                     << QStringList{"7891234567895"};
        QTest::newRow("interleaved 2 of 5") << QByteArray("^FO40,40^BY2,3^B2N,100,Y,N,N^FD12345678^FS")
                                            << QStringList{"12345678"};
        QTest::newRow("two barcodes") << QByteArray("^FO40,20^BY2^BCN,80,N^FDTOP^FS^FO40,170^BY3^BCN,80,N^FDLOW^FS")
                                      << QStringList{"LOW", "TOP"};
    }
    void barcodesScanBack()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QStringList, codes);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + QStringLiteral(".png");
        const QString png = savedPreview("^XA^PW600^LL320" + zpl + "^XZ", file(name));
        QVERIFY(!png.isEmpty());
        QCOMPARE(decoded(png), codes);
    }

    void aJobOfManyLabelsIsDrawnInPart()
    {
        const LabelPreview preview = previewZpl(QByteArray("^XA^PW100^LL100^FO0,0^GB100,100,100^FS^XZ").repeated(50), kDpi);
        QVERIFY(preview.image.height() < 8 * 150);
        QVERIFY2(preview.warnings.join(u'|').contains(QStringLiteral("only the first 8 of the job's 50 labels drawn")),
                 qPrintable(preview.warnings.join(u'|')));
    }

    void labelsOfAJobOneUnderAnother()
    {
        const QByteArray zpl = "^XA^PW300^LL100^FO0,0^GB300,100,100^FS^XZ^XA^PW200^LL50^FO0,0^GB200,50,50^FS^XZ";
        const QImage image = previewZpl(zpl, kDpi).image;
        QCOMPARE(image.width(), 300);
        QVERIFY(image.height() > 150);
        QVERIFY(isDark(image, QPoint(150, 50)));
        QVERIFY(!isDark(image, QPoint(250, image.height() - 10))); // past the narrower second label
        QVERIFY(isDark(image, QPoint(100, image.height() - 10)));
    }

    void labelSizeWithoutPwOrLl_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QSize>("size");
        QTest::newRow("4 in wide, an inch long at least") << 203 << QByteArray("^FO10,10^GB20,20,20^FS") << QSize(812, 203);
        QTest::newRow("as long as the content and its top margin")
            << 300 << QByteArray("^FO10,500^GB20,700,20^FS") << QSize(1200, 1700);
        QTest::newRow("wider content widens it") << 203 << QByteArray("^FO10,10^GB1000,20,20^FS") << QSize(1010, 203);
        QTest::newRow("^PW and ^LL hold") << 600 << QByteArray("^PW100^LL80^FO10,10^GB1000,20,20^FS") << QSize(100, 80);
        // Beyond any printer (8.5 in wide, 12 in long): drawn cut, never a huge image.
        QTest::newRow("^PW and ^LL of 32000 dots") << 600 << QByteArray("^PW32000^LL32000^FO10,10^GB20,20,20^FS")
                                                   << QSize(5100, 7200);
        QTest::newRow("a field miles away") << 203 << QByteArray("^FO10,9999999^GB20,20,20^FS") << QSize(812, 2436);
    }
    void labelSizeWithoutPwOrLl()
    {
        QFETCH(int, dpi);
        QFETCH(QByteArray, zpl);
        QFETCH(QSize, size);
        QCOMPARE(previewZpl("^XA" + zpl + "^XZ", dpi).image.size(), size);
    }
};

// The preview of stored template layouts: the demo plant's box label, through the library and
// through the command line.
class LabelPreviewDatabaseTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;
    QTemporaryDir m_folder;

    static constexpr auto kBox = "00000001";

    test::ProgramRun korva(const QStringList& arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return test::runProgram(QStringLiteral(KORVA_CLI_PATH), arguments, environment, 60000);
    }

    QString url() const { return m_database->database().adminSettings().toUrl(); }

    // The box number and the net weight in hundredths of a kilogram, as GS1 AI 3102 writes it.
    static QString weightElement(const QString& box)
    {
        db::Query peso(test::LabelsDatabase::admin(),
                       QStringLiteral("SELECT to_char(round(peso * 100), 'FM000000') FROM korva_pcp.lote_entrada "
                                      "WHERE numero_caixa = :box"));
        peso.bind("box", box);
        return QStringLiteral("3102") + peso.scalar().toString();
    }

private Q_SLOTS:
    void initTestCase() { m_database = std::make_unique<test::LabelsDatabase>(); }
    void cleanupTestCase() { m_database.reset(); }

    void demoLabelScansBack_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("resolution");
        QTest::newRow("203 dpi") << 203 << "1";
        QTest::newRow("300 dpi") << 300 << "2";
        QTest::newRow("600 dpi") << 600 << "3";
    }
    void demoLabelScansBack()
    {
        QFETCH(int, dpi);
        QFETCH(QString, resolution);
        const std::optional<labels::TEtiqueta> etiqueta =
            labels::etiquetaDaCaixa(QString::fromLatin1(kBox), 1, QString::fromLatin1(db::kDataBase));
        QVERIFY(etiqueta);
        const QStringList filled =
            labels::etiquetasDoModelo(*etiqueta, resolution, QString::fromLatin1(db::kDataBase));
        QCOMPARE(filled.size(), 1);
        const LabelPreview preview = previewZpl(filled.constFirst().toUtf8(), dpi);
        QVERIFY2(preview.warnings.isEmpty(), qPrintable(preview.warnings.join(u'\n')));
        const QString png = m_folder.filePath(QStringLiteral("demo-%1.png").arg(dpi));
        QVERIFY(preview.image.save(png, "PNG"));
        const QStringList codes = decoded(png);
        QVERIFY2(codes.contains(QString::fromLatin1(kBox)), qPrintable(codes.join(u'|')));
        if (filled.constFirst().contains(QStringLiteral(">8"))) {
            QVERIFY2(std::any_of(codes.cbegin(), codes.cend(),
                                 [&](const QString& code) { return code.startsWith(weightElement(kBox)); }),
                     qPrintable(codes.join(u'|')));
        }
    }

    void unknownBoxHasNoRequest()
    {
        QVERIFY(!labels::etiquetaDaCaixa(QStringLiteral("NO-SUCH-BOX"), 1, QString::fromLatin1(db::kDataBase)));
    }

    void commandLineWritesAPngThatScans()
    {
        const QString png = m_folder.filePath(QStringLiteral("cli.png"));
        const test::ProgramRun run =
            korva({"label", "preview", "--url", url(), "--layout", "1", "--box", kBox, "--dpi", "300", "-o", png});
        QVERIFY2(run.exitCode == 0 && !run.crashed, qPrintable(run.describe()));
        QCOMPARE(QImage(png).width(), 1200);
        QVERIFY2(decoded(png).contains(QString::fromLatin1(kBox)), qPrintable(decoded(png).join(u'|')));
    }

    void commandLineHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        QTest::newRow("korva --help") << QStringList{"--help"} << "label a label's preview";
        QTest::newRow("korva label --help") << QStringList{"label", "--help"} << "usage: korva label preview";
        QTest::newRow("korva label preview -h") << QStringList{"label", "preview", "-h"} << "usage: korva label preview";
        QTest::newRow("korva sim printer --help") << QStringList{"sim", "printer", "--help"} << "[--png [--dpi";
    }
    void commandLineHelp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        const test::ProgramRun run = korva(arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(usage), qPrintable(run.describe()));
    }

    void otherCommandLinesRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("label without command") << QStringList{"label"} << "korva label: which command?";
        QTest::newRow("unknown label command") << QStringList{"label", "print"} << "unknown command \"print\"";
        QTest::newRow("preview with a stray argument")
            << QStringList{"label", "preview", "extra", "--layout", "1"} << "unexpected argument \"extra\"";
        QTest::newRow("sim printer bad dpi") << QStringList{"sim", "printer", "--png", "--dpi", "250"}
                                             << "--dpi takes 203, 300 or 600";
        QTest::newRow("--png on another simulator") << QStringList{"sim", "reader", "--pty", "--png"}
                                                    << "the reader simulator has no option --png";
    }
    void otherCommandLinesRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const test::ProgramRun run = korva(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
    }

    void commandLineRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString png = m_folder.filePath(QStringLiteral("refused.png"));
        const QString database = url();
        QTest::newRow("unknown layout") << QStringList{"--url", database, "--layout", "999", "--box", kBox, "-o", png}
                                        << 1 << "Layout Etiqueta (999) não localizado";
        QTest::newRow("field-list layout")
            << QStringList{"--url", database, "--layout", "2", "--box", kBox, "-o", png} << 1
            << "Layout Etiqueta (2) é uma lista de campos";
        QTest::newRow("unknown box") << QStringList{"--url", database, "--layout", "1", "--box", "NO-SUCH", "-o", png}
                                     << 1 << "no box numbered NO-SUCH";
        QTest::newRow("bad dpi") << QStringList{"--url", database, "--layout", "1", "--box", kBox, "--dpi", "250", "-o", png}
                                 << 2 << "--dpi takes 203, 300 or 600";
        QTest::newRow("layout not a number") << QStringList{"--layout", "one", "--box", kBox, "-o", png} << 2
                                             << "--layout needs a layout number";
        QTest::newRow("no output") << QStringList{"--layout", "1", "--box", kBox} << 2 << "-o FILE.png is needed";
        QTest::newRow("output folder missing")
            << QStringList{"--url", database, "--layout", "1", "--box", kBox, "-o", "/nonexistent-folder/x.png"} << 1
            << "cannot write /nonexistent-folder/x.png";
        QTest::newRow("output is a folder") << QStringList{"--url", database, "--layout", "1", "--box", kBox, "-o",
                                                           m_folder.path()}
                                            << 1 << "cannot write";
        QTest::newRow("password in the URL")
            << QStringList{"--url", "postgresql://u:secret@localhost/korva", "--layout", "1", "--box", kBox, "-o", png}
            << 2 << "not in --url";
    }
    void commandLineRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const test::ProgramRun run = korva(QStringList{"label", "preview"} + arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
        QVERIFY(!run.err.contains(QStringLiteral("secret")));
        QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("refused.png"))));
    }

    void simulatedPrinterDrawsZplJobs()
    {
        QTemporaryDir jobs;
        QProcess printer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        printer.setProcessEnvironment(environment);
        printer.start(QStringLiteral(KORVA_CLI_PATH),
                      {"sim", "printer", "--port", "0", "--dir", jobs.path(), "--png", "--dpi", "300"});
        QVERIFY(printer.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += printer.readAllStandardOutput()).contains("jobs in"), 20000);
        const quint16 port = quint16(said.mid(said.indexOf("tcp port ") + 9).split(',').constFirst().toUInt());
        int sent = 0;
        for (const QByteArray& job : {QByteArray("^XA^FO40,40^BY2^BCN,100^FDJOB1^FS^XZ"), QByteArray("plain text job")}) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(socket.waitForConnected(5000));
            socket.write(job);
            QVERIFY(socket.waitForBytesWritten(5000));
            socket.disconnectFromHost();
            ++sent;
            QTRY_VERIFY_WITH_TIMEOUT((said += printer.readAllStandardOutput()).count("job ") >= sent, 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT((said += printer.readAllStandardOutput()).contains("is not ZPL"), 20000);
        printer.kill();
        printer.waitForFinished();
        QVERIFY2(QFile::exists(jobs.filePath("job-0001.png")), said.constData());
        QCOMPARE(QImage(jobs.filePath("job-0001.png")).width(), 1200);
        QCOMPARE(decoded(jobs.filePath("job-0001.png")), QStringList{"JOB1"});
        QVERIFY(QFile::exists(jobs.filePath("job-0002.prn")));
        QVERIFY(!QFile::exists(jobs.filePath("job-0002.png")));
    }
};

KORVA_TEST(LabelPreviewTest)
KORVA_TEST(LabelPreviewDatabaseTest)
#include "label_preview_test.moc"
