/*
 * Drives the core's debug emitters and checks what reaches the event bus, where a subscriber added
 * in SetUp copies events into a list that the tests read. Each emitter's task is awaited to its
 * end before the list is examined. A table of cases covers calls that publish one event; the
 * remaining tests cover blank input, shared chat sources, a burst and song request queues. Every
 * test builds its own core, so ids, counts and recorded events do not carry over from one test to
 * the next.
 */
#include "desktop_core_fixture.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/data/event_repository.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/music/application/music_request_coordinator.h"

namespace {

// The account's own core with a recorder on its bus.
class DebugEventsTest : public DesktopCoreTest {
protected:
    void SetUp() override
    {
        // Creation is awaited before the recorder is attached, so an event published while the
        // core is being built would not enter the exact sizes the tests compare.
        core = create();
        core->runtime().eventBus().subscribe(&context, [this](const UnifiedEvent &event) { published.append(event); });
    }
    // The order matters: shutdown is awaited on a living core, the core is destroyed next, and
    // settle() comes last so that queued calls and deferred deletions left behind still run inside
    // this test.
    void TearDown() override
    {
        awaitTask(core->shutdown());
        core.reset();
        settle();
    }
    // An event with another payload gives an empty string, so a wrong type shows up as a failed
    // text comparison and not as a null dereference.
    static QString chatText(const UnifiedEvent &event)
    {
        const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
        return chat ? chat->plainText() : QString();
    }

