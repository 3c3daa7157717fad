#pragma once

#include "core/platform/domain/stream_platform.h"
#include "features/widgets/domain/widget_settings.h"

#include <QList>

// The chat widget's settings as the runtime reads them: which platforms it
// shows, whether it shows events besides messages, how long a message stays
// (0: for ever) and how many messages it shows. Other keys of the stored
// object are kept and sent to the renderer unchanged.
class ChatWidgetSettings final : public WidgetSettings {
public:
    static constexpr int defaultMaxVisibleMessages = 30;
    static constexpr int maxVisibleMessagesLimit = 200;

    ChatWidgetSettings(QList<StreamPlatform> platforms, bool showEvents, int messageLifetimeSeconds,
                       int maxVisibleMessages, Json raw = Json::object());

    // Missing keys take their defaults (all platforms, events shown, no
    // expiry, 30 messages); a key of the wrong type or out of range throws
    // FormatException "Invalid chat widget settings.".
    static ChatWidgetSettings fromJson(const Json &json);
    Json toJson() const override;

    const QList<StreamPlatform> &platforms() const { return _platforms; }
    bool showEvents() const { return _showEvents; }
    int messageLifetimeSeconds() const { return _messageLifetimeSeconds; }
    int maxVisibleMessages() const { return _maxVisibleMessages; }

private:
    QList<StreamPlatform> _platforms;
    bool _showEvents = true;
    int _messageLifetimeSeconds = 0;
    int _maxVisibleMessages = defaultMaxVisibleMessages;
    Json _raw;
};
