#include "features/notes/data/lumora_notes_store.h"

#include "core/common/lumora_exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

LumoraNotesStore::LumoraNotesStore(QString userId, QString applicationSupportFolder)
    : _userId(std::move(userId)), _folder(std::move(applicationSupportFolder))
{
}

QString LumoraNotesStore::filePath() const
{
    const QByteArray digest = QCryptographicHash::hash(_userId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(_folder).filePath(QStringLiteral("notes_") + QString::fromLatin1(digest) + QStringLiteral(".json"));
}

QList<LumoraNote> LumoraNotesStore::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read the notes file: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StateError(QStringLiteral("Could not read the notes file: %1").arg(file.errorString()));
    const Json document = parseJson(bytes);
    if (!document.is_array())
        throw FormatException(QStringLiteral("Invalid notes file"));
    QList<LumoraNote> notes;
    notes.reserve(static_cast<qsizetype>(document.size()));
    for (const Json &element : document)
        notes.append(LumoraNote::fromJson(element));
    return notes;
}

QCoro::Task<QList<LumoraNote>> LumoraNotesStore::read()
{
    const QString path = filePath();
    const QString backup = backupPath();
    if (!QFileInfo::exists(path)) {
        if (QFileInfo::exists(backup))
            co_return readFile(backup);
        co_return QList<LumoraNote>();
    }
    try {
        co_return readFile(path);
    } catch (const std::exception &) {
        if (!QFileInfo::exists(backup))
            throw;
    }
    co_return readFile(backup);
}

QString LumoraNotesStore::setAsideUnreadable(UtcTime now) const
{
    const QString path = filePath();
    const QString stamp = QDateTime::fromMSecsSinceEpoch(now.micros() / 1000, QTimeZone::utc())
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 2; QFileInfo::exists(aside); ++attempt)
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(attempt);
    if (!QFile::rename(path, aside))
        throw StateError(QStringLiteral("Could not move the unreadable notes file aside."));
    return aside;
}

void LumoraNotesStore::writeFile(const QString &path, const QString &backupPath, const QList<LumoraNote> &notes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw StateError(QStringLiteral("Could not create the folder of the notes file."));
    Json document = Json::array();
    for (const LumoraNote &note : notes)
        document.push_back(note.toJson());
    const QByteArray bytes = dumpJsonBytes(document);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw StateError(QStringLiteral("Could not write the notes file: %1").arg(file.errorString()));
    // The version being replaced becomes the backup; the notes file itself is
    // replaced in one rename, so it is never missing or half written.
    if (QFileInfo::exists(path)) {
        QFile::remove(backupPath);
        if (!QFile::copy(path, backupPath))
            throw StateError(QStringLiteral("Could not keep a backup of the notes file."));
    }
    if (!file.commit())
        throw StateError(QStringLiteral("Could not write the notes file: %1").arg(file.errorString()));
}

QCoro::Task<void> LumoraNotesStore::write(QList<LumoraNote> notes)
{
    writeFile(filePath(), backupPath(), notes);
    co_return;
}
