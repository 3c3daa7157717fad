#pragma once

#include "features/widgets/domain/widget_settings.h"

// The settings of a ranking widget: how many viewers it shows (1 to 20).
// JSON {"visibleCount": n}.
class RankingWidgetSettings : public WidgetSettings {
public:
    static constexpr int defaultVisibleCount = 5;

    int visibleCount() const { return _visibleCount; }
    Json toJson() const override;

protected:
    explicit RankingWidgetSettings(int visibleCount);
    // FormatException "visibleCount must be between 1 and 20." unless the
    // object's "visibleCount" is an integer from 1 to 20.
    static int visibleCountFrom(const Json &json);

private:
    int _visibleCount = defaultVisibleCount;
};

class TopLikersWidgetSettings final : public RankingWidgetSettings {
public:
    explicit TopLikersWidgetSettings(int visibleCount = defaultVisibleCount) : RankingWidgetSettings(visibleCount) {}
    static TopLikersWidgetSettings fromJson(const Json &json);
    TopLikersWidgetSettings copyWith(int visibleCount) const { return TopLikersWidgetSettings(visibleCount); }
};

class TopDonatorsWidgetSettings final : public RankingWidgetSettings {
public:
    explicit TopDonatorsWidgetSettings(int visibleCount = defaultVisibleCount) : RankingWidgetSettings(visibleCount) {}
    static TopDonatorsWidgetSettings fromJson(const Json &json);
    TopDonatorsWidgetSettings copyWith(int visibleCount) const { return TopDonatorsWidgetSettings(visibleCount); }
};
