#pragma once

#include "core/common/json.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// A piece of an alert's text; accented pieces came from a placeholder.
struct WidgetAlertTextSegment {
    QString text;
    bool accented = false;
};

// One alert of one event for one alerts widget instance.
struct WidgetAlertPresentation {
    QString alertId; // event id, ":" and instance id
    QString instanceId;
    QString eventId;
    QString kind;
    QString platform;
    QString displayName;
    QString text;
    QList<WidgetAlertTextSegment> textSegments;
    std::optional<QString> avatarUrl;
    std::optional<QString> imageUrl;
    std::optional<QString> audioAssetId;
    double volume = 0.85;
    std::chrono::milliseconds duration{6000};
    QString fontFamily;
    int fontSize = 34;
    QString textColor;
    QString accentColor;
    QString shadowColor;

    // What renderers receive: everything but the instance, the sound and the volume.
    Json toRuntimeJson() const;
    // The renderer form followed by "audioAssetId" and "volume".
    Json toJson() const;
    // A sound plays for it: an audio asset and a volume above 0.
    bool hasSound() const { return audioAssetId && !audioAssetId->isEmpty() && volume > 0; }
};

enum class WidgetAlertQueueMessageType { alertShow, alertHide };

// What the alert queue announces to the runtime core.
struct WidgetAlertQueueMessage {
    WidgetAlertQueueMessageType type = WidgetAlertQueueMessageType::alertShow;
    WidgetAlertPresentation alert;

    // {"type": "alertShow", "protocolVersion": 1, "alert": {...}} or
    // {"type": "alertHide", "protocolVersion": 1, "alertId"}.
    Json toRuntimeMessage() const;
};
