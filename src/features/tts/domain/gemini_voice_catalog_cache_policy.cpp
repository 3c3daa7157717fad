/*
 * Decides from its arguments alone and keeps no state, so the caller supplies the current time.
 */
#include "features/tts/domain/gemini_voice_catalog_cache_policy.h"

bool GeminiVoiceCatalogCachePolicy::needsFetch(bool force, bool hasCache, std::optional<UtcTime> lastFetchedAt,
                                               UtcTime now)
{
    if (force || !hasCache || !lastFetchedAt)
        return true;
    const std::int64_t age = now.micros() - lastFetchedAt->micros();
    constexpr std::int64_t tenMinutes = 10LL * 60 * 1'000'000;
    // At exactly 600,000,000 microseconds the list is already stale.
    return !(age >= 0 && age < tenMinutes);
}
