#pragma once

#include <cstddef>
#include <functional>

// Where the C library's heap (glibc) takes big blocks from and when it gives
// freed memory back to the system.
//
// glibc moves both limits as the program runs: freeing a block it had
// mapped on its own (a window-sized picture, a burst's page of chat, a
// decoded frame of speech) lifts the size from which a block gets a mapping
// of its own to that block's size (up to 32 MiB), and the free space it
// keeps at a heap's end to twice that. From then on big blocks come out of
// the heaps, and the heaps of the other threads (the media player's
// decoders, the database's, the web engine's) keep what they freed at their
// ends: the trim after a quiet stretch (malloc_trim) hands back the free
// pages inside every heap and the end of the main one, never the end of
// another thread's heap. Over the bench's evening (three overlays, speech,
// the speech queue dialog, a burst at 200 messages a second, a quiet) the
// program's own pages were about 20 MiB fewer at every step with both limits
// held at 1 MiB (52 instead of 72 MiB before the burst, 60 instead of 91 at
// its peak, 54 instead of 74 after the quiet), at the same CPU within the
// spread of runs. At glibc's starting 128 KiB the memory was the same, but
// the open speech queue dialog cost a point or two more: each of its cards'
// pictures (about 200 KiB) was then a mapping of its own.
//
// A choice already in the environment (GLIBC_TUNABLES, MALLOC_TRIM_THRESHOLD_,
// MALLOC_MMAP_THRESHOLD_) stands.
class ProcessHeapThresholds final {
public:
    // Both limits: a block from this size gets a mapping of its own, and a
    // heap keeps at most this much free at its end.
    static constexpr std::size_t limit = 1024 * 1024;

    // Reads an environment variable: its value, or null when unset.
    using Variable = std::function<const char *(const char *name)>;

    // Before the program's threads start: holds both limits unless the
    // environment chose; true when it held them.
    static bool holdUnlessChosen();
    // Whether the environment set either limit.
    static bool chosenByEnvironment(const Variable &variable);
    // Holds both limits at `limit` (nothing where the C library is not glibc).
    static void hold();
};
