#include "core/common/checked_file_save.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool isNoSpace(int error)
{
    // EFBIG: the file would pass the largest size the system allows it.
    return error == ENOSPC || error == EFBIG
#if defined(EDQUOT)
           || error == EDQUOT
#endif
        ;
}

// Why the system refused a save, by its error number.
FileSaveRefusal refusalFor(int error)
{
    if (isNoSpace(error))
        return FileSaveRefusal::noSpace;
    // EROFS: a folder on a system mounted read-only refuses like one whose
    // permissions do.
    if (error == EACCES || error == EPERM || error == EROFS)
        return FileSaveRefusal::notPermitted;
    return FileSaveRefusal::other;
}

QString savedFileMessage(const QString &name, int error, const QString &reason)
{
    const QString said = isNoSpace(error) ? QStringLiteral("No space left on device")
                                          : (reason.isEmpty() ? QStringLiteral("the file could not be written") : reason);
    return QStringLiteral("Could not write %1: %2").arg(name, said);
}

QString systemReason(int error) { return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error)); }

// Six letters or digits for a temporary name.
QString checkedSaveTag()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]));
    return tag;
}

// Syncs `file`: false with errno set when the system refused.
bool syncCheckedFile(QFile &file)
{
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

// After a rename the folder's entry is on disk only once the folder is
// synced; a folder that cannot be synced leaves the save as the system keeps it.
void syncCheckedFolder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    ::fsync(handle);
    ::close(handle);
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

const QString CheckedFileSave::temporaryMark = QStringLiteral(".lumora-save-");

FileSaveError::FileSaveError(QString message, FileSaveRefusal refusal)
    : StateError(std::move(message)), _refusal(refusal)
{
}

FileSaveRefusal fileSaveRefusalOf(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const FileSaveError &error) {
        return error.refusal();
    } catch (...) {
    }
    return FileSaveRefusal::other;
}

CheckedFileSave::CheckedFileSave(const QString &path, QString shownName)
    : _target(path), _name(shownName.isEmpty() ? path : std::move(shownName))
{
}

CheckedFileSave::~CheckedFileSave() { cancel(); }

void CheckedFileSave::fail(int error, const QString &reason)
{
    cancel();
    throw FileSaveError(savedFileMessage(_name, error, reason), refusalFor(error));
}

void CheckedFileSave::open(std::optional<QFileDevice::Permissions> permissions)
{
    // Every link is kept: the save replaces the file at the end of the chain.
    _target = finalLinkTarget(_target);
    const QFileInfo target(_target);
    if (target.isDir())
        fail(EISDIR, systemReason(EISDIR));
    const std::optional<QFileDevice::Permissions> kept =
        permissions ? permissions
                    : (target.exists() ? std::optional<QFileDevice::Permissions>(target.permissions()) : std::nullopt);
    // Unbuffered: every write reaches the system at once, so a refused one
    // is seen (with its reason) where it happens.
    for (int attempt = 0; attempt < 32; ++attempt) {
        _file.setFileName(_target + temporaryMark + checkedSaveTag());
        errno = 0;
        if (_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            _created = true;
            break;
        }
        const int error = errno;
        if (!QFileInfo::exists(_file.fileName()))
            fail(error, _file.errorString());
    }
    if (!_file.isOpen())
        fail(EEXIST, systemReason(EEXIST));
    if (kept && !_file.setPermissions(*kept))
        fail(0, _file.errorString());
}

QString CheckedFileSave::finalLinkTarget(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    QStringList seen;
    while (QFileInfo(current).isSymLink()) {
        if (seen.contains(current))
            fail(ELOOP, QStringLiteral("its links lead round in a loop"));
        if (seen.size() >= maxLinkChain)
            fail(ELOOP, QStringLiteral("it is reached through more than %1 links").arg(maxLinkChain));
        seen << current;
        std::error_code read;
        const std::filesystem::path next =
            std::filesystem::read_symlink(std::filesystem::path(current.toStdU16String()), read);
        if (read)
            fail(read.value(), QString::fromLocal8Bit(read.message()));
        const QString written = QString::fromStdU16String(next.u16string());
        // A relative link is read from the folder the link is in.
        current = QDir::cleanPath(QFileInfo(current).absoluteDir().absoluteFilePath(written));
    }
    return current;
}

void CheckedFileSave::write(const QByteArray &bytes)
{
    errno = 0;
    if (_file.write(bytes) != bytes.size())
        fail(errno, _file.errorString());
}

void CheckedFileSave::commit()
{
    errno = 0;
    if (!_file.flush())
        fail(errno, _file.errorString());
    if (!syncCheckedFile(_file)) {
        const int error = errno;
        fail(error, systemReason(error));
    }
    if (_file.error() != QFileDevice::NoError)
        fail(0, _file.errorString());
    _file.close();
    std::error_code renamed;
    std::filesystem::rename(std::filesystem::path(_file.fileName().toStdU16String()),
                            std::filesystem::path(_target.toStdU16String()), renamed);
    if (renamed)
        fail(renamed.value(), QString::fromLocal8Bit(renamed.message()));
    _done = true;
    syncCheckedFolder(QFileInfo(_target).absolutePath());
}

void CheckedFileSave::cancel()
{
    if (_done)
        return;
    _done = true;
    if (_file.isOpen())
        _file.close();
    // Only a file this save made: a name it found taken is someone else's.
    if (_created)
        QFile::remove(_file.fileName());
}

void saveFileChecked(const QString &path, const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions,
                     QString shownName)
{
    CheckedFileSave file(path, std::move(shownName));
    file.open(permissions);
    file.write(bytes);
    file.commit();
}

void writeFileSynced(const QString &path, const QByteArray &bytes, QString shownName)
{
    const QString name = shownName.isEmpty() ? path : std::move(shownName);
    QFile file(path);
    const auto refuse = [&](int error, const QString &reason) {
        file.close();
        QFile::remove(path);
        throw FileSaveError(savedFileMessage(name, error, reason), refusalFor(error));
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const int error = errno;
        throw FileSaveError(savedFileMessage(name, error, file.errorString()), refusalFor(error));
    }
    errno = 0;
    if (file.write(bytes) != bytes.size())
        refuse(errno, file.errorString());
    if (!syncCheckedFile(file)) {
        const int error = errno;
        refuse(error, systemReason(error));
    }
    if (file.error() != QFileDevice::NoError)
        refuse(0, file.errorString());
}

void removeStraySaveFiles(const QString &path)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    const QRegularExpression tempName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName() + CheckedFileSave::temporaryMark) + QStringLiteral("[A-Za-z0-9]{6}")));
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    // No name filter: a file name may hold the wildcards of one.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !tempName.match(entry.fileName()).hasMatch())
            continue;
        if (entry.lastModified() > settled)
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}
