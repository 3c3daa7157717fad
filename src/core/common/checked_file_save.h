#pragma once

#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>

#include <optional>

// A save whose bytes did not all reach the disk. The message reads
// "Could not write <name>: <reason>"; when the disk (or the largest file the
// system allows) had no room, the reason is "No space left on device".
// refusal() says why in a form that does not depend on the system's words.
class FileSaveError : public StateError {
public:
    FileSaveError(QString message, FileSaveRefusal refusal);
    bool noSpace() const { return _refusal == FileSaveRefusal::noSpace; }
    FileSaveRefusal refusal() const { return _refusal; }

private:
    FileSaveRefusal _refusal;
};

// Why `failure` refused a save: a FileSaveError's refusal, `other` for any
// other failure.
FileSaveRefusal fileSaveRefusalOf(const std::exception_ptr &failure);

// Replaces one file only once its new bytes are known to be on disk. The
// bytes go to a temporary sibling named "<name>.lumora-save-XXXXXX" (six
// letters or digits; the mark tells a save of ours from any copy the user
// keeps beside the file), every write is checked, the file is synced, and
// only then renamed over the old one (through a chain of links, over the
// file at its end: every link stays; a chain that loops or is longer than
// maxLinkChain is refused). QSaveFile is not used: its commit() reports success when its
// last buffered bytes could not be written (a full disk) and renames the
// short file over the good one, and its temporary names carry no mark. Any
// failure removes the temporary file, leaves the old file whole and throws
// FileSaveError.
class CheckedFileSave {
public:
    // What a save's temporary file is called after the file's own name.
    static const QString temporaryMark; // ".lumora-save-"
    // The most links a save follows to its file.
    static constexpr int maxLinkChain = 16;

    // `shownName` names the file in the error message (the path when empty).
    explicit CheckedFileSave(const QString &path, QString shownName = QString());
    ~CheckedFileSave();
    CheckedFileSave(const CheckedFileSave &) = delete;
    CheckedFileSave &operator=(const CheckedFileSave &) = delete;

    // Opens the temporary file; `permissions` are given to it (and so to the
    // saved file) before anything is written, else those of the file it
    // replaces.
    void open(std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    void write(const QByteArray &bytes);
    // Syncs the temporary file and renames it over the file.
    void commit();
    // Drops what was written; the old file stays. Nothing after commit().
    void cancel();

private:
    [[noreturn]] void fail(int error, const QString &reason);
    // The file at the end of `path`'s chain of links (`path` itself when it
    // is no link), absolute.
    QString finalLinkTarget(const QString &path);

    QString _target;
    QFile _file;
    QString _name;
    bool _created = false;
    bool _done = false;
};

// Writes a whole file through CheckedFileSave.
void saveFileChecked(const QString &path, const QByteArray &bytes,
                     std::optional<QFileDevice::Permissions> permissions = std::nullopt, QString shownName = QString());

// Writes `bytes` to `path` itself (made or emptied) and syncs it, for a file
// that a later rename puts in place. A failure removes what was written
// and throws FileSaveError as a checked save does.
void writeFileSynced(const QString &path, const QByteArray &bytes, QString shownName = QString());

// Removes the temporary files ("<name>.lumora-save-XXXXXX") that a save of
// `path` left behind when the program was killed before its rename, once
// they are older than a minute (so a save running right now in another
// process of ours keeps its file). Nothing else in the folder is touched:
// the user's own copies beside the file ("<name>.backup", "<name>.orig01")
// stay.
void removeStraySaveFiles(const QString &path);
