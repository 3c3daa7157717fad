#pragma once

#include "core/common/json.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_preview_event_factory.h"

#include <QList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class Clock;
class WidgetDefinition;
class WidgetInstance;

// The fixed sample data a widget shows while the streamer tries it (in the
// streaming software or the studio's preview): runtime protocol messages per
// kind. Chat gets ten sample events, rankings ten sample viewers, the ticker
// a sample text, the music queue a playing request with three queued and two
// ended ones, and alerts one sample alert of an active kind. The factory
// keeps its own event factory, so consecutive sets differ in event ids and
// samples.
class WidgetRuntimeTestDataFactory {
public:
    using MediaAddress = std::function<QCoro::Task<std::optional<QUrl>>(QString assetId)>;

    static constexpr const char *tickerSampleText =
        "Lumora test data • YouTube online • Twitch online • TikTok online • Kick online • Thank you for watching!";

    WidgetRuntimeTestDataFactory(Clock &clock, MediaAddress mediaAddress);

    // Fails with ArgumentError "Widget definition does not match the
    // instance." when the definition is of another kind, and "Alert rule
    // override does not match selected kind." for an override of another
    // kind than the one asked for. For alerts the rule is the override, else
    // (without a kind) the first active rule, else the kind's rule; its
    // minimum amount applies, so a sample below it gives no messages.
    QCoro::Task<QList<Json>> create(std::optional<AlertEventKind> kind, const WidgetDefinition &definition,
                                    const WidgetInstance &instance,
                                    std::optional<AlertRuleSettings> alertRuleOverride = std::nullopt);

private:
    Json rankingState(const QString &widgetType) const;
    Json musicQueueState() const;
    QList<Json> chatMessages(const WidgetInstance &instance);
    QCoro::Task<QList<Json>> alertMessages(std::optional<AlertEventKind> kind, const WidgetInstance &instance,
                                           std::optional<AlertRuleSettings> alertRuleOverride);

    Clock &_clock;
    MediaAddress _mediaAddress;
    WidgetPreviewEventFactory _events;
};
