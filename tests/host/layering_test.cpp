/*
 * Reads the sources under src as text and checks their include lines against a table of permitted
 * folders. One scan walks the whole tree and compares folder names; a second looks only at the
 * station's own files for widget headers. Both return what they found as a list, so the tests on
 * the real tree expect an empty one and print its entries otherwise. The same scans also run on
 * small temporary trees, which shows that they do find a forbidden include.
 */
#include "test_registry.h"

#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QtTest>

// The module's folders form layers: a folder includes headers only of the folders it stands on,
// so the library's boundary sits above the screens and the services every screen uses below them.
namespace {

// The lists are not followed from one folder to the next: labels names services, platform and db
// itself although it also names forms, which lists them too. A folder's own name is left out
// because violationsIn skips it before asking the table.
const QHash<QString, QStringList>& allowedIncludes()
{
    static const QHash<QString, QStringList> allowed{
        {"db", {}},
        {"platform", {"db"}},
        {"services", {"platform", "db"}},
        {"devices", {"platform", "db"}},
        {"forms", {"services", "platform", "db"}},
        {"labels", {"forms", "devices", "services", "platform", "db"}},
        {"control", {"forms", "services", "platform", "db"}},
        // The station reads the entry list's context; the list's form opens the station.
        {"station", {"entry_list", "labels", "control", "forms", "devices", "services", "platform", "db"}},
        {"returns", {"station", "entry_list", "labels", "control", "forms", "devices", "services", "platform", "db"}},
        {"entry_list", {"station", "returns", "labels", "control", "forms", "devices", "services", "platform", "db"}},
        {"host", {"entry_list", "station", "returns", "labels", "control", "forms", "devices", "services",
                  "platform", "db"}},
    };
    return allowed;
}

// The file is relative to the scanned root; the include is just the folder name, not the whole
// header path.
struct Violation {
    QString file;
    QString include;
};

QList<Violation> violationsIn(const QString& sourceRoot)
{
    // Only quoted includes with a lower-case folder in front match: "db/query.h" captures db,
    // while "host_fixture.h" and angle-bracket includes carry no folder to check.
    static const QRegularExpression includeLine("^\\s*#\\s*include\\s+\"([a-z_]+)/[^\"]+\"",
                                                QRegularExpression::MultilineOption);
    QList<Violation> violations;
    QDirIterator files(sourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The first path part is the folder, so station/screen/x.h counts as station. A file lying
        // directly in the root gets its own file name here, which the table does not hold.
        const QString folder = QDir(sourceRoot).relativeFilePath(path).section('/', 0, 0);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = includeLine.globalMatch(text);
        while (matches.hasNext()) {
            const QString included = matches.next().captured(1);
            if (included == folder)
                continue;
            // For a folder missing from the table value() gives an empty list, so including any
            // other folder is a violation.
            if (!allowedIncludes().value(folder).contains(included))
                violations.append({QDir(sourceRoot).relativeFilePath(path), included});
        }
    }
    return violations;
}

// The station's rules (src/station, without its screen/ folder) stay free of widgets: no Qt
// Widgets header, and none of the folders that hold forms.
QStringList widgetIncludesIn(const QString& stationRoot)
{
    // The widget names come from the installed Qt headers, so a bare QComboBox is recognised
    // without a list kept here.
    const QDir widgetHeaders(QLibraryInfo::path(QLibraryInfo::HeadersPath) + QStringLiteral("/QtWidgets"));
    const QStringList qtWidgets = widgetHeaders.entryList(QDir::Files);
    static const QRegularExpression includeLine("^\\s*#\\s*include\\s+[<\"]([^>\"]+)[>\"]", QRegularExpression::MultilineOption);
    QStringList found;
    const QDir root(stationRoot);
    // entryList does not descend into subfolders, which is what keeps screen/ out of the scan.
    for (const QString& name : root.entryList({"*.h", "*.cpp"}, QDir::Files)) {
        QFile file(root.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto matches = includeLine.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString included = matches.next().captured(1);
            // The last path part is looked up among Qt's names, so QtWidgets/QLabel is tried as
            // QLabel; the prefixes catch the project's own form headers by folder.
            const bool widget = qtWidgets.contains(included.section('/', -1)) || included.startsWith("QtWidgets")
                                || included.startsWith("station/screen/") || included.startsWith("forms/")
                                || included.startsWith("control/");
            if (widget)
                found << name + " includes " + included;
        }
    }
    return found;
}

} // namespace

class LayeringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new folder without an entry would otherwise be noticed only when it first included another
    // folder.
    void every_folder_has_a_layer()
    {
        const QDir src(QStringLiteral(KORVA_SOURCE_DIR "/src"));
        for (const QString& folder : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(allowedIncludes().contains(folder), qPrintable("no layer for src/" + folder));
    }

    void folders_include_only_the_layers_below_them()
    {
        QStringList report;
        for (const Violation& v : violationsIn(QStringLiteral(KORVA_SOURCE_DIR "/src")))
            report << v.file + " includes " + v.include + "/";
        QVERIFY2(report.isEmpty(), qPrintable(report.join('\n')));
    }

    void the_station_rules_include_no_widgets()
    {
        const QStringList found = widgetIncludesIn(QStringLiteral(KORVA_SOURCE_DIR "/src/station"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    void a_widget_in_the_station_rules_is_found_data()
    {
        QTest::addColumn<QString>("include");
        QTest::addColumn<bool>("widget");
        // This row matches through the installed header names alone, none of the prefixes fit it,
        // so it also shows that Qt's header folder was found and read.
        QTest::newRow("combo box") << "#include <QComboBox>" << true;
        QTest::newRow("widgets module") << "#include <QtWidgets/QLabel>" << true;
        QTest::newRow("the form") << "#include \"station/screen/tf_pesagem_desossa_detalhe.h\"" << true;
        QTest::newRow("a base form") << "#include \"forms/tnum_edit.h\"" << true;
        QTest::newRow("core") << "#include <QString>" << false;
        QTest::newRow("another rule") << "#include \"station/station_core.h\"" << false;
    }
    void a_widget_in_the_station_rules_is_found()
    {
        QFETCH(QString, include);
        QFETCH(bool, widget);
        QTemporaryDir root;
        QFile rule(root.filePath("rule.cpp"));
        QVERIFY(rule.open(QIODevice::WriteOnly));
        rule.write(include.toUtf8() + "\n");
        rule.close();
        // One include line per file: a non-empty result means it was taken for a widget, and the
        // rows with false guard against flagging too much.
        QCOMPARE(!widgetIncludesIn(root.path()).isEmpty(), widget);
    }

    void a_service_that_reaches_up_is_found()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath("services");
        QFile bad(root.filePath("services/bad.cpp"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The scan reads text only, so neither header has to exist. The first include stays in its
        // own folder and is skipped; the second leaves exactly one violation.
        bad.write("#include \"services/ok.h\"\n#include \"entry_list/tf_pesagem_desossa.h\"\n");
        bad.close();
        const auto violations = violationsIn(root.path());
        QCOMPARE(violations.size(), 1);
        QCOMPARE(violations.first().include, QString("entry_list"));
    }
};

KORVA_TEST(LayeringTest)
#include "layering_test.moc"
