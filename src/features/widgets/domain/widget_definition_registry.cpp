/*
 * Builds the built-in widget kinds and looks kinds up by type id. One factory function per kind
 * bundles its settings decoder, event filter, catalog texts, default settings and customization
 * schema into a WidgetDefinition; standard() passes all of them to the constructor, which rejects
 * repeated types. An event has to pass two separate gates, the subscription list and the filter,
 * and neither repeats all the checks of the other. The filters are stateless and judge each event
 * by its own type, platform, policy and payload.
 */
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
    // Uniqueness matters because both lookups return the first match, so a second definition of
    // the same type could never be reached.
    QSet<QString> types;
    for (const WidgetDefinition &definition : _definitions) {
        if (types.contains(definition.type()))
            throw ArgumentError(QStringLiteral("Widget definition types must be unique."));
        types.insert(definition.type());
    }
}

namespace {

// True just for a gift that belongs to a combo still running. Single gifts, ended combos and
// events whose payload is not a gift give false, so callers can ask this about any event type.
bool isUnfinishedGiftCombo(const UnifiedEvent &event)
{
    const EventPayloadPtr &payload = event.payload();
    const GiftPayload *gift = payloadAs<GiftPayload>(payload);
    return gift && gift->isCombo() && !gift->comboEnded();
}

// The built-in kinds all share the two version numbers set here, so changing one changes it for
// every kind. Both ids are read as Latin-1.
WidgetRendererDescriptor standardWidgetRenderer(const char *rendererId, const char *type)
{
    return WidgetRendererDescriptor{QString::fromLatin1(rendererId), QString::fromLatin1(type), 1, 1};
}

// Null means the text is absent, while "" would give a present but empty string. Reading as UTF-8
// allows non-ASCII fallback texts.
std::optional<QString> optionalCatalogText(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// Derives the translation keys from the ids: type "topLikers" with category "engagement" gives
// "widgets.types.topLikers.name", "widgets.types.topLikers.description" and
// "widgets.categories.engagement". Renaming a type or category therefore needs matching
// translation entries. The optional texts are positional, so a kind without a platform label
// passes nullptr before its fallback name.
WidgetCatalogMetadata standardWidgetCatalog(const char *type, const char *category, const char *icon,
                                            const char *platformLabel = nullptr, const char *fallbackName = nullptr,
                                            const char *fallbackDescription = nullptr,
                                            const char *fallbackCategory = nullptr)
{
    const QString base = QStringLiteral("widgets.types.") + QLatin1String(type);
    return WidgetCatalogMetadata{base + QStringLiteral(".name"),
                                 base + QStringLiteral(".description"),
                                 QStringLiteral("widgets.categories.") + QLatin1String(category),
                                 QString::fromLatin1(icon),
                                 true,
                                 optionalCatalogText(platformLabel),
                                 optionalCatalogText(fallbackName),
                                 optionalCatalogText(fallbackDescription),
                                 optionalCatalogText(fallbackCategory)};
}

WidgetDefinition chatWidgetDefinition()
{
    // Chat settings are at schema version 6, while the other built-in kinds are at 1.
    return WidgetDefinition(
        QStringLiteral("chat"), 6, standardWidgetRenderer("lumora.chat.production", "chat"),
        {WidgetCapability::realtimeEvents, WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates},
        {UnifiedEventType::chatMessage, UnifiedEventType::gift, UnifiedEventType::follow,
         UnifiedEventType::subscription},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<ChatWidgetSettings>(ChatWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            // A running combo is dropped here and shows up once, when the event that ends it
            // arrives.
            if (isUnfinishedGiftCombo(event))
                return false;
            // Gifts, follows and subscriptions skip the policy checks below. This also lets
            // through types chat does not subscribe to, so narrowing by type is left to the
            // subscription list.
            if (event.type() != UnifiedEventType::chatMessage)
                return true;
            // All three conditions must hold: a message marked visible is still held back when it
            // contains a blacklisted word or is flagged as spam.
            const EventPolicyDecision &policy = event.policy();
            return policy.visibleInChatWidget && !policy.blacklistedWord && !policy.flaggedAsSpam;
        },
        standardWidgetCatalog("chat", "community", "chat"), std::make_shared<ChatWidgetSettings>(),
        WidgetCustomizationSchema::forWidgetType(QStringLiteral("chat")));
}

WidgetDefinition alertsWidgetDefinition()
{
    // The subscriptions come from the alert kinds, so a new AlertEventKind is subscribed to
    // without a change here. Several kinds may map to one event type, hence the check that keeps
    // each type in the list once, at its first position.
    QList<UnifiedEventType> subscriptions;
    for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
        if (!subscriptions.contains(alertEventKindEventType(kind)))
            subscriptions.append(alertEventKindEventType(kind));
    }
    return WidgetDefinition(
        QStringLiteral("alerts"), 1, standardWidgetRenderer("lumora.alerts.bootstrap", "alerts"),
        {WidgetCapability::queuedAlerts, WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates},
        subscriptions,
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<AlertWidgetSettings>(AlertWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            // Unlike in chat, the visibility flag counts for every event type here, not just for
            // messages.
            if (!event.policy().visibleInChatWidget || isUnfinishedGiftCombo(event))
                return false;
            // A subscribed event type is not enough: the event itself must map to an alert kind.
            return alertEventKindFor(event).has_value();
        },
        standardWidgetCatalog(
            "alerts", "events", "notifications", nullptr, "Alerts",
            "Queued follow, gift, subscription and paid-event alerts for TikTok, Twitch and YouTube.", "Events"),
        std::make_shared<AlertWidgetSettings>(), WidgetCustomizationSchema::forWidgetType(QStringLiteral("alerts")));
}

WidgetDefinition topLikersWidgetDefinition()
{
    return WidgetDefinition(
        QStringLiteral("topLikers"), 1, standardWidgetRenderer("lumora.top-likers.bootstrap", "topLikers"),
        {WidgetCapability::realtimeEvents, WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates,
         WidgetCapability::sessionState},
        {UnifiedEventType::likeBatch},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<TopLikersWidgetSettings>(TopLikersWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            const EventPayloadPtr &payload = event.payload();
            // The payload is checked as well as the type, so an event labelled likeBatch that
            // carries some other payload does not reach the ranking.
            return event.platform() == StreamPlatform::tiktok && event.type() == UnifiedEventType::likeBatch
                   && payloadAs<LikeBatchPayload>(payload) != nullptr;
        },
        standardWidgetCatalog("topLikers", "engagement", "likes", "TikTok", "Top Likers",
                              "Ranks TikTok viewers by likes sent during the current Lumora session."),
        std::make_shared<TopLikersWidgetSettings>(),
        WidgetCustomizationSchema::forWidgetType(QStringLiteral("topLikers")));
}

WidgetDefinition topDonatorsWidgetDefinition()
{
    return WidgetDefinition(
        QStringLiteral("topDonators"), 1, standardWidgetRenderer("lumora.top-donators.bootstrap", "topDonators"),
        {WidgetCapability::realtimeEvents, WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates,
         WidgetCapability::sessionState},
        {UnifiedEventType::gift},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<TopDonatorsWidgetSettings>(TopDonatorsWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &event) {
            const EventPayloadPtr &payload = event.payload();
            const GiftPayload *gift = payloadAs<GiftPayload>(payload);
            // A gift without a coin value counts as 0 and is rejected, as it would add nothing to
            // a coin ranking. Of a combo just the ending event passes: updates at 1, 2 and 3 gifts
            // are dropped and the final one is let through, so the same coins are not offered
            // repeatedly. The null check on gift must stay ahead of the calls on it.
            return event.platform() == StreamPlatform::tiktok && event.type() == UnifiedEventType::gift && gift
                   && gift->coins().value_or(0) > 0 && (!gift->isCombo() || gift->comboEnded());
        },
        standardWidgetCatalog(
            "topDonators", "engagement", "coins", "TikTok", "Top Donators",
            "Ranks TikTok viewers by the total coins sent in gifts during the current Lumora session."),
        std::make_shared<TopDonatorsWidgetSettings>(),
        WidgetCustomizationSchema::forWidgetType(QStringLiteral("topDonators")));
}

WidgetDefinition tickerWidgetDefinition()
{
    // The ticker takes no stream events: its subscription list is empty and its filter refuses
    // everything. Its declared capabilities cover settings and theme updates alone.
    return WidgetDefinition(
        QStringLiteral("ticker"), 1, standardWidgetRenderer("lumora.ticker.bootstrap", "ticker"),
        {WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates}, {},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<TickerWidgetSettings>(TickerWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &) { return false; }, standardWidgetCatalog("ticker", "utility", "ticker"),
        std::make_shared<TickerWidgetSettings>(), WidgetCustomizationSchema::forWidgetType(QStringLiteral("ticker")));
}

WidgetDefinition spotifyQueueWidgetDefinition()
{
    // The queue does not arrive as stream events either, so subscriptions and filter are closed as
    // for the ticker, but this kind also declares sessionState.
    return WidgetDefinition(
        QStringLiteral("spotifyQueue"), 1, standardWidgetRenderer("lumora.spotify-queue.bootstrap", "spotifyQueue"),
        {WidgetCapability::settingsUpdates, WidgetCapability::themeUpdates, WidgetCapability::sessionState}, {},
        [](const Json &json) -> WidgetSettingsPtr {
            return std::make_shared<SpotifyQueueWidgetSettings>(SpotifyQueueWidgetSettings::fromJson(json));
        },
        [](const UnifiedEvent &) { return false; },
        standardWidgetCatalog("spotifyQueue", "engagement", "music", nullptr, "Music Queue",
                              "Shows the current music request and the upcoming shared provider queue."),
        std::make_shared<SpotifyQueueWidgetSettings>(),
        WidgetCustomizationSchema::forWidgetType(QStringLiteral("spotifyQueue")));
}

} // namespace

