/*
 * Pins down the contract of the standard widget kinds: their registration order, versions,
 * capabilities, event subscriptions, catalog texts, appearance fields and event filters. The tests
 * share one registry, look a kind up by its type name and compare what its definition reports with
 * tables written out here. The helpers build events in which only the parts a filter may look at
 * vary, and turn enum lists into names so that a failed comparison is readable. A change to a
 * kind's defaults, bounds or filter therefore has to be matched in these tables.
 */
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Built on the first call and kept until the program ends, so a reference into it, such as the
// definitions list in the first test, stays valid after the call returns.
const WidgetDefinitionRegistry &definitionTestRegistry()
{
    static const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    return registry;
}

// Ids, times and the user's name are fixed, and the user gets the event's own platform. The policy
// defaults to a plain EventPolicyDecision and the metadata to an empty object, so a test spells
// out just what should sway the filter. The payload is not matched against the type here: the
// membership case passes a follow payload.
UnifiedEvent definitionTestEvent(StreamPlatform platform, UnifiedEventType type, EventPayloadPtr payload,
                                 EventPolicyDecision policy = {}, Json metadata = Json::object())
{
    return UnifiedEvent(QStringLiteral("ev-1"), 1, type, platform, std::nullopt, std::nullopt, std::nullopt,
                        UtcTime::fromMicros(1), UtcTime::fromMicros(1), 1,
                        PlatformUser(platform, QStringLiteral("user-1"), QStringLiteral("Ann")), std::move(payload),
                        policy, SharedJson(std::move(metadata)));
}

// One Rose worth the given coins. Nullopt means the amount is not known, which is kept apart from
// zero. The defaults describe a gift outside a combo. The platform is not part of the payload, so
// the same gift can also be put in a Twitch event.
EventPayloadPtr tiktokGift(std::optional<qint64> coins, bool isCombo = false, bool comboEnded = true)
{
    return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, coins, std::nullopt, std::nullopt,
                                         isCombo, comboEnded);
}

// Keeps the definition's order, and since string lists compare element by element, the test checks
// the order as well as the contents.
QStringList capabilityNames(const WidgetDefinition &definition)
{
    QStringList names;
    for (const WidgetCapability capability : definition.capabilities())
        names.append(toName(capability));
    return names;
}

// Keeps order in the same way, so moving a subscription within a definition changes the result.
QStringList subscriptionNames(const WidgetDefinition &definition)
{
    QStringList names;
    for (const UnifiedEventType type : definition.eventSubscriptions())
        names.append(toName(type));
    return names;
}

} // namespace

TEST(WidgetDefinitionTest, RegistersTheSixKindsWithTheirRuntimeContract)
{
    struct Kind {
        const char *type;
        int schemaVersion;
        const char *rendererId;
        QStringList capabilities;
        QStringList subscriptions;
    };
    // The rows follow the registration order, because the loop below pairs each row with the
    // definition at the same index.
    const QList<Kind> kinds{
        {"chat", 6, "lumora.chat.production", {"realtimeEvents", "settingsUpdates", "themeUpdates"},
         {"chatMessage", "gift", "follow", "subscription"}},
        {"alerts", 1, "lumora.alerts.bootstrap", {"queuedAlerts", "settingsUpdates", "themeUpdates"},
         {"gift", "follow", "subscription", "giftSubscription", "cheer", "membership", "superChat", "superSticker"}},
        {"topLikers", 1, "lumora.top-likers.bootstrap",
         {"realtimeEvents", "settingsUpdates", "themeUpdates", "sessionState"}, {"likeBatch"}},
        {"topDonators", 1, "lumora.top-donators.bootstrap",
         {"realtimeEvents", "settingsUpdates", "themeUpdates", "sessionState"}, {"gift"}},
        {"ticker", 1, "lumora.ticker.bootstrap", {"settingsUpdates", "themeUpdates"}, {}},
        {"spotifyQueue", 1, "lumora.spotify-queue.bootstrap", {"settingsUpdates", "themeUpdates", "sessionState"}, {}},
    };
    const QList<WidgetDefinition> &definitions = definitionTestRegistry().definitions();
    // An ASSERT, since with unequal sizes the loop could index past the end of the definitions.
    ASSERT_EQ(definitions.size(), kinds.size());
    for (qsizetype index = 0; index < kinds.size(); ++index) {
        const Kind &kind = kinds[index];
        const WidgetDefinition &definition = definitions[index];
        SCOPED_TRACE(kind.type);
        EXPECT_EQ(definition.type(), QLatin1String(kind.type));
        EXPECT_EQ(definition.settingsSchemaVersion(), kind.schemaVersion);
        EXPECT_EQ(definition.rendererId(), QLatin1String(kind.rendererId));
        EXPECT_EQ(definition.renderer().widgetType, definition.type());
        EXPECT_EQ(definition.themeApiVersion(), 1);
        EXPECT_EQ(capabilityNames(definition), kind.capabilities);
        EXPECT_EQ(subscriptionNames(definition), kind.subscriptions);
        EXPECT_TRUE(definition.catalog().listed);
        // The key follows from the type: chat gives widgets.types.chat.name.
        EXPECT_EQ(definition.catalog().nameKey, QStringLiteral("widgets.types.%1.name").arg(definition.type()));
        // The defaults are what the kind's own decoder reads back unchanged.
        const Json defaults = definition.defaultSettings()->toJson();
        EXPECT_EQ(definition.decodeSettings(defaults)->toJson(), defaults);
    }
    // An unknown kind throws from resolve but yields an empty optional from tryResolve, so the
    // caller picks how to deal with it.
    EXPECT_THROW(definitionTestRegistry().resolve(QStringLiteral("poll")), UnsupportedError);
    EXPECT_FALSE(definitionTestRegistry().tryResolve(QStringLiteral("poll")).has_value());
    // Type names must be unique: the constructor refuses a list that holds the same definition
    // twice.
    EXPECT_THROW(WidgetDefinitionRegistry({definitions[0], definitions[0]}), ArgumentError);
}

