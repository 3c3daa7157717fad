/*
 * Decides once at startup whether the program sets glibc's two heap limits itself: the environment
 * is searched for a choice, and the limits are held only when none is found.
 */
#include "process_heap_thresholds.h"

#include <cstdlib>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool ProcessHeapThresholds::holdUnlessChosen()
{
    if (chosenByEnvironment([](const char *name) { return std::getenv(name); }))
        return false;
    hold();
    return true;
}

bool ProcessHeapThresholds::chosenByEnvironment(const Variable &variable)
{
    if (variable("MALLOC_TRIM_THRESHOLD_") || variable("MALLOC_MMAP_THRESHOLD_"))
        return true;
    // The two plain variables count as a choice even when set to an empty string; this one counts
    // only if it names a limit.
    const char *tunables = variable("GLIBC_TUNABLES");
    if (!tunables)
        return false;
    // "name=value:name=value"
    std::string_view rest(tunables);
    while (!rest.empty()) {
        const std::size_t end = rest.find(':');
        // Without a further colon `end` is npos and substr takes the whole rest.
        // "a=1:glibc.malloc.trim_threshold=5" yields the name "a", then the second name, which
        // matches.
        const std::string_view entry = rest.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (name == "glibc.malloc.trim_threshold" || name == "glibc.malloc.mmap_threshold")
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

void ProcessHeapThresholds::hold()
{
#if defined(__GLIBC__)
    // Setting either one also stops glibc from moving the other.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(limit));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(limit));
#endif
}
