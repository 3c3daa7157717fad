/*
 * Follows an alert from an event to the screen in three stages: which alert kind an event maps to,
 * what text and details the factory makes of it under a rule, and when the queue shows and hides
 * it. The first two stages are plain calls on hand-made events. The queue tests publish on the
 * runtime's event bus or ask for a test alert, then read the recorded show and hide messages, the
 * fake audio calls or the frames a connected renderer received. Alert time passes only when a test
 * advances the fixture's clock, whereas arrival of an event is waited for, so the order is always
 * wait first, then advance.
 */
#include "widget_engine_fixture.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/widget_alert_presentation_factory.h"

#include <chrono>

namespace {

// Shared by the tests in this file and raised for each event, so event ids and sequence numbers do
// not repeat. Alert ids are built from event ids, and a repeated one would make two alerts look
// the same.
int alertTestSequence = 1000;

UnifiedEvent alertTestEvent(StreamPlatform platform, UnifiedEventType type, EventPayloadPtr payload,
                            const QString &name = QStringLiteral("Ann"), Json metadata = Json::object())
{
    const int sequence = ++alertTestSequence;
    return UnifiedEvent(QStringLiteral("ev-%1").arg(sequence), 1, type, platform, std::nullopt, std::nullopt, std::nullopt,
                        UtcTime::fromMicros(1), UtcTime::fromMicros(1), sequence,
                        PlatformUser(platform, QStringLiteral("user-1"), name), std::move(payload), EventPolicyDecision{},
                        SharedJson(std::move(metadata)));
}

// The viewer is a Twitch user whatever platform the event comes from; the tests that use it look
// only at the name and the avatar.
ResolvedPlatformUser alertTestViewer(const QString &name, std::optional<QString> avatar = std::nullopt)
{
    return ResolvedPlatformUser(StreamPlatform::twitch, QStringLiteral("user-1"), name, name, std::move(avatar));
}

EventPayloadPtr genericAlertPayload(const QString &summary, Json data)
{
    return std::make_shared<GenericEventPayload>(summary, SharedJson(std::move(data)));
}

// Flattens segments into one comparable string: a star marks an accented segment and a bar
// separates neighbours, so accented "Ann" followed by plain " sent " reads "*Ann| sent ".
QString segmentsText(const QList<WidgetAlertTextSegment> &segments)
{
    QStringList parts;
    for (const WidgetAlertTextSegment &segment : segments)
        parts.append((segment.accented ? QStringLiteral("*") : QString()) + segment.text);
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST(WidgetAlertKinds, MatchTheFirstKindOfTheirPlatformAndType)
{
    // The payload is a follow in each case, even for gifts and memberships, so the expected kind
    // has to come from platform, type and metadata alone.
    const auto kindOf = [](StreamPlatform platform, UnifiedEventType type, Json metadata = Json::object()) {
        return alertEventKindFor(alertTestEvent(platform, type, FollowPayload::instance(), QStringLiteral("A"), std::move(metadata)));
    };
    EXPECT_EQ(kindOf(StreamPlatform::tiktok, UnifiedEventType::gift), AlertEventKind::tiktokGift);
    EXPECT_EQ(kindOf(StreamPlatform::kick, UnifiedEventType::gift), AlertEventKind::kickKicks);
    EXPECT_EQ(kindOf(StreamPlatform::youtube, UnifiedEventType::follow), AlertEventKind::youtubeChannelSubscriber);
    // A YouTube membership event is not enough by itself: without the live chat type in its
    // metadata it has no alert kind, and with "newSponsorEvent" it has one.
    EXPECT_EQ(kindOf(StreamPlatform::youtube, UnifiedEventType::membership), std::nullopt);
    EXPECT_EQ(kindOf(StreamPlatform::youtube, UnifiedEventType::membership, Json{{"youtubeLiveChatType", "newSponsorEvent"}}),
              AlertEventKind::youtubeMembership);
    EXPECT_EQ(kindOf(StreamPlatform::twitch, UnifiedEventType::gift), std::nullopt);
}

TEST(WidgetAlertPresentationFactory, SplitsTheTemplateIntoPlainAndAccentedSafeSegments)
{
    const WidgetAlertPresentationFactory factory;
    const UnifiedEvent gift = alertTestEvent(StreamPlatform::tiktok, UnifiedEventType::gift,
                                             std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 5, 25));
    // The name has spaces around it and the avatar has an ftp address. The first must come out
    // trimmed, and the second must leave the avatar empty without costing the alert.
    const std::optional<WidgetAlertPresentation> presentation =
        factory.build(gift, QStringLiteral("w1"), AlertRuleSettings::defaultFor(AlertEventKind::tiktokGift),
                      alertTestViewer(QStringLiteral(" Ann "), QStringLiteral("ftp://x")), std::nullopt);
    ASSERT_TRUE(presentation);
    // Values filled in for placeholders are accented and the template's own words are plain. The
    // count 5 and the total 25 come from the gift payload, and joining the segments without the
    // marks gives the plain text checked next.
    EXPECT_EQ(segmentsText(presentation->textSegments),
              QStringLiteral("*Ann| sent |*Rose| \u00D7|*5| \u00B7 |*25| coins"));
    EXPECT_EQ(presentation->text, QStringLiteral("Ann sent Rose \u00D75 \u00B7 25 coins"));
    // The widget id is part of the alert id because one event can alert in several widgets, and
    // each of those is hidden on its own.
    EXPECT_EQ(presentation->alertId, gift.eventId() + QStringLiteral(":w1"));
    EXPECT_FALSE(presentation->avatarUrl.has_value());
    EXPECT_EQ(presentation->duration, std::chrono::seconds(6));

    AlertRuleSettings custom = AlertRuleSettings::defaultFor(AlertEventKind::twitchFollow);
    // Three things in one template: a placeholder nobody knows, which stays visible as written,
    // markup, which stays as characters, and a link, which is replaced only up to the closing tag.
    // The viewer's name carries a link too, so filled-in values must go through the same
    // replacement.
    custom.textTemplate = QStringLiteral("{name} {unknown} <b>https://evil.example</b>");
    const UnifiedEvent follow = alertTestEvent(StreamPlatform::twitch, UnifiedEventType::follow, FollowPayload::instance());
    const auto linked = factory.build(follow, QStringLiteral("w1"), custom,
                                      alertTestViewer(QStringLiteral("see www.spam.example")), std::nullopt);
    ASSERT_TRUE(linked);
    EXPECT_EQ(segmentsText(linked->textSegments), QStringLiteral("*see [ссылка]| |*{unknown}| <b>[ссылка]</b>"));
    EXPECT_EQ(linked->displayName, QStringLiteral("see [ссылка]"));
    // With the placeholder of the streamer's language.
    WidgetAlertPresentationFactory english;
    english.setLinkPlaceholder(QStringLiteral("[link]"));
    const auto inEnglish = english.build(follow, QStringLiteral("w1"), custom,
                                         alertTestViewer(QStringLiteral("see www.spam.example")), std::nullopt);
    ASSERT_TRUE(inEnglish);
    EXPECT_EQ(segmentsText(inEnglish->textSegments), QStringLiteral("*see [link]| |*{unknown}| <b>[link]</b>"));

    // A follow has neither a gift nor a tier, so the template comes out empty. The alert then
    // falls back to the name and the event's summary instead of showing nothing.
    custom.textTemplate = QStringLiteral("{gift}{tier}");
    const auto blank = factory.build(follow, QStringLiteral("w1"), custom, alertTestViewer(QStringLiteral("Ann")), std::nullopt);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->text, QStringLiteral("Ann \u00B7 ") + FollowPayload::instance()->summary());
}