TEST(WidgetDefinitionTest, CatalogTextsFallBackToEnglishOnlyWithoutATranslation)
{
    const WidgetCatalogMetadata alerts = definitionTestRegistry().resolve(QStringLiteral("alerts")).catalog();
    const WidgetCatalogMetadata chat = definitionTestRegistry().resolve(QStringLiteral("chat")).catalog();
    // Handing the key back unchanged is how a missing translation shows itself, and that is what
    // brings in the English fallback.
    const auto untranslated = [](const QString &key) { return key; };
    // Any result that differs from the key counts as a translation and wins over the fallback.
    const auto translated = [](const QString &key) { return QStringLiteral("T:") + key; };
    EXPECT_EQ(alerts.name(untranslated), QStringLiteral("Alerts"));
    EXPECT_EQ(alerts.category(untranslated), QStringLiteral("Events"));
    EXPECT_EQ(alerts.categoryKey, QStringLiteral("widgets.categories.events"));
    EXPECT_EQ(alerts.icon, QStringLiteral("notifications"));
    EXPECT_EQ(alerts.name(translated), QStringLiteral("T:widgets.types.alerts.name"));
    // A kind without a fallback shows its key.
    EXPECT_EQ(chat.name(untranslated), QStringLiteral("widgets.types.chat.name"));
    // The platform label is optional: topDonators names a platform, chat does not.
    EXPECT_EQ(definitionTestRegistry().resolve(QStringLiteral("topDonators")).catalog().platformLabel,
              QStringLiteral("TikTok"));
    EXPECT_FALSE(chat.platformLabel.has_value());
}

