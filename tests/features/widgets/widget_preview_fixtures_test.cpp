/*
 * Checks the sample data behind widget previews in three layers: the fixtures each widget type
 * offers, the events a preview event factory builds, and the ready-made messages a runtime test
 * data factory returns for a whole widget instance. The helpers build instances by running JSON
 * settings through the registry's decoder, so overrides take the same path as any decoded
 * settings. The event factories number their samples with a running counter, so the order of calls
 * in a test decides ids, platforms and viewers.
 */
#include "core/common/lumora_exception.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/widget_definition_registry.h"
#include "features/widgets/domain/widget_preview_event_factory.h"
#include "features/widgets/domain/widget_preview_fixture.h"

#include "support/await_task.h"
#include "support/failure_text.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"
#include "widget_settings_json.h"

#include <gtest/gtest.h>

namespace {

// The id w1 given here comes back inside the event ids of the runtime test data, so changing it
// breaks the check for "preview-runtime-test-w1-1". The overrides must be settings that the
// decoder of the given type accepts.
WidgetInstance previewFixtureInstance(const QString &type, const Json &settingsOverrides = Json::object())
{
    const WidgetDefinition definition = WidgetDefinitionRegistry::standard().resolve(type);
    const WidgetSettingsPtr settings =
        definition.decodeSettings(parseJson(widgetSettingsJson(type, settingsOverrides)));
    return WidgetInstance(QStringLiteral("w1"), type, QStringLiteral("Widget"), settings, 1, WidgetThemeConfig(),
                          UtcTime::fromMicros(1), UtcTime::fromMicros(1));
}

// Alert settings with one configured kind whose rule has the given minimum.
Json alertSettingsWith(AlertEventKind kind, qint64 minimumAmount = 0, bool enabled = true)
{
    Json settings = AlertWidgetSettings().toJson();
    Json rule = AlertRuleSettings::defaultFor(kind).toJson();
    rule["minimumAmount"] = minimumAmount;
    rule["enabled"] = enabled;
    // The rule is placed by the enum's integer value, while configuredKinds lists the kind by
    // name. Both must point to the same kind, or the changed rule would belong to a kind that is
    // not configured.
    settings["rules"][int(kind)] = rule;
    settings["configuredKinds"] = Json::array({toName(kind)});
    return settings;
}

// Keeps the order of the fixtures, so comparing the result also pins the order in which the
// buttons are offered.
QStringList fixtureTypes(const QList<WidgetPreviewFixture> &fixtures)
{
    QStringList names;
    for (const WidgetPreviewFixture &fixture : fixtures)
        names.append(toName(fixture.eventType));
    return names;
}

} // namespace

TEST(WidgetPreviewFixtures, EachKindOffersTheButtonsOfTheEventsItListensTo)
{
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    // Order matters in the expected lists. The two empty ones state that a widget may offer no
    // event buttons at all, which is a valid result and not a failure.
    const QList<std::pair<QString, QStringList>> cases{
        {QStringLiteral("chat"),
         {QStringLiteral("chatMessage"), QStringLiteral("gift"), QStringLiteral("follow"), QStringLiteral("subscription")}},
        {QStringLiteral("topLikers"), {QStringLiteral("likeBatch")}},
        {QStringLiteral("topDonators"), {QStringLiteral("gift")}},
        {QStringLiteral("ticker"), {}},
        {QStringLiteral("spotifyQueue"), {}},
    };
    for (const auto &[type, expected] : cases)
        EXPECT_EQ(fixtureTypes(WidgetPreviewFixtureRegistry::fixturesFor(registry.resolve(type))), expected) << type.toStdString();
    // Relies on likes being the last fixture in the registry; a fixture added after it makes this
    // check look at the wrong one.
    const WidgetPreviewFixture likes = WidgetPreviewFixtureRegistry::all().last();
    EXPECT_EQ(likes.labelKey, QStringLiteral("widgets.preview.events.likes"));
    EXPECT_EQ(likes.iconName, QStringLiteral("likes"));
}

