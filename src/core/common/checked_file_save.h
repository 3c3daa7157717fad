#pragma once

#include "core/common/lumora_exception.h"

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <optional>

// A save whose bytes did not all reach the disk. The message reads
// "Could not write <name>: <reason>"; when the disk (or the largest file the
// system allows) had no room, the reason is "No space left on device".
class FileSaveError : public StateError {
public:
    FileSaveError(QString message, bool noSpace);
    bool noSpace() const { return _noSpace; }

private:
    bool _noSpace;
};

// Replaces one file only once its new bytes are known to be on disk. The
// bytes go to a temporary sibling (QSaveFile, "<name>.XXXXXX"), every write
// and the final flush are checked, the file is synced, and only then renamed
// over the old one. QSaveFile::commit() alone is not enough: it reports
// success when its last buffered bytes could not be written (a full disk)
// and renames the short file over the good one. Any failure drops the
// temporary file, leaves the old file whole and throws FileSaveError.
class CheckedFileSave {
public:
    // `shownName` names the file in the error message (the path when empty).
    explicit CheckedFileSave(const QString &path, QString shownName = QString());
    ~CheckedFileSave();
    CheckedFileSave(const CheckedFileSave &) = delete;
    CheckedFileSave &operator=(const CheckedFileSave &) = delete;

    // Opens the temporary file; `permissions` are given to it (and so to the
    // saved file) before anything is written.
    void open(std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    void write(const QByteArray &bytes);
    // Flushes, syncs and renames over the file.
    void commit();
    // Drops what was written; the old file stays. Nothing after commit().
    void cancel();

private:
    [[noreturn]] void fail(int error, const QString &reason);

    QSaveFile _file;
    QString _name;
    bool _done = false;
};

// Writes a whole file through CheckedFileSave.
void saveFileChecked(const QString &path, const QByteArray &bytes,
                     std::optional<QFileDevice::Permissions> permissions = std::nullopt, QString shownName = QString());

// Removes the temporary siblings ("<name>.XXXXXX") that a save of `path`
// left behind when the program was killed before its rename, once they are
// older than a minute (so a save running right now in another process of
// ours keeps its file). Nothing else in the folder is touched.
void removeStraySaveFiles(const QString &path);
