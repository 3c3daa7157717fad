#pragma once

#include "core/common/utc_time.h"

#include <QString>

// A file of ours that could not be read is never overwritten nor deleted:
// it is kept beside itself as "<file>.unreadable-<yyyyMMdd-HHmmss>" (UTC),
// with "-2", "-3"… added when that name is taken, so every unreadable
// version keeps a name of its own.

// The first free name for an unreadable version of `path` at `now`.
QString unreadableFileName(const QString &path, UtcTime now);
// Moves `path` to unreadableFileName(); a rename, so the bytes stay exactly
// as they were. The new path, or empty when the file could not be moved.
QString setUnreadableFileAside(const QString &path, UtcTime now);
