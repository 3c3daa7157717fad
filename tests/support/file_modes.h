#pragma once

// Helpers for tests of what the program writes to disk: the permission bits
// of a path, and the usual desktop umask (022), under which files would be
// world-readable unless the program asks otherwise.

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The permission bits of `path` itself (a link is not followed); -1 when
// it is missing.
inline int fileModeOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask = 022) : _previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(_previous); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t _previous;
};
