#pragma once

#include <QFile>
#include <QString>

#include <memory>

// What the program keeps on disk is the streamer's own: chat history,
// preferences, diagnostics, downloaded installers, speech audio. Another
// user of the same machine must not read it, nor plant a link or a folder
// where the program is about to write. These helpers give every writer the
// same rules: folders 0700 and owned by the running user, files 0600,
// temporary files created exclusively without following links.

// Where the folder lies. In a place other users can write to (the temporary
// folder) a link or a folder of another user may have been planted to
// catch our files: both are refused. In the user's own data folder a link
// is the user's choice (a profile moved to another disk) and is followed,
// and a folder that is not theirs is left as it is (what they may do there
// is then the system's to decide).
enum class FolderPlace { shared, usersOwn };

// Creates `path` (its missing parents with the usual mode) as a folder only
// its user can enter (0700), or takes group and other access away from an
// existing folder of ours (what the owner may do is left as it is).
// Throws StateError when the path is not a folder, or, in a shared place, a
// link or a folder of another user.
void ensurePrivateDirectory(const QString &path, FolderPlace place = FolderPlace::shared);

// Makes an existing regular file 0600 (a link is refused, its target left
// alone); nothing when the file is missing. Throws StateError when the mode
// cannot be changed. Safe on a database SQLite holds open.
void restrictFileToOwner(const QString &path);

// Creates a new file 0600 for writing. Never follows a link and never
// opens a file that is already there: a name taken by anything (a link
// planted by someone else, a stale file) fails with StateError.
std::unique_ptr<QFile> createPrivateFile(const QString &path);

// The running user's own folder for temporary files: "lumora-<uid>" in the
// system's temporary folder, private as above. Throws StateError when
// another user holds that name.
QString userTemporaryDirectory();
// Its path, without creating or checking it (for a writer that makes it
// private itself when it first writes).
QString userTemporaryDirectoryPath();

// The user's runtime folder (XDG_RUNTIME_DIR) when the session has one,
// else userTemporaryDirectory(): never a folder other users' processes
// share.
QString userRuntimeDirectory();

// The permissions every file the program writes for itself gets.
inline constexpr QFileDevice::Permissions ownerOnlyFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
