#pragma once

#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/alert_event_kind.h"

#include <QString>

class Clock;

// A fabricated event and the viewer behind it.
struct WidgetPreviewEvent {
    UnifiedEvent event;
    ResolvedPlatformUser user;
};

// Fabricates plausible events for previews and test data. Each call raises
// one counter; its new value numbers the event and picks the sample, so
// repeated clicks rotate through platforms, viewers and amounts. Viewers
// carry a long platform name and a short custom name, so previews exercise
// long-name layouts and custom names; ranking samples (likes, and gifts when
// asked) use a few fixed viewers, so repeated clicks add up per viewer.
class WidgetPreviewEventFactory {
public:
    static constexpr const char *longPlatformName = "VeryLongRealUsername123";
    static constexpr const char *firstShortName = "Sam";
    static constexpr const char *secondShortName = "Mia";
    static constexpr const char *avatarAddress = "https://avatars.lumora.example/lumora-preview-avatar.png";

    explicit WidgetPreviewEventFactory(Clock &clock) : _clock(clock) {}

    // UnsupportedError "No widget preview fixture for <type>." for a type
    // without a sample (samples exist for chatMessage, gift, follow,
    // subscription and likeBatch).
    WidgetPreviewEvent create(UnifiedEventType type, const QString &sessionTag, bool rankingIdentity = false);
    // The event behind a test alert of the kind.
    WidgetPreviewEvent createAlert(AlertEventKind kind, const QString &sessionTag);

    int counter() const { return _counter; }

private:
    Clock &_clock;
    int _counter = 0;
};
