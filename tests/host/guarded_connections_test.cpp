#include "test_registry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Every handler our screens connect to a signal runs guarded: what it throws reaches the error
// dialog, never Qt's event loop. Folders without screens (database, platform, devices) do not
// connect screen handlers and are left out.
namespace {

const QStringList kFoldersWithoutScreens{"db", "platform", "devices"};

// A connect( call whose handler is not wrapped by guarded(), outside connectGuarded itself.
QStringList rawConnections(const QString& sourceRoot)
{
    static const QRegularExpression call(R"((?<![\w:.>])(?:QObject::)?connect\s*\(([^;]*)\);)");
    QStringList found;
    QDirIterator files(sourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(sourceRoot).relativeFilePath(path);
        if (kFoldersWithoutScreens.contains(relative.section('/', 0, 0))
            || relative == QLatin1String("services/exception_handler.h"))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = call.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            if (!match.captured(1).contains(QLatin1String("guarded(")))
                found << QStringLiteral("%1:%2").arg(relative).arg(text.left(match.capturedStart()).count('\n') + 1);
        }
    }
    return found;
}

} // namespace

class GuardedConnectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screens_connect_handlers_only_through_the_guard()
    {
        const QStringList raw = rawConnections(QStringLiteral(KORVA_SOURCE_DIR "/src"));
        QVERIFY2(raw.isEmpty(), qPrintable("use services::connectGuarded:\n" + raw.join('\n')));
    }

    void a_raw_connection_is_found()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath("forms");
        QFile source(root.filePath("forms/screen.cpp"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("void f() {\n"
                     "    services::connectGuarded(a, &A::clicked, this, [this] { g(); });\n"
                     "    connect(b, &B::clicked, this, services::guarded(this, [this] { g(); }));\n"
                     "    connect(c, &C::clicked, this, [this] { g(); });\n"
                     "    header->disconnect(this);\n"
                     "}\n");
        source.close();
        QCOMPARE(rawConnections(root.path()), QStringList{"forms/screen.cpp:4"});
    }
};

KORVA_TEST(GuardedConnectionsTest)
#include "guarded_connections_test.moc"
