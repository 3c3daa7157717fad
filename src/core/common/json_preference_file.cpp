#include "core/common/json_preference_file.h"

#include "core/common/checked_file_save.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "core/common/unreadable_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QFile>

namespace {
Q_LOGGING_CATEGORY(jsonPreferenceFileLog, "lumora.preferences")
}

JsonPreferenceFile::JsonPreferenceFile(DirectoryProvider directory, QString fileName)
    : _directory(std::move(directory)), _fileName(std::move(fileName))
{
    _tail.complete();
}

QString JsonPreferenceFile::path() const { return QDir(_directory()).filePath(_fileName); }

namespace {

UtcTime preferenceFileNow() { return UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch()); }

} // namespace

std::optional<Json> JsonPreferenceFile::readObject() const
{
    const QString file = path();
    removeStraySaveFiles(file);
    _setAside.reset();
    QString problem;
    std::optional<Json> json = readStored(problem);
    if (problem.isEmpty())
        return json;
    const QString aside = setUnreadableFileAside(file, preferenceFileNow());
    if (aside.isEmpty()) {
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 could not be read (%2); the defaults are used.").arg(file, problem);
    } else {
        _setAside = QFileInfo(aside).fileName();
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 could not be read (%2); the defaults are used and the file is kept as %3.")
                   .arg(file, problem, aside);
    }
    return json;
}

std::optional<Json> JsonPreferenceFile::readStored(QString &problem) const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        Json json = parseJson(file.readAll());
        if (json.is_object())
            return json;
        problem = QStringLiteral("it holds no JSON object");
    } catch (const std::exception &error) {
        problem = exceptionText(error);
    }
    return std::nullopt;
}

void JsonPreferenceFile::keepBrokenFile() const
{
    QString problem;
    if (readStored(problem) || problem.isEmpty())
        return;
    // Every broken version keeps a name of its own.
    const QString copy = unreadableFileName(path(), preferenceFileNow());
    if (QFile::copy(path(), copy)) {
        QFile::setPermissions(copy, ownerOnlyFilePermissions);
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 is replaced; what it held (%2) is kept as %3.").arg(path(), problem, copy);
    } else {
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 is replaced; what it held (%2) could not be kept.").arg(path(), problem);
    }
}

QCoro::Task<void> JsonPreferenceFile::write(Json json)
{
    // Take our turn before the first suspension, so turns follow call order.
    const Completion previous = _tail;
    const Completion mine;
    _tail = mine;
    try {
        co_await previous.wait();
    } catch (...) {
        // An earlier write's failure belongs to its own caller.
    }
    std::exception_ptr failure;
    try {
        writeNow(json);
    } catch (...) {
        failure = std::current_exception();
    }
    mine.complete();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> JsonPreferenceFile::idle() const
{
    const Completion tail = _tail;
    co_await tail.wait();
}

void JsonPreferenceFile::writeNow(const Json &json) const
{
    const QString directory = _directory();
    // Preferences sit next to the chat history in the user's data folder,
    // which only they may enter; the file itself is 0600 whatever the umask.
    try {
        ensurePrivateDirectory(directory, FolderPlace::usersOwn);
    } catch (const StateError &error) {
        throw StateError(QStringLiteral("Could not write %1: %2").arg(_fileName, error.message()));
    }
    keepBrokenFile();
    saveFileChecked(QDir(directory).filePath(_fileName), dumpJsonBytes(json), ownerOnlyFilePermissions, _fileName);
}