    QObject context;
    std::unique_ptr<DesktopCoreController> core;
    // Kept in the order the bus delivered them; the tests rely on this and pick events by
    // position.
    QList<UnifiedEvent> published;
};

// One row of the table: emitOne starts an emitter, and the remaining fields are what the resulting
// event must hold. Whatever depends on the payload type is left to checkPayload, which is an empty
// lambda for a follow because only the common fields are checked there.
struct DebugEmitterCase {
    const char *name;
    std::function<QCoro::Task<void>(DebugEventEmitters &)> emitOne;
    StreamPlatform platform;
    UnifiedEventType type;
    // Ends in the emitter's own suffix, which need not match the event type: the music row expects
    // a chatMessage, yet its user id ends in "music-x", the last argument of that call.
    const char *userId;
    const char *displayName;
    std::function<void(const UnifiedEvent &)> checkPayload;
};

class DebugEmitterKinds : public DebugEventsTest, public ::testing::WithParamInterface<DebugEmitterCase> {};

TEST_P(DebugEmitterKinds, PublishOneUnstoredEventOfItsKind)
{
    const DebugEmitterCase &c = GetParam();
    // Stops the test here on null, because the next line dereferences the pointer.
    ASSERT_NE(core->debugEvents(), nullptr);
    awaitTask(c.emitOne(*core->debugEvents()));
    // A hard assertion, since first() must not be called on an empty list.
    ASSERT_EQ(published.size(), 1);
    const UnifiedEvent &event = published.first();
    EXPECT_EQ(event.type(), c.type);
    EXPECT_EQ(event.platform(), c.platform);
    EXPECT_EQ(event.user().platformUserId(), QString::fromUtf8(c.userId));
    EXPECT_EQ(event.user().displayName(), QString::fromUtf8(c.displayName));
    EXPECT_EQ(event.user().roles(), QList{PlatformUserRole::viewer});
    // The whole object is compared, so an additional metadata key fails the test as surely as a
    // missing flag.
    EXPECT_EQ(event.metadata(), (Json{{"lumoraDebug", true}}));
    EXPECT_FALSE(event.sessionId().has_value());
    EXPECT_FALSE(event.platformLiveSessionId().has_value());
    EXPECT_FALSE(event.rawData().has_value());
    // "lumora-debug-<platform>-<type>-<µs>-<counter>", the µs being the
    // very instant the event occurred.
    const QString expectedId = QStringLiteral("lumora-debug-%1-%2-%3-1")
                                   .arg(toName(c.platform), toName(c.type))
                                   .arg(event.occurredAt().micros());
    // The trailing 1 holds because this core is new and the row makes a single emit; a second
    // event would carry another number.
    EXPECT_EQ(event.platformEventId(), expectedId);
    // A failed ASSERT inside the lambda returns from the lambda only, so the storage check below
    // still runs.
    c.checkPayload(event);
    EXPECT_TRUE(awaitTask(core->runtime().eventRepository().latest()).isEmpty()) << "debug events are never stored";
}

// The last argument turns each row's name into a test name, so names must be unique within the
// table and contain only characters the test framework accepts.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DebugEmitterKinds,
    ::testing::Values(
        DebugEmitterCase{"chat",
                         [](DebugEventEmitters &e) { return e.emitDebugChat(StreamPlatform::twitch, QStringLiteral("  hi  ")); },
                         StreamPlatform::twitch, UnifiedEventType::chatMessage, "lumora-debug-twitch-chat",
                         "Debug Twitch",
                         [](const UnifiedEvent &event) {
                             const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
                             ASSERT_TRUE(chat);
                             // The emitter was given "  hi  ", so this also shows that surrounding
                             // spaces are trimmed before publishing.
                             EXPECT_EQ(chat->plainText(), QStringLiteral("hi"));
                             EXPECT_FALSE(chat->sharedSource().has_value());
                         }},
        DebugEmitterCase{"gift", [](DebugEventEmitters &e) { return e.emitDebugGift(StreamPlatform::tiktok); },
                         StreamPlatform::tiktok, UnifiedEventType::gift, "lumora-debug-tiktok-gift", "Debug TikTok",
                         [](const UnifiedEvent &event) {
                             const auto *gift = payloadAs<GiftPayload>(event.payload());
                             ASSERT_TRUE(gift);
                             EXPECT_EQ(gift->giftName(), QStringLiteral("Debug Rose"));
                             EXPECT_EQ(gift->count(), 1);
                             EXPECT_EQ(gift->coins(), 5);
                             EXPECT_TRUE(gift->comboEnded());
                         }},
        DebugEmitterCase{"subscription",
                         [](DebugEventEmitters &e) { return e.emitDebugSubscription(StreamPlatform::youtube); },
                         StreamPlatform::youtube, UnifiedEventType::subscription,
                         "lumora-debug-youtube-subscription", "Debug YouTube",
                         [](const UnifiedEvent &event) {
                             const auto *sub = payloadAs<SubscriptionPayload>(event.payload());
                             ASSERT_TRUE(sub);
                             EXPECT_EQ(sub->tier(), QStringLiteral("Debug Tier 1"));
                         }},
        DebugEmitterCase{"follow", [](DebugEventEmitters &e) { return e.emitDebugFollow(StreamPlatform::kick); },
                         StreamPlatform::kick, UnifiedEventType::follow, "lumora-debug-kick-follow", "Debug Kick",
                         [](const UnifiedEvent &) {}},
        DebugEmitterCase{"rich",
                         [](DebugEventEmitters &e) { return e.emitDebugRichTtsSample(StreamPlatform::youtube); },
                         StreamPlatform::youtube, UnifiedEventType::chatMessage, "lumora-debug-youtube-chat",
                         "Debug YouTube",
                         [](const UnifiedEvent &event) {
                             const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
                             ASSERT_TRUE(chat);
                             // Only the start and the emote are compared, so the rest of the
                             // sample can change without breaking this row. The text puts
                             // stretched letters, repeated punctuation, a link and an emote into
                             // one message.
                             EXPECT_TRUE(chat->plainText().startsWith(QStringLiteral("Helloooo!!!! https://")));
                             EXPECT_TRUE(chat->plainText().contains(QStringLiteral(":Debug_Emote:")));
                             // Plain text alone would not show that the message was split into
                             // parts; the fragment count does.
                             EXPECT_EQ(chat->fragments().size(), 5);
                         }},
        DebugEmitterCase{"music",
                         [](DebugEventEmitters &e) {
                             // The query is padded to show trimming, the blank second argument
                             // leaves no trace in the fields checked, and the third becomes the
                             // end of the user id.
                             return e.emitDebugMusicRequest(StreamPlatform::twitch, QStringLiteral(" Daft Punk "),
                                                            QStringLiteral("   "), QStringLiteral("music-x"));
                         },
                         StreamPlatform::twitch, UnifiedEventType::chatMessage, "lumora-debug-twitch-music-x",
                         "Debug Twitch",
                         [](const UnifiedEvent &event) {
                             const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
                             ASSERT_TRUE(chat);
                             // "!play" is the command in force when nobody has changed the music
                             // settings; the song request test below shows the prefix following a
                             // change.
                             EXPECT_EQ(chat->plainText(), QStringLiteral("!play Daft Punk"));
                         }}),
    [](const ::testing::TestParamInfo<DebugEmitterCase> &testCase) { return std::string(testCase.param.name); });

// Spaces and a tab count as blank. Such input is dropped before anything is published, and the
// count stays at 0 as well.
TEST_F(DebugEventsTest, BlankTextsEmitNothing)
{
    DebugEventEmitters &emitters = *core->debugEvents();
    awaitTask(emitters.emitDebugChat(StreamPlatform::twitch, QStringLiteral(" \t ")));
    awaitTask(emitters.emitDebugMusicRequest(StreamPlatform::twitch, QStringLiteral("   ")));
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(core->debugEventCount(), 0);
}

