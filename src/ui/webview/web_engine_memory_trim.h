#pragma once

#include "core/common/settled_heap_trim.h"

#include <chrono>
#include <functional>
#include <optional>

class Clock;

// Gives the memory the web engine used in a burst back to the system once
// the burst is over: after the engine's start, and once the released web
// views are gone. Two kinds of memory stay with the process after a burst:
// the heap's freed pages (the C library keeps them for later use), and the
// engine library's code and read-only data, mapped and resident once read
// (about 35 MiB after its start, 15–20 MiB more after a page was shown)
// though the engine then idles for hours. What a page held in this process
// (its view, its compositing, the engine's side of it) is freed only after
// the view's destroyed() signal: the trim waits a settle time on the clock.
// Trimmed within that signal it gave back next to nothing.
class WebEngineMemoryTrim {
public:
    // The engine's teardown of a deleted page was over by the next turn of
    // the event loop when measured; the delay leaves a busy machine room.
    // The engine's start is settled by then too.
    static constexpr std::chrono::seconds settleDelay{2};

    // The heap's trim, and the engine library's pages released
    // (MappedFilePages): a later page maps them again from the file cache.
    static void trimProcessMemory();

    WebEngineMemoryTrim();
    ~WebEngineMemoryTrim();
    WebEngineMemoryTrim(const WebEngineMemoryTrim &) = delete;
    WebEngineMemoryTrim &operator=(const WebEngineMemoryTrim &) = delete;

    // The clock that times the trim; with none, nothing is trimmed. Set it
    // to none before the clock goes: a pending trim is dropped.
    void setClock(Clock *clock);
    // What gives the memory back (trimProcessMemory unless replaced).
    void setTrim(std::function<void()> trim);

    // The engine has started: a trim follows the settle delay, unless a view
    // is released meanwhile.
    void engineStarted();
    // A released view was deleted; `stillWaiting` released views are not
    // deleted yet. The last one (re)starts the settle delay, a view
    // released meanwhile postpones the trim until it is gone too.
    void viewDeleted(int stillWaiting);
    // A view was released: a pending trim waits for it.
    void viewReleased();
    bool trimPending() const;

private:
    std::function<void()> _trim;
    // Made with the clock: none without one.
    std::optional<SettledHeapTrim> _settled;
};
