#pragma once

#include "features/notes/domain/lumora_note.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The notes file of one account in the application support folder:
// "notes_" + SHA-256 of the user id (hex) + ".json", so no user id can
// name a path of its own. The previous version is kept beside it with
// ".bak" appended and read when the file itself cannot be.
class LumoraNotesStore {
public:
    // What loading found when a file could not be read.
    struct Recovery {
        // The notes to start with.
        QList<LumoraNote> notes;
        // The names (in the folder) the unreadable files were moved to,
        // the notes file's first.
        QStringList setAside;
        // The newest notes could not be read and the older ".bak" copy was.
        bool olderCopy = false;
        // A file that could not be read nor moved aside; saving would
        // replace it, so nothing may be saved while it is there.
        std::optional<QString> stuckFile;
        // Why the first unreadable file could not be read.
        QString reason;

        bool recovered() const { return !setAside.isEmpty() || stuckFile.has_value(); }
    };

    LumoraNotesStore(QString userId, QString applicationSupportFolder);

    const QString &userId() const { return _userId; }
    QString filePath() const;
    QString backupPath() const { return filePath() + QStringLiteral(".bak"); }

    // The stored notes, the ".bak" version when the file is missing or
    // unreadable, none when neither exists. Throws FormatException ("Invalid
    // notes file" for a wrong shape) or StateError when nothing can be read;
    // no file is changed.
    QCoro::Task<QList<LumoraNote>> read();
    // Reads like read() but never fails: every file that cannot be read
    // (the notes file, its ".bak", or both) is moved out of the way beside
    // itself as "<file>.unreadable-<yyyyMMdd-HHmmss>" (UTC) and kept byte
    // for byte, so no later save can replace or delete it. The notes come
    // from the first readable file, the ".bak" when the notes file is
    // unreadable, none when neither can be read.
    QCoro::Task<Recovery> recover(UtcTime now);
    // Replaces the file atomically; the replaced version becomes the ".bak".
    // Throws StateError when the file cannot be written; the previous file
    // stays in place. After recover() found a file it could neither read
    // nor move aside, every write fails and changes no file.
    QCoro::Task<void> write(QList<LumoraNote> notes);

    static QList<LumoraNote> readFile(const QString &path);
    static void writeFile(const QString &path, const QString &backupPath, const QList<LumoraNote> &notes);

private:
    QString _userId;
    QString _folder;
    std::optional<QString> _writeRefusal;
};
