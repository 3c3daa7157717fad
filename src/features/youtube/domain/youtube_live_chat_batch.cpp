/*
 * Splits one parsed chat page into its items, which are moved out one by one, and the page's own
 * token and offline time.
 */
#include "features/youtube/domain/youtube_live_chat_batch.h"

#include "features/youtube/domain/youtube_json_reading.h"

#include <utility>

YouTubeLiveChatBatch YouTubeLiveChatBatch::fromJson(Json page)
{
    YouTubeLiveChatBatch batch;
    if (page.is_object()) {
        const auto items = page.find("items");
        if (items != page.end() && items->is_array())
            for (Json &item : *items)
                if (item.is_object())
                    batch.items.append(std::move(item));
    }
    // Still readable after the loop: only elements of "items" were moved from.
    batch.nextPageToken = youtube_json::optionalText(page, "nextPageToken");
    batch.offlineAt = youtube_json::time(page, "offlineAt");
    return batch;
}
