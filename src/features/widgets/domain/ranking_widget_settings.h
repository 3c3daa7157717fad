#pragma once

#include "features/widgets/domain/widget_settings.h"

#include <QString>

// The settings of a ranking widget: how many viewers it shows (1 to 20).
// JSON {"visibleCount": n}.
class RankingWidgetSettings : public WidgetSettings {
public:
    static constexpr int defaultVisibleCount = 5;

    int visibleCount() const { return _visibleCount; }
    Json toJson() const override;

protected:
    explicit RankingWidgetSettings(int visibleCount);
    // The visible count of a settings object; FormatException "Invalid
    // <label> settings." unless it is an integer from 1 to 20.
    static int visibleCountFrom(const Json &json, const QString &label);

private:
    int _visibleCount = defaultVisibleCount;
};

class TopLikersWidgetSettings final : public RankingWidgetSettings {
public:
    explicit TopLikersWidgetSettings(int visibleCount = defaultVisibleCount) : RankingWidgetSettings(visibleCount) {}
    static TopLikersWidgetSettings fromJson(const Json &json);
};

class TopDonatorsWidgetSettings final : public RankingWidgetSettings {
public:
    explicit TopDonatorsWidgetSettings(int visibleCount = defaultVisibleCount) : RankingWidgetSettings(visibleCount) {}
    static TopDonatorsWidgetSettings fromJson(const Json &json);
};