WidgetDefinitionRegistry WidgetDefinitionRegistry::standard()
{
    // This order is the one definitions() reports. Each call builds a fresh registry with new
    // default settings objects.
    return WidgetDefinitionRegistry({chatWidgetDefinition(), alertsWidgetDefinition(), topLikersWidgetDefinition(),
                                     topDonatorsWidgetDefinition(), tickerWidgetDefinition(),
                                     spotifyQueueWidgetDefinition()});
}

// The reference points into this registry's list, so the registry must outlive it; calling
// resolve() on a temporary such as standard() and keeping the reference would leave it dangling.
// Types compare case-sensitively: "toplikers" does not find "topLikers".
const WidgetDefinition &WidgetDefinitionRegistry::resolve(const QString &type) const
{
    for (const WidgetDefinition &definition : _definitions) {
        if (definition.type() == type)
            return definition;
    }
    throw UnsupportedError(QStringLiteral("Unknown widget type \"%1\".").arg(type));
}

// Returns a copy, which stays valid after the registry is gone, and reports an unknown type as
// nullopt instead of throwing. It suits types that may not be registered.
std::optional<WidgetDefinition> WidgetDefinitionRegistry::tryResolve(const QString &type) const
{
    for (const WidgetDefinition &definition : _definitions) {
        if (definition.type() == type)
            return definition;
    }
    return std::nullopt;
}
