#pragma once

#include "core/common/json.h"
#include "features/widgets/domain/alert_rule_settings.h"

#include <QList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class Clock;
class WidgetDefinition;
class WidgetInstance;

// The fixed sample data a widget shows while the streamer tries it in the
// streaming software: runtime protocol messages per kind. Rankings get ten
// sample viewers, the ticker a sample text, the music queue a playing
// request with three queued and two ended ones. Chat and alert widgets get
// no messages from here (their samples are events and alerts).
class WidgetRuntimeTestDataFactory {
public:
    using MediaAddress = std::function<QCoro::Task<std::optional<QUrl>>(QString assetId)>;

    static constexpr const char *tickerSampleText =
        "Lumora test data • YouTube online • Twitch online • TikTok online • Kick online • Thank you for watching!";

    WidgetRuntimeTestDataFactory(Clock &clock, MediaAddress mediaAddress);

    // Fails with ArgumentError "Widget definition does not match the
    // instance." when the definition is of another kind.
    QCoro::Task<QList<Json>> create(std::optional<AlertEventKind> kind, const WidgetDefinition &definition,
                                    const WidgetInstance &instance,
                                    std::optional<AlertRuleSettings> alertRuleOverride = std::nullopt);

private:
    Json rankingState(const QString &widgetType) const;
    Json musicQueueState() const;

    Clock &_clock;
    MediaAddress _mediaAddress;
};