// Three calls separate the conditions: Twitch with a name, Twitch with a blank name, and another
// platform with a name. Only the first may carry a source.
TEST_F(DebugEventsTest, OnlyTwitchChatCarriesANonBlankSharedSource)
{
    DebugEventEmitters &emitters = *core->debugEvents();
    awaitTask(emitters.emitDebugChat(StreamPlatform::twitch, QStringLiteral("a"), QStringLiteral(" guest ")));
    awaitTask(emitters.emitDebugChat(StreamPlatform::twitch, QStringLiteral("b"), QStringLiteral("   ")));
    awaitTask(emitters.emitDebugChat(StreamPlatform::youtube, QStringLiteral("c"), QStringLiteral("guest")));
    ASSERT_EQ(published.size(), 3);
    const auto *shared = payloadAs<ChatMessagePayload>(published[0].payload());
    // Guards the pointer and the optional together, because the next lines dereference both.
    ASSERT_TRUE(shared && shared->sharedSource().has_value());
    EXPECT_EQ(shared->sharedSource()->channelId(), QStringLiteral("lumora-debug-twitch-shared-channel"));
    EXPECT_EQ(shared->sharedSource()->channelName(), QStringLiteral("guest"));
    // Index 1 has the right platform but a blank name, index 2 a real name on the wrong platform;
    // either reason alone leaves the source out.
    for (int i : {1, 2})
        EXPECT_FALSE(payloadAs<ChatMessagePayload>(published[i].payload())->sharedSource().has_value()) << i;
}

TEST_F(DebugEventsTest, TheBurstSendsTwelveNumberedMessagesOfOneViewerWithUniqueIds)
{
    // The virtual clock stands still: every event shares its microsecond.
    awaitTask(core->debugEvents()->emitDebugTtsBurst(StreamPlatform::tiktok));
    ASSERT_EQ(published.size(), 12);
    QSet<QString> ids;
    for (int i = 0; i < 12; ++i) {
        // The loop counts from 0 and the messages from 1, so index 0 must read "1 of 12".
        EXPECT_EQ(chatText(published[i]), QStringLiteral("TTS queue test %1 of 12 from TikTok").arg(i + 1));
        EXPECT_EQ(published[i].user().platformUserId(), QStringLiteral("lumora-debug-tiktok-chat"));
        ids.insert(published[i].platformEventId().value_or(QString()));
    }
    // Platform, type and time are equal for the whole burst, which leaves the counter as the part
    // that keeps the ids apart.
    EXPECT_EQ(ids.size(), 12);
}

TEST_F(DebugEventsTest, SongRequestsUseTheMusicCommandAndTheQueuesTheirViewers)
{
    MusicRequestCoordinator &music = core->musicRequests();
    // Awaited before the first emit, because the emitters must find the new command when they
    // build their texts.
    awaitTask(music.updateSettings(music.settings().copyWith({.requestCommand = QStringLiteral("!sr")})));
    awaitTask(core->debugEvents()->emitDebugMusicRequest(StreamPlatform::kick, QStringLiteral("song")));
    awaitTask(core->debugEvents()->emitDebugMusicMixedQueue());
    awaitTask(core->debugEvents()->emitDebugMusicYandexYouTubeSpotifyQueue());
    // One single request, five from the mixed queue and three from the last call: 1 + 5 + 3 = 9.
    ASSERT_EQ(published.size(), 9);
    EXPECT_EQ(chatText(published[0]), QStringLiteral("!sr song"));
    QStringList viewers;
    // Starts at 1 because index 0 is the single request, checked just above.
    for (qsizetype i = 1; i < published.size(); ++i) {
        EXPECT_TRUE(chatText(published[i]).startsWith(QStringLiteral("!sr "))) << i;
        viewers.append(published[i].user().platformUserId() + QLatin1Char('/') + published[i].user().displayName());
    }
    // One comparison covers ids, names and order. The batch number runs through the whole queue
    // and not per platform, which is why YouTube appears as 2 and 4.
    EXPECT_EQ(viewers, (QStringList{
                           "lumora-debug-twitch-music-batch-1/Debug Twitch 1",
                           "lumora-debug-youtube-music-batch-2/Debug YouTube 2",
                           "lumora-debug-tiktok-music-batch-3/Debug TikTok 3",
                           "lumora-debug-youtube-music-batch-4/Debug YouTube 4",
                           "lumora-debug-twitch-music-batch-5/Debug Twitch 5",
                           "lumora-debug-youtube-music-regression-yandex/Debug Yandex Flow",
                           "lumora-debug-youtube-music-regression-youtube/Debug YouTube Flow",
                           "lumora-debug-twitch-music-regression-spotify/Debug Spotify Flow",
                       }));
    // Events are shifted by one against the viewers list: event 4 is batch viewer 4 and event 2 is
    // batch viewer 2.
    EXPECT_TRUE(chatText(published[4]).contains(QStringLiteral("music.yandex.ru/album/")));
    EXPECT_TRUE(chatText(published[2]).contains(QStringLiteral("/watch?v=")));
}

} // namespace
