#include "core/common/checked_file_save.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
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

} // namespace

FileSaveError::FileSaveError(QString message, bool noSpace) : StateError(std::move(message)), _noSpace(noSpace) {}

CheckedFileSave::CheckedFileSave(const QString &path, QString shownName)
    : _file(path), _name(shownName.isEmpty() ? path : std::move(shownName))
{
}

CheckedFileSave::~CheckedFileSave() { cancel(); }

void CheckedFileSave::fail(int error, const QString &reason)
{
    const bool noSpace = isNoSpace(error);
    const QString said = noSpace ? QStringLiteral("No space left on device")
                                 : (reason.isEmpty() ? QStringLiteral("the file could not be written") : reason);
    cancel();
    throw FileSaveError(QStringLiteral("Could not write %1: %2").arg(_name, said), noSpace);
}

void CheckedFileSave::open(std::optional<QFileDevice::Permissions> permissions)
{
    // Unbuffered: every write reaches the system at once, so a refused one
    // is seen (with its reason) where it happens.
    errno = 0;
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(errno, _file.errorString());
    if (permissions && !_file.setPermissions(*permissions))
        fail(0, _file.errorString());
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
#if defined(Q_OS_UNIX)
    if (::fsync(_file.handle()) != 0) {
        const int error = errno;
        fail(error, QString::fromLocal8Bit(std::strerror(error)));
    }
#endif
    if (_file.error() != QFileDevice::NoError)
        fail(0, _file.errorString());
    errno = 0;
    if (!_file.commit()) {
        _done = true;
        const int error = errno;
        throw FileSaveError(QStringLiteral("Could not write %1: %2").arg(_name, _file.errorString()), isNoSpace(error));
    }
    _done = true;
}

void CheckedFileSave::cancel()
{
    if (_done)
        return;
    _done = true;
    if (_file.isOpen()) {
        // A commit after cancelWriting() removes the temporary file at once.
        _file.cancelWriting();
        _file.commit();
    }
}

void saveFileChecked(const QString &path, const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions,
                     QString shownName)
{
    CheckedFileSave file(path, std::move(shownName));
    file.open(permissions);
    file.write(bytes);
    file.commit();
}

void removeStraySaveFiles(const QString &path)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    // QSaveFile's temporary name: the file's own name, a dot and six letters or digits.
    const QRegularExpression tempName(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(target.fileName()) + QStringLiteral(R"(\.[A-Za-z0-9]{6})")));
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList entries = folder.entryInfoList({target.fileName() + QStringLiteral(".*")},
                                                       QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !tempName.match(entry.fileName()).hasMatch())
            continue;
        if (entry.lastModified() > settled)
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}
