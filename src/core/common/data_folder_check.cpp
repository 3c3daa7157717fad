#include "core/common/data_folder_check.h"

#include "core/common/checked_file_save.h"
#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

Q_LOGGING_CATEGORY(dataFolderCheckLog, "lumora.storage")

QString dataFolderFull(const QString &folder)
{
    return QStringLiteral("The data folder %1 has no room left.").arg(QDir::toNativeSeparators(folder));
}

QString dataFolderNotWritable(const QString &folder)
{
    return QStringLiteral("The data folder %1 cannot be written.").arg(QDir::toNativeSeparators(folder));
}

// The failure says the disk had no room: a checked save refused for room, or
// SQLite's "database or disk is full" (its text or a message quoting it).
bool startFailureSaysDiskFull(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileSaveError &error) {
        return error.noSpace();
    } catch (...) {
    }
    const QString text = exceptionText(failure);
    return text.contains(QLatin1String("database or disk is full")) || text.contains(QLatin1String("No space left on device"));
}

// SQLite words a write the system refused for room as "disk I/O error" when
// the file may not grow (EFBIG) or a quota is spent, and its own error number
// is not reliable then: whether room was the reason is asked of the folder
// itself, with a write of the size a new database and its log take.
constexpr qsizetype startRoomProbeBytes = 1024 * 1024;

bool folderHasNoRoomFor(const QString &folder, qsizetype bytes)
{
    const QString probe = QDir(folder).filePath(QStringLiteral(".lumora-room-check"));
    try {
        saveFileChecked(probe, QByteArray(bytes, '\0'), std::nullopt, QStringLiteral(".lumora-room-check"));
    } catch (const FileSaveError &error) {
        return error.noSpace();
    }
    QFile::remove(probe);
    return false;
}

} // namespace

std::optional<QString> dataFolderWriteProblem(const QString &folder)
{
    const QString absolute = QDir(folder).absolutePath();
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(absolute.toStdU16String()), made);
    if (made) {
        qCWarning(dataFolderCheckLog).noquote()
            << QStringLiteral("%1 cannot be made: %2").arg(absolute, QString::fromLocal8Bit(made.message()));
        return made.value() == ENOSPC ? dataFolderFull(absolute) : dataFolderNotWritable(absolute);
    }
    const QString probe = QDir(absolute).filePath(QStringLiteral(".lumora-write-check"));
    try {
        saveFileChecked(probe, QByteArrayLiteral("ok\n"), std::nullopt, QStringLiteral(".lumora-write-check"));
    } catch (const FileSaveError &error) {
        qCWarning(dataFolderCheckLog).noquote() << QStringLiteral("%1: %2").arg(absolute, error.message());
        return error.noSpace() ? dataFolderFull(absolute) : dataFolderNotWritable(absolute);
    }
    QFile::remove(probe);
    return std::nullopt;
}

std::exception_ptr explainedStartFailure(std::exception_ptr failure, const QStringList &folders)
{
    QStringList checked;
    for (const QString &folder : folders) {
        if (folder.isEmpty() || checked.contains(folder))
            continue;
        checked << folder;
        if (const std::optional<QString> problem = dataFolderWriteProblem(folder)) {
            qCWarning(dataFolderCheckLog).noquote()
                << QStringLiteral("The start failed (%1); %2").arg(exceptionText(failure), *problem);
            return std::make_exception_ptr(StateError(*problem));
        }
    }
    // The check's few bytes fit while the start's writes did not: the disk
    // is still full for them, and this start stays failed until the
    // program is opened again with room.
    if (!failure)
        return failure;
    const auto noRoomIn = [&]() -> std::optional<QString> {
        const bool ioFailure = exceptionText(failure).contains(QLatin1String("disk I/O error"));
        for (const QString &folder : std::as_const(checked)) {
            if (startFailureSaysDiskFull(failure) || (ioFailure && folderHasNoRoomFor(folder, startRoomProbeBytes)))
                return folder;
        }
        return std::nullopt;
    };
    if (const std::optional<QString> full = noRoomIn()) {
        const QString problem = dataFolderFull(QDir(*full).absolutePath());
        qCWarning(dataFolderCheckLog).noquote()
            << QStringLiteral("The start failed (%1); %2").arg(exceptionText(failure), problem);
        return std::make_exception_ptr(StateError(problem));
    }
    return failure;
}
