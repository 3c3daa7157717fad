#include "features/notes/data/lumora_notes_store.h"

#include "core/common/checked_file_save.h"
#include "core/common/lumora_exception.h"
#include "core/common/unreadable_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

LumoraNotesStore::LumoraNotesStore(QString userId, QString applicationSupportFolder)
    : _userId(std::move(userId)), _folder(std::move(applicationSupportFolder))
{
}

QString LumoraNotesStore::filePath() const
{
    const QByteArray digest = QCryptographicHash::hash(_userId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(_folder).filePath(QStringLiteral("notes_") + QString::fromLatin1(digest) + QStringLiteral(".json"));
}

namespace {

QList<LumoraNote> notesFromBytes(const QByteArray &bytes)
{
    const Json document = parseJson(bytes);
    if (!document.is_array())
        throw FormatException(QStringLiteral("Invalid notes file"));
    QList<LumoraNote> notes;
    notes.reserve(static_cast<qsizetype>(document.size()));
    for (const Json &element : document)
        notes.append(LumoraNote::fromJson(element));
    return notes;
}

bool isNotesDocument(const QByteArray &bytes)
{
    try {
        notesFromBytes(bytes);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QList<LumoraNote> LumoraNotesStore::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read the notes file: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StateError(QStringLiteral("Could not read the notes file: %1").arg(file.errorString()));
    return notesFromBytes(bytes);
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

QCoro::Task<LumoraNotesStore::Recovery> LumoraNotesStore::recover(UtcTime now)
{
    Recovery recovery;
    // Reads one file; on failure moves it aside (or marks it stuck) and
    // gives nothing.
    const auto attempt = [&recovery, now](const QString &path) -> std::optional<QList<LumoraNote>> {
        try {
            return readFile(path);
        } catch (const std::exception &error) {
            if (recovery.reason.isEmpty())
                recovery.reason = exceptionText(error);
        }
        const QString aside = setUnreadableFileAside(path, now);
        if (aside.isEmpty()) {
            if (!recovery.stuckFile)
                recovery.stuckFile = QFileInfo(path).fileName();
        } else {
            recovery.setAside.append(QFileInfo(aside).fileName());
        }
        return std::nullopt;
    };

    const QString path = filePath();
    const QString backup = backupPath();
    removeStraySaveFiles(path);
    removeStraySaveFiles(backup);
    const bool newest = QFileInfo::exists(path);
    if (newest) {
        if (std::optional<QList<LumoraNote>> notes = attempt(path)) {
            recovery.notes = std::move(*notes);
            co_return recovery;
        }
    }
    // No notes file is the end of a write that stopped between its
    // renames: the ".bak" is then the newest version, not an older one.
    if (QFileInfo::exists(backup)) {
        if (std::optional<QList<LumoraNote>> notes = attempt(backup)) {
            recovery.notes = std::move(*notes);
            recovery.olderCopy = newest;
        }
    }
    if (recovery.stuckFile)
        _writeRefusal = QStringLiteral("The notes file %1 could not be read or moved aside; nothing is saved over it.")
                            .arg(*recovery.stuckFile);
    co_return recovery;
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

    CheckedFileSave file(path, info.fileName());
    file.open();
    file.write(bytes);
    // The version being replaced becomes the backup, but only when it reads
    // as notes: a backup is never replaced by a file that is not known good.
    // It is saved the same checked way, so a full disk leaves both files as
    // they were. The notes file itself is replaced in one rename, so it is
    // never missing or half written.
    if (QFileInfo::exists(path)) {
        QFile current(path);
        QByteArray previous;
        if (current.open(QIODevice::ReadOnly))
            previous = current.readAll();
        current.close();
        if (isNotesDocument(previous))
            saveFileChecked(backupPath, previous, std::nullopt, QFileInfo(backupPath).fileName());
    }
    file.commit();
}

QCoro::Task<void> LumoraNotesStore::write(QList<LumoraNote> notes)
{
    if (_writeRefusal)
        throw StateError(*_writeRefusal);
    writeFile(filePath(), backupPath(), notes);
    co_return;
}
