#pragma once

// A full disk for the scope of one object, without a mount: the process may
// not grow any file past `room` bytes (RLIMIT_FSIZE), so a write that would
// fails with EFBIG, as on a disk that has no room left; the signal the
// system sends for it (SIGXFSZ) is ignored meanwhile. Reading, renaming and
// removing files still work, as they do on a full disk. Only the soft limit
// is lowered, so it is restored whatever the hard limit is.

#include <csignal>

#include <sys/resource.h>

class ScopedFullDisk {
public:
    explicit ScopedFullDisk(rlim_t room = 0)
    {
        ::getrlimit(RLIMIT_FSIZE, &_previous);
        _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = _previous;
        full.rlim_cur = room;
        ::setrlimit(RLIMIT_FSIZE, &full);
    }
    ~ScopedFullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previousHandler);
    }
    ScopedFullDisk(const ScopedFullDisk &) = delete;
    ScopedFullDisk &operator=(const ScopedFullDisk &) = delete;

private:
    rlimit _previous{};
    void (*_previousHandler)(int) = SIG_DFL;
};
