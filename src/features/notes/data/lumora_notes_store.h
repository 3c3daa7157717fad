#pragma once

#include "features/notes/domain/lumora_note.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The notes file of one account in the application support folder:
// "notes_" + SHA-256 of the user id (hex) + ".json", so no user id can
// name a path of its own. The previous version is kept beside it with
// ".bak" appended and read when the file itself cannot be.
class LumoraNotesStore {
public:
    LumoraNotesStore(QString userId, QString applicationSupportFolder);

    const QString &userId() const { return _userId; }
    QString filePath() const;
    QString backupPath() const { return filePath() + QStringLiteral(".bak"); }

    // The stored notes, the ".bak" version when the file is missing or
    // unreadable, none when neither exists. Throws FormatException ("Invalid
    // notes file" for a wrong shape) or StateError when nothing can be read;
    // no file is changed.
    QCoro::Task<QList<LumoraNote>> read();
    // Moves an unreadable notes file out of the way, beside it as
    // "<file>.unreadable-<yyyyMMdd-HHmmss>" (UTC), so a fresh list can be
    // saved without losing it. Gives the new path; throws StateError when
    // the file cannot be moved.
    QString setAsideUnreadable(UtcTime now) const;
    // Replaces the file atomically; the replaced version becomes the ".bak".
    // Throws StateError when the file cannot be written; the previous file
    // stays in place.
    QCoro::Task<void> write(QList<LumoraNote> notes);

    static QList<LumoraNote> readFile(const QString &path);
    static void writeFile(const QString &path, const QString &backupPath, const QList<LumoraNote> &notes);

private:
    QString _userId;
    QString _folder;
};
