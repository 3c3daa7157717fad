/*
 * Writes an alert, and the queue's show or hide announcement of it, as JSON. The forms build on
 * each other: toJson extends toRuntimeJson and a show message wraps it, so a key added there
 * appears in both.
 */
#include "features/widgets/domain/widget_alert_presentation.h"

Json WidgetAlertPresentation::toRuntimeJson() const
{
    Json segments = Json::array();
    for (const WidgetAlertTextSegment &segment : textSegments)
        segments.push_back(Json{{"text", segment.text}, {"accented", segment.accented}});
    Json json = Json::object();
    json["alertId"] = alertId;
    json["eventId"] = eventId;
    json["kind"] = kind;
    json["platform"] = platform;
    json["displayName"] = displayName;
    json["text"] = text;
    json["textSegments"] = std::move(segments);
    // An absent address is written as null, so the key is there in either case.
    json["avatarUrl"] = avatarUrl ? Json(*avatarUrl) : Json(nullptr);
    json["imageUrl"] = imageUrl ? Json(*imageUrl) : Json(nullptr);
    json["durationMs"] = static_cast<qint64>(duration.count());
    json["fontFamily"] = fontFamily;
    json["fontSize"] = fontSize;
    json["textColor"] = textColor;
    json["accentColor"] = accentColor;
    json["shadowColor"] = shadowColor;
    return json;
}

Json WidgetAlertPresentation::toJson() const
{
    Json json = toRuntimeJson();
    json["audioAssetId"] = audioAssetId ? Json(*audioAssetId) : Json(nullptr);
    json["volume"] = volume;
    return json;
}

Json WidgetAlertQueueMessage::toRuntimeMessage() const
{
    Json json = Json::object();
    json["type"] = type == WidgetAlertQueueMessageType::alertShow ? "alertShow" : "alertHide";
    json["protocolVersion"] = 1;
    // A hide reads only the alert's id; the other members of alert may keep their defaults.
    if (type == WidgetAlertQueueMessageType::alertShow)
        json["alert"] = alert.toRuntimeJson();
    else
        json["alertId"] = alert.alertId;
    return json;
}
