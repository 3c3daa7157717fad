#pragma once

#include "features/widgets/domain/widget_settings.h"

#include <optional>

// The settings of a music queue widget: how many queue entries it shows
// (1 to 20) and whether requester names show. JSON {"visibleCount", "showRequester"}.
class SpotifyQueueWidgetSettings final : public WidgetSettings {
public:
    SpotifyQueueWidgetSettings() = default;
    SpotifyQueueWidgetSettings(int visibleCount, bool showRequester)
        : _visibleCount(visibleCount), _showRequester(showRequester)
    {
    }

    // Strict: "visibleCount" must be an integer from 1 to 20 and
    // "showRequester" a bool, else FormatException "Invalid Music Queue settings.".
    static SpotifyQueueWidgetSettings fromJson(const Json &json);
    // An unset argument keeps the value.
    SpotifyQueueWidgetSettings copyWith(std::optional<int> visibleCount, std::optional<bool> showRequester = {}) const
    {
        return SpotifyQueueWidgetSettings(visibleCount.value_or(_visibleCount), showRequester.value_or(_showRequester));
    }
    Json toJson() const override;

    int visibleCount() const { return _visibleCount; }
    bool showRequester() const { return _showRequester; }

private:
    int _visibleCount = 8;
    bool _showRequester = true;
};
