#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QList>
#include <QString>

#include <optional>

// One page of the streamed live chat.
struct YouTubeLiveChatBatch {
    // The page's object items, in order (other elements are dropped).
    QList<Json> items;
    std::optional<QString> nextPageToken;
    // Set when the chat went offline with this page.
    std::optional<UtcTime> offlineAt;

    // Throws TypeError when "nextPageToken" is neither text nor null. Takes
    // the page: its items move into the batch.
    static YouTubeLiveChatBatch fromJson(Json page);
};
