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
    return failure;
}