TEST(WidgetAlertPresentationFactory, AppliesTheMinimumToTheKindsAmount)
{
    const WidgetAlertPresentationFactory factory;
    AlertRuleSettings cheer = AlertRuleSettings::defaultFor(AlertEventKind::twitchCheer);
    // The minimum is inclusive: 99 bits give no presentation, 100 bits do.
    cheer.minimumAmount = 100;
    const auto cheerOf = [](int bits) {
        return alertTestEvent(StreamPlatform::twitch, UnifiedEventType::cheer,
                              genericAlertPayload(QStringLiteral("cheered"), Json{{"bits", bits}}));
    };
    EXPECT_FALSE(factory.build(cheerOf(99), QStringLiteral("w"), cheer, alertTestViewer(QStringLiteral("A")), std::nullopt));
    EXPECT_TRUE(factory.build(cheerOf(100), QStringLiteral("w"), cheer, alertTestViewer(QStringLiteral("A")), std::nullopt));

    const UnifiedEvent superChat = alertTestEvent(
        StreamPlatform::youtube, UnifiedEventType::superChat,
        genericAlertPayload(QStringLiteral("Great stream"), Json{{"amountMicros", 4'990'000}, {"amountDisplayString", "$4.99"}}));
    // The amount compared with a minimum is in whole units: 4,990,000 micros are 4.99, cut down to
    // 4 and not rounded to 5. The text shown below takes the platform's display string instead, so
    // the viewer still reads $4.99.
    EXPECT_EQ(WidgetAlertPresentationFactory::amountFor(AlertEventKind::youtubeSuperChat, superChat), 4);
    AlertRuleSettings rule = AlertRuleSettings::defaultFor(AlertEventKind::youtubeSuperChat);
    rule.textTemplate = QStringLiteral("{name} gave {amount}: {message}");
    const auto shown = factory.build(superChat, QStringLiteral("w"), rule, alertTestViewer(QStringLiteral("Bo")), std::nullopt);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, QStringLiteral("Bo gave $4.99: Great stream"));
}