TEST(WidgetDefinitionTest, EachKindListsItsAppearanceFieldsWithTheirOwnBounds)
{
    struct Expected {
        const char *type;
        qsizetype count;
        const char *firstKey;
        const char *paddingDefault;
    };
    // The padding variable is shared by all six kinds, yet its default differs, for instance 24px
    // for alerts and 10px for the Spotify queue. A lookup must therefore go through the kind's own
    // schema.
    for (const Expected &expected : {Expected{"chat", 30, "fontFamily", "18px"}, Expected{"alerts", 2, "widgetPadding", "24px"},
                                     Expected{"topLikers", 11, "widgetPadding", "12px"},
                                     Expected{"topDonators", 11, "widgetPadding", "12px"},
                                     Expected{"ticker", 5, "widgetPadding", "18px"},
                                     Expected{"spotifyQueue", 5, "widgetPadding", "10px"}}) {
        SCOPED_TRACE(expected.type);
        const WidgetCustomizationSchema &schema =
            definitionTestRegistry().resolve(QLatin1String(expected.type)).customization();
        // Stops here on a wrong count, since first() below needs a list that is not empty.
        ASSERT_EQ(schema.fields().size(), expected.count);
        EXPECT_EQ(schema.fields().first().key(), QLatin1String(expected.firstKey));
        const std::optional<WidgetCustomizationField> padding =
            schema.fieldForVariable(QStringLiteral("--lm-widget-padding"));
        // Must hold before the optional is dereferenced.
        ASSERT_TRUE(padding.has_value());
        EXPECT_EQ(padding->defaultValue(), QLatin1String(expected.paddingDefault));
        for (const WidgetCustomizationField &field : schema.fields()) {
            EXPECT_TRUE(field.cssVariable().startsWith(QStringLiteral("--lm-")));
            EXPECT_EQ(field.labelKey(), QStringLiteral("widgets.customization.") + field.key());
            // Every default is a value the field itself accepts.
            EXPECT_TRUE(field.accepts(field.defaultValue())) << field.key().toStdString();
            // A font family field offers four options and the other kinds of field none.
            EXPECT_EQ(field.options().size(), field.kind() == WidgetCustomizationFieldKind::fontFamily ? 4 : 0);
        }
    }
    const WidgetCustomizationSchema chat = definitionTestRegistry().resolve(QStringLiteral("chat")).customization();
    // Collects the fields that exist in the schema but stay out of the editor. For chat this must
    // be the event background alone, so hiding or showing another field breaks the comparison.
    QStringList hidden;
    for (const WidgetCustomizationField &field : chat.fields()) {
        if (!field.showInEditor())
            hidden.append(field.key());
    }
    EXPECT_EQ(hidden, QStringList{QStringLiteral("eventBackground")});
}

TEST(WidgetDefinitionTest, FieldValueChecksFollowUnitBoundsAndTheStepGridFromTheMinimum)
{
    struct Case {
        const char *type;
        const char *variable;
        const char *value;
        bool accepted;
    };
    // A length or duration needs a whole number, the field's own unit, a place within the bounds
    // and a place on the step grid. For the enter duration 980ms and 1000ms pass, 990ms falls
    // between two steps, and 1020ms lies above the maximum. Colours take six or eight hex digits,
    // so three or seven fail. A line break fails even at the very end, which means the check has
    // to cover the whole text. Font names may hold spaces and commas, but not characters or
    // functions that would reach beyond the one CSS value.
    const QList<Case> cases{
        {"chat", "--lm-chat-body-offset-y", "-32px", true},
        {"chat", "--lm-chat-body-offset-y", "32px", true},
        {"chat", "--lm-chat-body-offset-y", "-33px", false},
        {"chat", "--lm-chat-enter-duration", "0ms", true},
        {"chat", "--lm-chat-enter-duration", "1000ms", true},
        {"chat", "--lm-chat-enter-duration", "1020ms", false},
        {"chat", "--lm-chat-enter-duration", "980ms", true},
        {"chat", "--lm-chat-enter-duration", "990ms", false},
        {"alerts", "--lm-alert-image-size", "48px", true},
        {"alerts", "--lm-alert-image-size", "320px", true},
        {"alerts", "--lm-alert-image-size", "50px", false},
        {"topLikers", "--lm-top-likers-avatar-size", "46px", true},
        {"topLikers", "--lm-top-likers-avatar-size", "45px", false},
        {"chat", "--lm-font-size", "12.5px", false},
        {"chat", "--lm-font-size", "16", false},
        {"chat", "--lm-font-size", "16ms", false},
        {"chat", "--lm-font-size", "px", false},
        {"chat", "--lm-font-size", "infpx", false},
        {"chat", "--lm-text-color", "#a1B2c3", true},
        {"chat", "--lm-text-color", "#A1B2C3D4", true},
        {"chat", "--lm-text-color", "#abc", false},
        {"chat", "--lm-text-color", "#abcdef0", false},
        {"chat", "--lm-text-color", "#abcdef\n", false},
        {"chat", "--lm-font-family", "Georgia,serif", true},
        {"chat", "--lm-font-family", "Comic Neue,cursive", true},
        {"chat", "--lm-font-family", "Arial\n,serif", false},
        {"chat", "--lm-font-family", "x;}body{color:red", false},
        {"chat", "--lm-font-family", "URL(evil)", false},
        {"chat", "--lm-font-family", "   ", false},
    };
    for (const Case &entry : cases) {
        // Names the variable and value in a failure, since the loop runs all cases through the
        // same assertion.
        SCOPED_TRACE(std::string(entry.variable) + " = " + entry.value);
        const std::optional<WidgetCustomizationField> field = definitionTestRegistry()
                                                                   .resolve(QLatin1String(entry.type))
                                                                   .customization()
                                                                   .fieldForVariable(QLatin1String(entry.variable));
        // Tells a mistyped variable name in the table apart from a refused value, and guards the
        // dereference below.
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(field->accepts(QString::fromUtf8(entry.value)), entry.accepted);
    }
    // The length limit includes its end: 256 characters pass, 257 do not.
    EXPECT_TRUE(WidgetCustomizationField::acceptsFontFamily(QString(256, QLatin1Char('a'))));
    EXPECT_FALSE(WidgetCustomizationField::acceptsFontFamily(QString(257, QLatin1Char('a'))));
}

