#pragma once

#include "core/common/clock.h"
#include "core/events/domain/normalized_platform_event.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <optional>

class YouTubeApi;

// Turns the channel's recent subscribers into follow events for those not
// seen before; the first poll only takes the baseline.
class YouTubeSubscriberTracker {
public:
    YouTubeSubscriberTracker(YouTubeApi &api, Clock &clock) : _api(api), _clock(clock) {}

    QCoro::Task<QList<NormalizedPlatformEvent>> poll(std::optional<QString> liveSessionId);
    void reset();

private:
    YouTubeApi &_api;
    Clock &_clock;
    QSet<QString> _seen;
    bool _primed = false;
};
