#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// Why nothing can be saved in `folder`, in the program's own words, or none
// when a small file can be written there (it is removed again):
// "The data folder <folder> has no room left." (the disk is full) or
// "The data folder <folder> cannot be written." (read-only, not a folder,
// no permission). The folder is made when it is missing.
std::optional<QString> dataFolderWriteProblem(const QString &folder);

// For a start that failed: when one of `folders` cannot be written, a
// StateError saying so replaces `failure` (SQLite's "disk I/O error" or
// "unable to open database file" tell the streamer nothing to do); when all
// take a small file but a larger write did not fit (`failure` says the disk
// is full, or is an I/O error and a write of a new database's size is refused
// for room), the same "has no room left" for that folder: the start stays
// failed until there is room and the program is opened again. Else `failure`
// as it is.
std::exception_ptr explainedStartFailure(std::exception_ptr failure, const QStringList &folders);