namespace {

// Records the queue's messages as short lines such as "show ev-1001:early", so that a test can
// compare their order and their targets in one list.
class WidgetAlertQueueTest : public WidgetEngineFixture {
protected:
    void SetUp() override
    {
        WidgetEngineFixture::SetUp();
        // The connection can be made only after the base SetUp has built the queue, and it is in
        // place before a test publishes, so no early message is missed.
        QObject::connect(alertQueue.get(), &WidgetAlertQueueRuntime::message, alertQueue.get(),
                [this](const WidgetAlertQueueMessage &message) {
                    messages.append(QStringLiteral("%1 %2").arg(
                        message.type == WidgetAlertQueueMessageType::alertShow ? QStringLiteral("show") : QStringLiteral("hide"),
                        message.alert.alertId));
                });
    }

    // Adds an alerts widget that reacts to Twitch follows only. The creation time is a parameter
    // because it decides the widget's place within a batch, and without a sound id the rule keeps
    // its default.
    void addAlerts(const QString &id, qint64 createdAt, int durationSeconds, const char *audioAssetId = nullptr)
    {
        Json rule = AlertRuleSettings::defaultFor(AlertEventKind::twitchFollow).toJson();
        rule["durationSeconds"] = durationSeconds;
        if (audioAssetId)
            rule["audioAssetId"] = audioAssetId;
        Json settings = AlertWidgetSettings().toJson();
        // The rules are indexed by the numeric value of the kind, so the rule has to land at
        // exactly this position to apply to follows. The configured kinds name the same kind by
        // its text.
        settings["rules"][int(AlertEventKind::twitchFollow)] = rule;
        settings["configuredKinds"] = Json::array({"twitchFollow"});
        addInstance(id, QStringLiteral("alerts"), dumpJsonBytes(settings), 1,
                    R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", createdAt);
    }

    // Returns the published event because the alert ids a test expects are built from its id.
    UnifiedEvent publishFollow()
    {
        const UnifiedEvent event = alertTestEvent(StreamPlatform::twitch, UnifiedEventType::follow, FollowPayload::instance());
        runtime->eventBus().publish(event);
        return event;
    }

    QStringList messages;
};

} // namespace

TEST_F(WidgetAlertQueueTest, ShowsOneBatchAtATimeAcrossWidgetsWithItsSoundOnce)
{
    // Added in the reverse of creation order on purpose: the batch must follow the creation times
    // 100 and 200, not the order of these two calls.
    addAlerts(QStringLiteral("late"), 200, 10, "sound-2");
    addAlerts(QStringLiteral("early"), 100, 6, "sound-1");
    awaitTask(alertQueue->initialize());
    const UnifiedEvent first = publishFollow();
    const UnifiedEvent second = publishFollow();
    // Two events for two widgets make four presentations. The first event's pair is on screen, and
    // the second event's pair waits until both of those are gone.
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2 && alertQueue->pendingCount() == 2; }));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("show ") + first.eventId() + QStringLiteral(":early"),
                                     QStringLiteral("show ") + first.eventId() + QStringLiteral(":late")}));
    // Both widgets have a sound, yet one is played for the batch: that of the earlier widget.
    EXPECT_EQ(audio.calls, QStringList{QStringLiteral("play sound-1 0.85")});
    EXPECT_EQ(alertQueue->activeFor(QStringLiteral("late"))->eventId, first.eventId());

    // Since the batch began: at 6 seconds "early" hides, at 9 nothing more has happened, and at 10
    // "late" hides and the next batch may start. The early widget stays empty for those four
    // seconds rather than running ahead.
    clock.advance(std::chrono::seconds(6));
    EXPECT_EQ(messages.last(), QStringLiteral("hide ") + first.eventId() + QStringLiteral(":early"));
    EXPECT_EQ(audio.calls.last(), QStringLiteral("stop")); // the sound never outlasts its own alert
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(messages.size(), 3);
    clock.advance(std::chrono::seconds(1));
    // One hide and two shows join the three messages already there. They are waited for, as the
    // next batch need not be up by the time the clock call returns.
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 6; }));
    EXPECT_EQ(messages.mid(3), (QStringList{QStringLiteral("hide ") + first.eventId() + QStringLiteral(":late"),
                                            QStringLiteral("show ") + second.eventId() + QStringLiteral(":early"),
                                            QStringLiteral("show ") + second.eventId() + QStringLiteral(":late")}));
}

