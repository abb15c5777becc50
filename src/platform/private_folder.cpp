#include "platform/private_folder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPrivateFolder, "korva.platform.folder")

namespace korva::platform {
namespace {

constexpr mode_t kPrivateMode = S_IRWXU;

QString withSeparator(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Opens the folder without following a link and checks, on what was opened, that it is a folder
// of this user; group and others lose any right it had.
bool isOwnPrivateFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool own = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (own && (info.st_mode & 0777) != kPrivateMode)
        own = ::fchmod(fd, kPrivateMode) == 0;
    ::close(fd);
    return own;
}

// A new folder of a name no one could guess beforehand, made by mkdtemp with mode 0700.
QString freshPrivateFolder(const QString& base)
{
    QByteArray pattern = QFile::encodeName(withSeparator(base) + QStringLiteral("korva-%1-XXXXXX").arg(::geteuid()));
    if (!::mkdtemp(pattern.data()))
        return {};
    return withSeparator(QFile::decodeName(pattern));
}

QString fallbackFolder(const QString& base, const QString& refused, const QString& why)
{
    const QString fresh = freshPrivateFolder(base);
    qCWarning(lcPrivateFolder).noquote() << refused << why << "- using" << fresh;
    return fresh;
}

} // namespace

QString privateTemporaryFolder()
{
    const QString base = QDir::tempPath();
    const QString folder = withSeparator(base) + QStringLiteral("korva-%1").arg(::geteuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), kPrivateMode) != 0 && errno != EEXIST)
        return fallbackFolder(base, folder, QStringLiteral("cannot be created: ") + qt_error_string(errno));
    if (!isOwnPrivateFolder(path))
        return fallbackFolder(base, folder, QStringLiteral("is not a private folder of this user"));
    return withSeparator(folder);
}

} // namespace korva::platform