TEST(WidgetPreviewEventFactory, ChatSamplesRotateThroughThePlatformsWithLongNamesAndCustomNames)
{
    VirtualClock clock;
    WidgetPreviewEventFactory factory(clock);
    // Both samples come from one factory with the same tag, so only the running number differs:
    // the first call gives YouTube and the id "preview-s-1", the second moves on to Twitch.
    const WidgetPreviewEvent first = factory.create(UnifiedEventType::chatMessage, QStringLiteral("s"));
    const WidgetPreviewEvent second = factory.create(UnifiedEventType::chatMessage, QStringLiteral("s"));
    EXPECT_EQ(first.event.platform(), StreamPlatform::youtube);
    EXPECT_EQ(payloadAs<ChatMessagePayload>(first.event.payload())->plainText(),
              QStringLiteral("Hello from the Lumora preview — long multilingual text: Привет, こんにちは, 안녕하세요!"));
    EXPECT_EQ(first.event.eventId(), QStringLiteral("preview-s-1"));
    EXPECT_EQ(first.event.sequence(), 1);
    // The custom name is what displayName returns, while the long platform name stays available
    // beside it.
    EXPECT_EQ(first.user.displayName(), QStringLiteral("Sam"));
    EXPECT_EQ(first.user.platformDisplayName(), QStringLiteral("VeryLongRealUsername123"));
    EXPECT_EQ(first.user.platformUserId(), QStringLiteral("preview-1"));
    ASSERT_EQ(first.user.badges().size(), 1);
    EXPECT_EQ(first.user.badges()[0].label(), QStringLiteral("Member"));
    EXPECT_EQ(first.event.metadata(), Json({{"preview", true}}));

    EXPECT_EQ(second.event.platform(), StreamPlatform::twitch);
    EXPECT_EQ(second.user.roles(), QList<PlatformUserRole>{PlatformUserRole::moderator});
    const auto *twitch = payloadAs<ChatMessagePayload>(second.event.payload());
    // The size and null checks are ASSERTs because the lines after them index the list and
    // dereference the emote.
    ASSERT_EQ(twitch->fragments().size(), 2);
    const auto *emote = fragmentAs<ChatEmoteFragment>(twitch->fragments()[1]);
    ASSERT_NE(emote, nullptr);
    EXPECT_EQ(emote->code(), QStringLiteral("Kappa"));
    EXPECT_TRUE(emote->imageUrl().endsWith(QStringLiteral("/emoticons/v2/25/default/dark/2.0")));
}

TEST(WidgetPreviewEventFactory, RankingSamplesReuseAFewViewersAndUnknownTypesFail)
{
    VirtualClock clock;
    WidgetPreviewEventFactory factory(clock);
    QStringList likers;
    QList<qint64> counts;
    // Four calls over three viewers show the wrap: calls one to three give 25, 50 and 15 likes,
    // and call four is back at the first viewer with 25.
    for (int i = 0; i < 4; ++i) {
        const WidgetPreviewEvent likes = factory.create(UnifiedEventType::likeBatch, QStringLiteral("s"));
        likers.append(likes.user.platformUserId());
        counts.append(payloadAs<LikeBatchPayload>(likes.event.payload())->count());
    }
    EXPECT_EQ(likers, (QStringList{QStringLiteral("preview-pixelfox"), QStringLiteral("preview-mia"),
                                   QStringLiteral("preview-lunaviewer"), QStringLiteral("preview-pixelfox")}));
    EXPECT_EQ(counts, (QList<qint64>{25, 50, 15, 25}));

    // Gifts use the ranking viewers only when asked (the Top Donators preview).
    const WidgetPreviewEvent plain = factory.create(UnifiedEventType::gift, QStringLiteral("s"));
    const WidgetPreviewEvent ranked = factory.create(UnifiedEventType::gift, QStringLiteral("s"), true);
    EXPECT_EQ(plain.user.displayName(), QStringLiteral("Sam"));
    EXPECT_EQ(ranked.user.displayName(), QStringLiteral("PixelFox"));
    EXPECT_EQ(payloadAs<GiftPayload>(ranked.event.payload())->coins(), 50);

    // A type without a sample throws and names itself in the text, instead of yielding an empty
    // event.
    EXPECT_EQ(failureTextOf([&] { factory.create(UnifiedEventType::raid, QStringLiteral("s")); }),
              QStringLiteral("Unsupported operation: No widget preview fixture for raid."));
}

