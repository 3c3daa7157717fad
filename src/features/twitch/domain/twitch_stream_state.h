#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The channel's live stream as the product API reports it
// (GET "platforms/twitch/stream").
class TwitchStreamState {
public:
    TwitchStreamState() = default;
    TwitchStreamState(bool live, qint64 viewerCount, std::optional<QString> id, std::optional<UtcTime> startedAt);

    // "audienceCount" wins over "viewerCount"; a non-text "title" or
    // "gameName" of the stream throws TypeError.
    static TwitchStreamState fromJson(const Json &json);

    bool live() const { return _live; }
    qint64 viewerCount() const { return _viewerCount; }
    // The platform's stream id, used as the live session id.
    const std::optional<QString> &id() const { return _id; }
    const std::optional<UtcTime> &startedAt() const { return _startedAt; }

private:
    bool _live = false;
    qint64 _viewerCount = 0;
    std::optional<QString> _id;
    std::optional<UtcTime> _startedAt;
};
