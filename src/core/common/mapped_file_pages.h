#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// Gives back the pages the process has read from a file it maps, where the
// file still holds every one of them: the working-set trim of a library
// used in bursts. A library's code and read-only data stay mapped, resident
// and counted against the program after one burst of use (tens of MiB for
// the web engine's start) though nothing may touch them for hours; unmapped
// they stay in the system's file cache, the first memory it takes back
// under pressure, and a later touch maps them again from there.
class MappedFilePages {
public:
    // One mapping of the process, as /proc/<pid>/smaps describes it.
    struct Mapping {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        QByteArray permissions; // "r-xp"
        QByteArray path;        // empty for anonymous memory
        std::int64_t residentKb = 0;
        // Pages copied on write (relocated data): only the copy holds them.
        std::int64_t anonymousKb = 0;
    };

    MappedFilePages() = delete;

    static QList<Mapping> parse(const QByteArray &smaps);
    // Whether dropping the mapping's pages loses nothing: a file's mapping
    // that cannot be written and holds no page of its own.
    static bool releasable(const Mapping &mapping);
    // Drops the resident pages of every releasable mapping of the files the
    // process maps at `addresses` (each a symbol of a shared library);
    // returns the KiB that were resident in them. 0 where the system has no
    // such call.
    static std::int64_t releaseFilesAt(const QList<const void *> &addresses);
    // The same for the files at these paths, as the process's mappings name
    // them (mappedFiles()).
    static std::int64_t releaseFiles(const QList<QByteArray> &paths);
    // The files the process maps now, each once: what loading a library
    // brought in is what this gives after the load and did not before.
    static QList<QByteArray> mappedFiles();
};
