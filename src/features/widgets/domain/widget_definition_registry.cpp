#include "features/widgets/domain/widget_definition_registry.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/alert_event_kind.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"

#include <QSet>

WidgetDefinitionRegistry::WidgetDefinitionRegistry(QList<WidgetDefinition> definitions)
    : _definitions(std::move(definitions))
{
    QSet<QString> types;
    for (const WidgetDefinition &definition : _definitions) {
        if (types.contains(definition.type()))
            throw ArgumentError(QStringLiteral("Widget definition types must be unique."));
        types.insert(definition.type());
    }
}

namespace {

bool isUnfinishedGiftCombo(const UnifiedEvent &event)
{
    const EventPayloadPtr &payload = event.payload();
    const GiftPayload *gift = payloadAs<GiftPayload>(payload);
    return gift && gift->isCombo() && !gift->comboEnded();
}

WidgetRendererDescriptor standardWidgetRenderer(const char *rendererId, const char *type)
{
    return WidgetRendererDescriptor{QString::fromLatin1(rendererId), QString::fromLatin1(type), 1, 1};
}

WidgetDefinition chatWidgetDefinition()
{
    return WidgetDefinition(
        QStringLiteral("chat"), 6, standardWidgetRenderer("lumora.chat.production", "chat"),
        {WidgetCapability::realtimeEvents, WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates},
        {UnifiedEventType::chatMessage, UnifiedEventType::gift, UnifiedEventType::follow,
         UnifiedEventType::subscription},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<ChatWidgetSettings>(ChatWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            if (isUnfinishedGiftCombo(event))
                return false;
            return event.type() != UnifiedEventType::chatMessage || event.policy().visibleInChatWidget;
        });
}

WidgetDefinition alertsWidgetDefinition()
{
    QList<UnifiedEventType> subscriptions;
    for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
        if (!subscriptions.contains(alertEventKindEventType(kind)))
            subscriptions.append(alertEventKindEventType(kind));
    }
    return WidgetDefinition(
        QStringLiteral("alerts"), 1, standardWidgetRenderer("lumora.alerts.bootstrap", "alerts"),
        {WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates, WidgetCapability::queuedAlerts},
        subscriptions,
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<AlertWidgetSettings>(AlertWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            if (!event.policy().visibleInChatWidget || isUnfinishedGiftCombo(event))
                return false;
            return alertEventKindFor(event).has_value();
        });
}

WidgetDefinition topLikersWidgetDefinition()
{
    return WidgetDefinition(
        QStringLiteral("topLikers"), 1, standardWidgetRenderer("lumora.top-likers.bootstrap", "topLikers"),
        {WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates, WidgetCapability::sessionState},
        {UnifiedEventType::likeBatch},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<TopLikersWidgetSettings>(TopLikersWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            const EventPayloadPtr &payload = event.payload();
            return event.platform() == StreamPlatform::tiktok && event.type() == UnifiedEventType::likeBatch
                   && payloadAs<LikeBatchPayload>(payload) != nullptr;
        });
}

WidgetDefinition topDonatorsWidgetDefinition()
{
    return WidgetDefinition(
        QStringLiteral("topDonators"), 1, standardWidgetRenderer("lumora.top-donators.bootstrap", "topDonators"),
        {WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates, WidgetCapability::sessionState},
        {UnifiedEventType::gift},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<TopDonatorsWidgetSettings>(TopDonatorsWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            const EventPayloadPtr &payload = event.payload();
            const GiftPayload *gift = payloadAs<GiftPayload>(payload);
            return event.platform() == StreamPlatform::tiktok && event.type() == UnifiedEventType::gift && gift
                   && gift->coins().value_or(0) > 0 && (!gift->isCombo() || gift->comboEnded());
        });
}

WidgetDefinition tickerWidgetDefinition()
{
    return WidgetDefinition(
        QStringLiteral("ticker"), 1, standardWidgetRenderer("lumora.ticker.bootstrap", "ticker"),
        {WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates}, {},
        [](const Json &json) -> WidgetSettingsPtr {
            if (!json.is_object())
                throw FormatException(QStringLiteral("Invalid ticker settings."));
            return std::make_shared<JsonWidgetSettings>(json);
        },
        [](const UnifiedEvent &) { return false; });
}

WidgetDefinition spotifyQueueWidgetDefinition()
{
    return WidgetDefinition(
        QStringLiteral("spotifyQueue"), 1, standardWidgetRenderer("lumora.spotify-queue.bootstrap", "spotifyQueue"),
        {WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates, WidgetCapability::sessionState}, {},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<SpotifyQueueWidgetSettings>(SpotifyQueueWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &) { return false; });
}

} // namespace

WidgetDefinitionRegistry WidgetDefinitionRegistry::standard()
{
    return WidgetDefinitionRegistry({chatWidgetDefinition(), alertsWidgetDefinition(), topLikersWidgetDefinition(),
                                     topDonatorsWidgetDefinition(), tickerWidgetDefinition(),
                                     spotifyQueueWidgetDefinition()});
}

const WidgetDefinition &WidgetDefinitionRegistry::resolve(const QString &type) const
{
    for (const WidgetDefinition &definition : _definitions) {
        if (definition.type() == type)
            return definition;
    }
    throw UnsupportedError(QStringLiteral("Unknown widget type \"%1\".").arg(type));
}

std::optional<WidgetDefinition> WidgetDefinitionRegistry::tryResolve(const QString &type) const
{
    for (const WidgetDefinition &definition : _definitions) {
        if (definition.type() == type)
            return definition;
    }
    return std::nullopt;
}