TEST(WidgetPreviewEventFactory, EveryAlertKindGetsAnEventThatTheKindMatches)
{
    VirtualClock clock;
    WidgetPreviewEventFactory factory(clock);
    // Checked in both directions: the kind must accept its own sample, and looking up the kind
    // from that sample must lead back to the same kind. A sample that fits two kinds could pass
    // the first check and still fail the second.
    for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
        const WidgetPreviewEvent sample = factory.createAlert(kind, QStringLiteral("s"));
        EXPECT_TRUE(alertEventKindMatches(kind, sample.event)) << toName(kind).toStdString();
        EXPECT_EQ(alertEventKindFor(sample.event), kind) << toName(kind).toStdString();
        EXPECT_EQ(sample.user.platformUserId(), QStringLiteral("preview-alert-user"));
    }
    // One event was made per kind, so this equals the number of kinds. Adding a kind means raising
    // it, and the 17 in the next id as well.
    EXPECT_EQ(factory.counter(), 16);
    // The tag changes from s to t but the number goes on from 16 to 17, so the counter belongs to
    // the factory and not to the tag.
    EXPECT_EQ(factory.createAlert(AlertEventKind::kickKicks, QStringLiteral("t")).event.eventId(),
              QStringLiteral("preview-t-alert-17"));
}

TEST(WidgetRuntimeTestData, ChatGetsTenSampleEventsAndAlertsOneAlertOfAnActiveKind)
{
    VirtualClock clock;
    WidgetRuntimeTestDataFactory factory(clock, nullptr);
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();

    const QList<Json> chat = awaitTask(
        factory.create(std::nullopt, registry.resolve(QStringLiteral("chat")), previewFixtureInstance(QStringLiteral("chat"))));
    QStringList types;
    for (const Json &message : chat) {
        EXPECT_EQ(message["type"], "event");
        types.append(QString::fromStdString(message["event"]["eventType"].get<std::string>()));
    }
    // Ten in all: four mixed events, then six plain chat messages.
    EXPECT_EQ(types, (QStringList{QStringLiteral("chatMessage"), QStringLiteral("gift"), QStringLiteral("chatMessage"),
                                  QStringLiteral("subscription")}
                      + QStringList(6, QStringLiteral("chatMessage"))));
    EXPECT_EQ(chat[0]["event"]["eventId"], "preview-runtime-test-w1-1");

    const WidgetDefinition alerts = registry.resolve(QStringLiteral("alerts"));
    // An empty kind leaves the choice to the factory, which takes the first active one. The
    // expected number of messages is 0 or 1.
    struct AlertCase {
        const char *name;
        Json settings;
        std::optional<AlertEventKind> kind;
        qsizetype messages;
    };
    // The two gift cases bracket the sample's amount: a minimum of 100 suppresses the alert and a
    // minimum of 10 lets it through. The disabled case keeps its kind in configuredKinds, so being
    // configured is not enough to be active.
    const QList<AlertCase> cases{
        {"no configured kind", AlertWidgetSettings().toJson(), std::nullopt, 0},
        {"first active kind", alertSettingsWith(AlertEventKind::twitchFollow), std::nullopt, 1},
        {"disabled rule", alertSettingsWith(AlertEventKind::twitchFollow, 0, false), std::nullopt, 0},
        {"minimum above the sample", alertSettingsWith(AlertEventKind::tiktokGift, 100), AlertEventKind::tiktokGift, 0},
        {"minimum below the sample", alertSettingsWith(AlertEventKind::tiktokGift, 10), AlertEventKind::tiktokGift, 1},
    };
    for (const AlertCase &c : cases) {
        const WidgetInstance instance = previewFixtureInstance(QStringLiteral("alerts"), c.settings);
        const QList<Json> messages = awaitTask(factory.create(c.kind, alerts, instance));
        ASSERT_EQ(messages.size(), c.messages) << c.name;
        if (c.messages == 1) {
            EXPECT_EQ(messages[0]["type"], "alertShow") << c.name;
        }
    }
    const WidgetInstance follow = previewFixtureInstance(QStringLiteral("alerts"), alertSettingsWith(AlertEventKind::twitchFollow));
    // An override replaces the stored rule for one call, so it has to be for the selected kind; a
    // kickFollow rule offered for twitchFollow is refused with an error.
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(factory.create(AlertEventKind::twitchFollow, alerts, follow,
                                           AlertRuleSettings::defaultFor(AlertEventKind::kickFollow)));
              }),
              QStringLiteral("Invalid argument(s): Alert rule override does not match selected kind."));
}