TEST_F(WidgetAlertQueueTest, DeletingAWidgetHidesItsAlertAtOnceAndLeavesTheOthers)
{
    addAlerts(QStringLiteral("a"), 100, 6);
    addAlerts(QStringLiteral("b"), 200, 6);
    awaitTask(alertQueue->initialize());
    const UnifiedEvent event = publishFollow();
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; }));
    // The clock has not moved, so the hide can come only from the removal. It is checked without
    // waiting, which means it must have been sent by the time the removal is done.
    awaitTask(instances->remove(QStringLiteral("a")));
    EXPECT_EQ(messages.last(), QStringLiteral("hide ") + event.eventId() + QStringLiteral(":a"));
    EXPECT_TRUE(alertQueue->activeFor(QStringLiteral("b")).has_value());
    // The remaining alert still runs its own full 6 seconds; the removal neither shortens nor
    // extends it.
    clock.advance(std::chrono::seconds(6));
    EXPECT_EQ(messages.last(), QStringLiteral("hide ") + event.eventId() + QStringLiteral(":b"));
}

TEST_F(WidgetAlertQueueTest, KeepsAtMostTwoHundredPendingAndSaysWhatItDropped)
{
    addAlerts(QStringLiteral("a"), 100, 6);
    awaitTask(alertQueue->initialize());
    // One widget gets 200 alerts: one is showing and does not count as pending, so 199 wait and a
    // single place is left.
    for (int i = 0; i < 200; ++i)
        publishFollow();
    ASSERT_TRUE(waitUntil([&] { return alertQueue->pendingCount() == 199; }, 30000));
    addAlerts(QStringLiteral("b"), 200, 6);
    addAlerts(QStringLiteral("c"), 300, 6);
    awaitTask(alertQueue->initialize());
    // With three widgets this event needs three places and finds one, so the batch is cut to one
    // presentation and the log says 1/3. The queue then stands at 200, and the following event
    // finds no place at all.
    publishFollow();
    ASSERT_TRUE(waitUntil([&] { return alertQueue->pendingCount() == 200; }));
    EXPECT_TRUE(log.contains(QStringLiteral("Alert queue capacity truncated follow: 1/3 widget presentations kept.")));
    publishFollow();
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Alert queue is full; dropped follow.")); }));
    // A test alert falls under the same limit, and its caller learns of the refusal through the
    // result.
    EXPECT_FALSE(awaitTask(alertQueue->enqueueTestAlert(QStringLiteral("a"), AlertEventKind::twitchFollow, std::nullopt)));
}

TEST_F(WidgetAlertQueueTest, ATestAlertShowsOnAConnectedRendererAndAPageThatConnectsLaterStillGetsIt)
{
    addAlerts(QStringLiteral("a"), 100, 6);
    awaitTask(alertQueue->initialize());
    auto first = connectRenderer(QStringLiteral("a"));
    ASSERT_TRUE(awaitTask(alertQueue->enqueueTestAlert(QStringLiteral("a"), AlertEventKind::twitchFollow, std::nullopt)));
    // The widget is configured for Twitch follows only, so a test of another kind is turned down
    // and leaves no second frame behind.
    EXPECT_FALSE(awaitTask(alertQueue->enqueueTestAlert(QStringLiteral("a"), AlertEventKind::kickFollow, std::nullopt)));
    ASSERT_TRUE(waitUntil([&] { return first->framesOf(QStringLiteral("alertShow")).size() == 1; }));
    const Json alert = first->framesOf(QStringLiteral("alertShow"))[0]["alert"];
    EXPECT_EQ(alert["text"], "Sam followed on Twitch");
    // The rule's 6 seconds reach the page as milliseconds. The page is told no volume.
    EXPECT_EQ(alert["durationMs"], 6000);
    EXPECT_FALSE(alert.contains("volume"));
    // This page connects while the alert is still up, as the clock has not moved since. It must be
    // given the running alert on connecting, and later the same hide, matched by alert id.
    auto second = connectRenderer(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return second->framesOf(QStringLiteral("alertShow")).size() == 1; }));
    clock.advance(std::chrono::seconds(6));
    ASSERT_TRUE(waitUntil([&] { return second->framesOf(QStringLiteral("alertHide")).size() == 1; }));
    EXPECT_EQ(second->framesOf(QStringLiteral("alertHide"))[0]["alertId"], alert["alertId"]);
}
