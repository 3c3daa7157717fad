/*
 * Restores and saves the pin dialog's draft as JSON and words its durations and the banner's
 * countdown. Reading is tolerant: a field that is missing, of the wrong type or not among the
 * offered durations keeps its default, so a damaged draft still opens the dialog.
 */
#include "features/stream/domain/stream_pin_draft.h"

#include "core/common/json_number.h"

const QList<int> &StreamPinDraft::durationsSeconds()
{
    static const QList<int> durations{60, 300, 600, 1800, 3600, 7200};
    return durations;
}

StreamPinDraft StreamPinDraft::fromJson(const Json &json)
{
    StreamPinDraft draft;
    if (!json.is_object())
        return draft;
    if (const auto duration = json.find("durationSeconds"); duration != json.end() && duration->is_number_integer()) {
        // An empty result, like a number outside the list, leaves the default of 600 seconds in
        // place.
        const std::optional<int> seconds = jsonIntegerAs<int>(*duration, OutOfRange::refuse);
        if (seconds && durationsSeconds().contains(*seconds))
            draft.durationSeconds = *seconds;
    }
    if (const auto text = json.find("text"); text != json.end() && text->is_string())
        draft.text = fromJsonString(text->get_ref<const std::string &>()).left(maxTextLength);
    return draft;
}

Json StreamPinDraft::toJson() const
{
    Json json = Json::object();
    json["text"] = text;
    json["durationSeconds"] = durationSeconds;
    return json;
}

QString StreamPinDraft::durationLabel(int seconds)
{
    switch (seconds) {
    case 60: return QStringLiteral("1 minute");
    case 300: return QStringLiteral("5 minutes");
    case 600: return QStringLiteral("10 minutes");
    case 1800: return QStringLiteral("30 minutes");
    case 3600: return QStringLiteral("1 hour");
    default: return QStringLiteral("2 hours");
    }
}

QString streamPinCountdownText(std::chrono::microseconds remaining)
{
    // Part seconds are cut off before the floor at zero: 59.9 seconds left read 0:59, and three
    // seconds past the end read 0:00.
    const auto seconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(remaining).count());
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
