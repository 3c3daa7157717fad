#include "features/music/data/music_json_file.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace MusicJsonFile {

std::optional<Json> readIfPresent(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return parseJson(file.readAll());
}

void writeAtomically(const QString &path, const Json &json)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Could not create the folder of %1.").arg(path));
    QSaveFile file(path);
    const QByteArray bytes = dumpJsonBytes(json);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

} // namespace MusicJsonFile
