/*
 * Checks that privateTemporaryFolder returns a real directory owned by the current user with mode
 * 0700, whatever already stands at the expected name. Each row points TMPDIR at a fresh folder,
 * plants an obstacle there, and then inspects the path that comes back. Where the name cannot be
 * used, a different folder is expected instead of an error.
 */
#include "platform/private_folder.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using korva::platform::privateTemporaryFolder;

namespace {

// Masks out the file type and keeps the permission bits. A failed lstat gives 0, which cannot
// match the expected 0700.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Uses lstat because it does not follow links: a link to a folder is reported as a link and fails
// the directory test, where stat would accept it.
bool isRealFolderOfMine(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid();
}

} // namespace

// The module's temporary files (print files, the port settings) live in a folder only its user
// reaches: a folder or a link someone else planted at its name is never used.
class PrivateFolderTest : public QObject {
    Q_OBJECT
    QByteArray m_savedTmpDir;

private Q_SLOTS:
    void initTestCase() { m_savedTmpDir = qgetenv("TMPDIR"); }
    // A row leaves TMPDIR pointing at a folder deleted on its return, and the next QTemporaryDir
    // would be created there without this reset.
    void init() { qputenv("TMPDIR", m_savedTmpDir); }
    void cleanupTestCase() { qputenv("TMPDIR", m_savedTmpDir); }

    void the_folder_is_the_users_own_data()
    {
        QTest::addColumn<QString>("planted"); // what stands at the folder's name beforehand
        QTest::addColumn<bool>("sameName");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("the user's folder, open to all") << "open folder" << true;
        QTest::newRow("a link to another folder") << "link" << false;
        QTest::newRow("another user's folder") << "foreign folder" << false;
    }
    void the_folder_is_the_users_own()
    {
        QFETCH(QString, planted);
        QFETCH(bool, sameName);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        qputenv("TMPDIR", QFile::encodeName(base.path()));
        const QString expected = base.filePath(QStringLiteral("korva-%1").arg(::geteuid()));
        const QString target = base.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        if (planted == u"open folder") {
            QVERIFY(QDir().mkpath(expected));
            // mkpath is subject to the umask, so the open mode is set explicitly. The row expects
            // the same name with mode 0700, meaning the user's own folder is tightened rather than
            // abandoned.
            QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);
        } else if (planted == u"link") {
            QVERIFY(QFile::link(target, expected));
        } else if (planted == u"foreign folder") {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(QDir().mkpath(expected));
            QVERIFY(::chown(QFile::encodeName(expected).constData(), 65534, 65534) == 0);
        }

        const QString folder = privateTemporaryFolder();

        QVERIFY(folder.endsWith(u'/'));
        // The slash must go before the lstat checks, since a trailing slash makes the system
        // follow a link.
        const QString path = folder.chopped(1);
        QCOMPARE(path == expected, sameName);
        QVERIFY2(isRealFolderOfMine(path), qPrintable(path));
        QCOMPARE(modeOf(path), mode_t(0700));
        QVERIFY(QDir(target).isEmpty()); // nothing reached the link's target
    }
};

KORVA_TEST(PrivateFolderTest)
#include "private_folder_test.moc"
