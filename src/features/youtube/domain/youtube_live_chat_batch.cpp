#include "features/youtube/domain/youtube_live_chat_batch.h"

#include "features/youtube/domain/youtube_json_reading.h"

YouTubeLiveChatBatch YouTubeLiveChatBatch::fromJson(const Json &page)
{
    YouTubeLiveChatBatch batch;
    const Json &items = youtube_json::field(page, "items");
    if (items.is_array())
        for (const Json &item : items)
            if (item.is_object())
                batch.items.append(item);
    batch.nextPageToken = youtube_json::optionalText(page, "nextPageToken");
    batch.offlineAt = youtube_json::time(page, "offlineAt");
    return batch;
}
