#include "core/common/private_files.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Opens the folder once, so the checks and the chmod below act on one and
// the same object.
int openFolder(const QByteArray &path, FolderPlace place)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (place == FolderPlace::shared ? O_NOFOLLOW : 0));
}

} // namespace

void ensurePrivateDirectory(const QString &path, FolderPlace place)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QByteArray native = QFile::encodeName(clean);
    const QString parent = QFileInfo(clean).absolutePath();
    if (!QDir().mkpath(parent))
        throw StateError(QStringLiteral("Could not create the folder %1.").arg(parent));
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw StateError(QStringLiteral("Could not create the folder %1: %2").arg(clean, systemErrorText(errno)));
    const int fd = openFolder(native, place);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)
            throw StateError(QStringLiteral("Refusing to use %1: it is not a folder of its own (a link or a file).").arg(clean));
        throw StateError(QStringLiteral("Could not open the folder %1: %2").arg(clean, systemErrorText(error)));
    }
    struct stat status {};
    QString problem;
    if (::fstat(fd, &status) != 0)
        problem = QStringLiteral("Could not read the folder %1: %2").arg(clean, systemErrorText(errno));
    else if (status.st_uid != ::geteuid() && place == FolderPlace::shared)
        problem = QStringLiteral("Refusing to use %1: the folder belongs to another user.").arg(clean);
    else if (status.st_uid != ::geteuid())
        ; // the user's own place, set up otherwise on purpose: left as it is
    else if ((status.st_mode & 077) != 0 && ::fchmod(fd, status.st_mode & 07700) != 0)
        problem = QStringLiteral("Could not make the folder %1 private: %2").arg(clean, systemErrorText(errno));
    ::close(fd);
    if (!problem.isEmpty())
        throw StateError(problem);
}

void restrictFileToOwner(const QString &path)
{
    // Changed by name, never opened: closing a descriptor of a file drops
    // every POSIX lock this process holds on it, and SQLite keeps its
    // database locks that way. The link check and the chmod are two steps,
    // which is safe in the private folders this is used in.
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        if (errno == ENOENT)
            return;
        throw StateError(QStringLiteral("Could not make %1 private: %2").arg(path, systemErrorText(errno)));
    }
    if (!S_ISREG(status.st_mode))
        throw StateError(QStringLiteral("Could not make %1 private: it is not a regular file.").arg(path));
    if ((status.st_mode & 07777) != 0600 && ::chmod(native.constData(), 0600) != 0)
        throw StateError(QStringLiteral("Could not make %1 private: %2").arg(path, systemErrorText(errno)));
}

std::unique_ptr<QFile> createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            throw StateError(QStringLiteral("Could not create %1: something else already has that name.").arg(path));
        throw StateError(QStringLiteral("Could not create %1: %2").arg(path, systemErrorText(error)));
    }
    // The mode asked of open() is cut by the umask; 0600 survives any
    // usual umask, and fchmod makes sure of it.
    ::fchmod(fd, 0600);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(native.constData());
        throw StateError(QStringLiteral("Could not create %1: %2").arg(path, file->errorString()));
    }
    return file;
}

QString userTemporaryDirectoryPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("lumora-%1").arg(::geteuid()));
}

QString userTemporaryDirectory()
{
    const QString path = userTemporaryDirectoryPath();
    ensurePrivateDirectory(path);
    return path;
}

QString userRuntimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute()) {
        struct stat status {};
        // The session's runtime folder is made by the login manager for this
        // user alone; one that is not (a stale or forged variable) is not used.
        if (::lstat(QFile::encodeName(runtime).constData(), &status) == 0 && S_ISDIR(status.st_mode)
            && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0)
            return runtime;
    }
    return userTemporaryDirectory();
}