TEST(WidgetDefinitionTest, EventFiltersOfEachKind)
{
    // Looks the kind up afresh for each question, so one event can be put to several kinds.
    const auto allows = [](const char *type, const UnifiedEvent &event) {
        return definitionTestRegistry().resolve(QLatin1String(type)).allowsEvent(event);
    };
    const auto message = std::make_shared<ChatMessagePayload>(QStringLiteral("hi"));
    const UnifiedEvent chat = definitionTestEvent(StreamPlatform::twitch, UnifiedEventType::chatMessage, message);
    EXPECT_TRUE(allows("chat", chat));
    // Each policy changes one flag and leaves the others at their defaults, which shows that a
    // single flag is enough to hold a message back.
    for (const EventPolicyDecision policy : {EventPolicyDecision{.flaggedAsSpam = true},
                                             EventPolicyDecision{.blacklistedWord = true},
                                             EventPolicyDecision{.visibleInChatWidget = false}}) {
        EXPECT_FALSE(allows("chat", definitionTestEvent(StreamPlatform::twitch, UnifiedEventType::chatMessage,
                                                        message, policy)));
    }
    // Only a message is held back by its policy; a follow marked as spam still shows.
    const UnifiedEvent spamFollow = definitionTestEvent(StreamPlatform::twitch, UnifiedEventType::follow,
                                                        FollowPayload::instance(), {.flaggedAsSpam = true});
    EXPECT_TRUE(allows("chat", spamFollow));
    EXPECT_TRUE(allows("alerts", spamFollow));
    // Alerts let the spam mark pass but respect the visibility flag, even for a follow.
    EXPECT_FALSE(allows("alerts", definitionTestEvent(StreamPlatform::twitch, UnifiedEventType::follow,
                                                      FollowPayload::instance(), {.visibleInChatWidget = false})));

    // The empty braces make an empty optional, a gift with no known amount.
    const UnifiedEvent noCoins = definitionTestEvent(StreamPlatform::tiktok, UnifiedEventType::gift, tiktokGift({}));
    const UnifiedEvent zeroCoins = definitionTestEvent(StreamPlatform::tiktok, UnifiedEventType::gift, tiktokGift(0));
    // Ranking donors needs an amount above zero, so both gifts are left out there. Chat still
    // shows the gift without a known amount.
    EXPECT_FALSE(allows("topDonators", noCoins));
    EXPECT_FALSE(allows("topDonators", zeroCoins));
    EXPECT_TRUE(allows("chat", noCoins));
    // The next two gifts differ only in whether the combo has ended. All three kinds hold the
    // running one back and let the ended one through.
    const UnifiedEvent comboRunning =
        definitionTestEvent(StreamPlatform::tiktok, UnifiedEventType::gift, tiktokGift(5, true, false));
    const UnifiedEvent comboEnded =
        definitionTestEvent(StreamPlatform::tiktok, UnifiedEventType::gift, tiktokGift(5, true, true));
    for (const char *type : {"chat", "alerts", "topDonators"}) {
        EXPECT_FALSE(allows(type, comboRunning)) << type;
        EXPECT_TRUE(allows(type, comboEnded)) << type;
    }
    // The same five coins are refused once the event comes from Twitch, so the platform counts
    // here and not just the amount.
    EXPECT_FALSE(allows("topDonators", definitionTestEvent(StreamPlatform::twitch, UnifiedEventType::gift, tiktokGift(5))));

    // The two membership events differ only in their metadata: without the newSponsorEvent type
    // the alert is held back, with it the alert is allowed.
    const UnifiedEvent membership =
        definitionTestEvent(StreamPlatform::youtube, UnifiedEventType::membership, FollowPayload::instance());
    EXPECT_FALSE(allows("alerts", membership));
    EXPECT_TRUE(allows("alerts", definitionTestEvent(StreamPlatform::youtube, UnifiedEventType::membership,
                                                     FollowPayload::instance(), {},
                                                     Json{{"youtubeLiveChatType", "newSponsorEvent"}})));
}
