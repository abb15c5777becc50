#include "test_registry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The module's folders form layers: a folder includes headers only of the folders it stands on,
// so the library's boundary sits above the screens and the services every screen uses below them.
namespace {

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

struct Violation {
    QString file;
    QString include;
};

QList<Violation> violationsIn(const QString& sourceRoot)
{
    static const QRegularExpression includeLine("^\\s*#\\s*include\\s+\"([a-z_]+)/[^\"]+\"",
                                                QRegularExpression::MultilineOption);
    QList<Violation> violations;
    QDirIterator files(sourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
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
            if (!allowedIncludes().value(folder).contains(included))
                violations.append({QDir(sourceRoot).relativeFilePath(path), included});
        }
    }
    return violations;
}

} // namespace

class LayeringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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

    void a_service_that_reaches_up_is_found()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath("services");
        QFile bad(root.filePath("services/bad.cpp"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("#include \"services/ok.h\"\n#include \"entry_list/tf_pesagem_desossa.h\"\n");
        bad.close();
        const auto violations = violationsIn(root.path());
        QCOMPARE(violations.size(), 1);
        QCOMPARE(violations.first().include, QString("entry_list"));
    }
};

KORVA_TEST(LayeringTest)
#include "layering_test.moc"
