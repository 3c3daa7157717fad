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
// decoders, the database's, the web engine's) keep tens of MiB free at
// their ends: the trim after a quiet stretch (malloc_trim) hands back the
// free pages inside every heap and the end of the main one, never the end
// of another thread's heap. Over an evening of chat (overlays, speech, the
// speech queue dialog, a burst at 200 messages a second) the program's own
// pages grew by a third and stayed so after the quiet; with both limits
// held at glibc's starting values they stayed within 4 % of the level
// before the burst, at the same CPU.
//
// A choice already in the environment (GLIBC_TUNABLES, MALLOC_TRIM_THRESHOLD_,
// MALLOC_MMAP_THRESHOLD_) stands.
class ProcessHeapThresholds final {
public:
    // glibc's own starting value of both limits.
    static constexpr std::size_t limit = 128 * 1024;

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
