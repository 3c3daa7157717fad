#include "core/common/json_preference_file.h"

#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

JsonPreferenceFile::JsonPreferenceFile(DirectoryProvider directory, QString fileName)
    : _directory(std::move(directory)), _fileName(std::move(fileName))
{
    _tail.complete();
}

QString JsonPreferenceFile::path() const { return QDir(_directory()).filePath(_fileName); }

std::optional<Json> JsonPreferenceFile::readObject() const
{
    try {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        Json json = parseJson(file.readAll());
        if (!json.is_object())
            return std::nullopt;
        return json;
    } catch (const std::exception &) {
        return std::nullopt;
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
    ensurePrivateDirectory(directory, FolderPlace::usersOwn);
    QSaveFile file(QDir(directory).filePath(_fileName));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnlyFilePermissions))
        throw StateError(QStringLiteral("Could not write %1: %2").arg(_fileName, file.errorString()));
    const QByteArray bytes = dumpJsonBytes(json);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(_fileName, file.errorString()));
}
