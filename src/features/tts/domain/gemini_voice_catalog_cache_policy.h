#pragma once

#include "core/common/utc_time.h"

#include <optional>

// When the Gemini voice list is fetched again: a list fetched less than 10
// minutes ago is kept unless the fetch is forced; a fetch time in the future
// (a clock that jumped back) always leads to a fetch.
class GeminiVoiceCatalogCachePolicy {
public:
    static bool needsFetch(bool force, bool hasCache, std::optional<UtcTime> lastFetchedAt, UtcTime now);
};
