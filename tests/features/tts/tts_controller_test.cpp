/*
 * Runs a TtsController through its speech queue, from an event on the bus to an utterance that is
 * spoken, failed, skipped, muted or cleared. A fixture publishes events into a real bus, while
 * fake synthesis and playback hold their tasks open until a test completes or fails them, so a
 * test can stop at a chosen state and inspect the snapshot. Posted events have to be delivered
 * after such a step before the queue is read, which several of the fixture's helpers do. A
 * parameterized table covers single state changes; the remaining tests cover filters, follow-up
 * messages, viewer changes, failures and disposal.
 */
#include "features/tts/application/tts_controller.h"

#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/moderation_payload.h"

#include "support/await_task.h"
#include "support/fake_tts_playback.h"
#include "support/fake_tts_provider.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a TtsController over a real bus with the fake provider and
// playback, whose tasks the tests complete by hand.
class SpeechFixture {
public:
    SpeechFixture() = default;
    // Disposes the controller while the bus, the fakes and the lookup sets its callbacks read
    // still exist. A test that has disposed it already sets disposed, and a fixture whose make()
    // was never called has no controller to dispose.
    ~SpeechFixture()
    {
        if (controller && !disposed)
            awaitTask(controller->dispose());
    }

    // Builds the controller with callbacks that read the fixture's sets and hashes at call time. A
    // test can therefore change who is muted, renamed or broken after make(), and the controller
    // sees it the next time it asks. Speech is switched on last, since events that arrive while it
    // is off are ignored.
    void make(TtsTextSettings settings = {}, bool speakModerationEvents = false)
    {
        controller = std::make_unique<TtsController>(
            bus, speakModerationEvents, std::move(settings),
            [this](const QString &text) { return musicCommands.contains(text); },
            [this](const PlatformUser &user) { return !mutedKeys.contains(user.key()); }, playback, provider,
            [this](const PlatformUser &user) {
                // Throwing from the resolver is how a test makes the building of a viewer's
                // request fail.
                if (brokenKeys.contains(user.key()))
                    throw StateError(QStringLiteral("resolver failed"));
                // A viewer without a custom name resolves to the display name, so ann is spoken as
                // ann until a test adds an entry.
                return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(),
                                            customNames.value(user.key(), user.displayName()));
            },
            [this](const PlatformUser &user) -> std::optional<QString> {
                // The stored voice id is passed on as it stands, spaces included; the voice change
                // row relies on the controller trimming it.
                if (const auto it = voices.constFind(user.key()); it != voices.constEnd())
                    return *it;
                return std::nullopt;
            });
        // Keeps a snapshot per change signal, so that a test can find states that have already
        // passed by the time it looks, and can show that nothing was emitted. Connected before
        // start(), so that no early signal is missed.
        QObject::connect(controller.get(), &TtsController::changed, controller.get(),
                         [this](const TtsSnapshot &snapshot) { snapshots.append(snapshot); });
        controller->start();
        awaitTask(controller->setEnabled(true));
    }

    // The id doubles as the display name, so user("ann") has the key twitch:ann and a first
    // message "one" is spoken as "ann: one".
    static PlatformUser user(const QString &id, StreamPlatform platform = StreamPlatform::twitch)
    {
        return PlatformUser(platform, id, id);
    }

    // Builds an event whose author is the given user. Sequence numbers come from a counter that
    // starts at 1 and rises by one per call, while the times are fixed. A test that needs two
    // deliveries of one event repeats the event id, not the sequence number.
    UnifiedEvent event(const QString &eventId, const QString &userId, UnifiedEventType type, EventPayloadPtr payload,
                       StreamPlatform platform = StreamPlatform::twitch, bool ttsAllowed = true)
    {
        EventPolicyDecision policy;
        policy.ttsAllowed = ttsAllowed;
        return UnifiedEvent(eventId, 1, type, platform, std::nullopt, std::nullopt, std::nullopt, UtcTime::fromMicros(1),
                            UtcTime::fromMicros(2), nextSequence++, user(userId, platform), std::move(payload), policy);
    }

    // Publishes a chat message and lets the queue react before it returns, so the caller can read
    // the new state at once.
    void say(const QString &eventId, const QString &userId, const QString &text,
             StreamPlatform platform = StreamPlatform::twitch)
    {
        bus.publish(event(eventId, userId, UnifiedEventType::chatMessage, std::make_shared<ChatMessagePayload>(text),
                          platform));
        settle();
    }

    // Lets queued resumptions run.
    static void settle()
    {
        // Delivering one event can resume a coroutine that posts another, so several passes are
        // made. The events are sent directly, with no event loop running, so nothing here waits
        // for a timer.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::sendPostedEvents();
    }

    // Asks the controller anew on each call, so expectations see the state after the latest step
    // and not the last emitted snapshot.
    TtsSnapshot snap() const { return controller->snapshot(); }

    std::optional<TtsQueueItem> item(const QString &id) const
    {
        // The range is a member of the temporary snapshot, which extends that temporary's life to
        // the end of the loop; the entry is returned as a copy.
        for (const TtsQueueItem &entry : snap().items) {
            if (entry.id() == id)
                return entry;
        }
        return std::nullopt;
    }

    // Gives nullopt when the id is not in the queue, so EXPECT_FALSE(state(id)) is how the tests
    // say that an item was removed. It does not tell why; the counters in the snapshot do that.
    std::optional<TtsQueueItemState> state(const QString &id) const
    {
        const auto entry = item(id);
        return entry ? std::optional(entry->state()) : std::nullopt;
    }

    // Completes the newest synthesis of this utterance text.
    void synthesized(const QString &text)
    {
        // The call is looked up by utterance text, so a wrong text, such as "ann: two" where the
        // follow-up is "two", finds nothing and fails here. The ASSERT returns from this helper,
        // not from the calling test, which runs on to its own expectations.
        const auto call = provider.lastCallFor(text);
        ASSERT_TRUE(call) << text.toStdString();
        provider.complete(call);
        settle();
    }

    // Ends the newest synthesis of that text with an error. The controller reports it with a
    // prefix: "engine down" shows up as "Bad state: engine down".
    void synthesisFails(const QString &text, const QString &error)
    {
        const auto call = provider.lastCallFor(text);
        ASSERT_TRUE(call) << text.toStdString();
        provider.fail(call, error);
        settle();
    }

    // Ends the newest playback as if the audio had run out, which lets the queue count the item as
    // spoken and move to the next. Two utterances in a row need two calls.
    void played()
    {
        ASSERT_TRUE(playback.lastPlay());
        playback.finish(playback.lastPlay());
        settle();
    }

    QStringList ids() const
    {
        QStringList result;
        for (const TtsQueueItem &entry : snap().items)
            result.append(entry.id());
        return result;
    }

    // The controller works with the bus and the fakes, so they are declared before it and
    // destroyed after it.
    UnifiedEventBus bus;
    FakeTtsProvider provider;
    FakeTtsPlayback playback;
    // Keys have the form platform:id, such as twitch:bob. A key in mutedKeys makes the permission
    // callback answer false; one in brokenKeys makes name resolution throw.
    QSet<QString> mutedKeys;
    QSet<QString> brokenKeys;
    QHash<QString, QString> customNames;
    QHash<QString, QString> voices;
    QStringList musicCommands;
    std::unique_ptr<TtsController> controller;
    QList<TtsSnapshot> snapshots;
    qint64 nextSequence = 1;
    bool disposed = false;
};

// Fixture for tests that start from the default text settings with moderation events not spoken;
// make() has run and speech is on when the test body begins.
class TtsControllerTest : public ::testing::Test, public SpeechFixture {
protected:
    void SetUp() override { make(); }
};

// --- The transition table ----------------------------------------------------

struct TransitionRow {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char *name;
    // Brings the controller to the state that check then reads. Both take the fixture as a
    // parameter because the table is built before a fixture exists.
    std::function<void(SpeechFixture &)> drive;
    std::function<void(SpeechFixture &)> check;
};

// Lets GoogleTest print a row by its name, where it would otherwise print the raw bytes of the
// struct.
std::ostream &operator<<(std::ostream &out, const TransitionRow &row) { return out << row.name; }

class Transitions : public ::testing::TestWithParam<TransitionRow>, public SpeechFixture {};

TEST_P(Transitions, FollowTheTable)
{
    make();
    GetParam().drive(*this);
    GetParam().check(*this);
}

// "ann" speaks e1; "bob" speaks e2 (and e3); "Anna"-style names are the user ids.
void headPlaying(SpeechFixture &f)
{
    // Both messages are queued before the first is synthesized. On return e1 plays and e2, now
    // second in line, has its own synthesis open under "bob: two", to be completed or failed by
    // the caller.
    f.say("e1", "ann", "one");
    f.say("e2", "bob", "two");
    f.synthesized("ann: one");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Transitions,
    ::testing::Values(
        TransitionRow{"new_to_waiting",
                      [](SpeechFixture &f) {
                          // e1 takes the head and is still in synthesis. The second item is not
                          // prepared until the head plays, so e2 has to stay waiting.
                          f.say("e1", "ann", "one");
                          f.say("e2", "bob", "two");
                      },
                      [](SpeechFixture &f) {
                          EXPECT_EQ(f.state("e2"), TtsQueueItemState::waiting);
                          EXPECT_EQ(f.snap().received, 2);
                      }},
        TransitionRow{"waiting_to_preparing_as_head",
                      [](SpeechFixture &f) { f.say("e1", "ann", "one"); },
                      [](SpeechFixture &f) {
                          EXPECT_EQ(f.state("e1"), TtsQueueItemState::preparing);
                          EXPECT_EQ(f.item("e1")->synthesisText(), "ann: one");
                      }},
        TransitionRow{"waiting_to_preparing_as_second_while_head_plays", headPlaying,
                      [](SpeechFixture &f) {
                          EXPECT_EQ(f.state("e1"), TtsQueueItemState::playing);
                          EXPECT_EQ(f.state("e2"), TtsQueueItemState::preparing);
                      }},
        TransitionRow{"waiting_to_failed_when_the_request_cannot_be_built",
                      [](SpeechFixture &f) {
                          // Set before the messages are sent, because bob's name is resolved when
                          // e2 is prepared, and that happens within headPlaying() once e1 plays.
                          f.brokenKeys.insert("twitch:bob");
                          headPlaying(f);
                      },
                      [](SpeechFixture &f) {
                          EXPECT_EQ(f.state("e2"), TtsQueueItemState::failed);
                          EXPECT_EQ(f.item("e2")->error(), "Bad state: resolver failed");
                          EXPECT_EQ(f.snap().lastError, "Bad state: resolver failed");
                          EXPECT_EQ(f.snap().failed, 0); // counted when it reaches the head
                      }},
        TransitionRow{"preparing_to_ready",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          f.synthesized("bob: two");
                      },
                      [](SpeechFixture &f) {
                          EXPECT_EQ(f.state("e2"), TtsQueueItemState::ready);
                          EXPECT_EQ(f.item("e2")->audio()->id(), "bob: two");
                      }},
        TransitionRow{"preparing_to_failed",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          f.synthesisFails("bob: two", "engine down");
                      },
                      [](SpeechFixture &f) {
                          EXPECT_EQ(f.state("e2"), TtsQueueItemState::failed);
                          EXPECT_EQ(f.snap().lastError, "Bad state: engine down");
                          EXPECT_EQ(f.snap().failed, 0);
                      }},
        TransitionRow{"ready_back_to_waiting_when_the_voice_changes",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          f.synthesized("bob: two");
                          // The spaces around the id must be gone by the time it reaches the
                          // request, since the checks compare with "voice-2".
                          f.voices.insert("twitch:bob", " voice-2 ");
                          f.controller->refreshPreparedRequests();
                          f.settle();
                      },
                      [](SpeechFixture &f) {
                          // Back to waiting, then synthesized again at once with the new voice.
                          EXPECT_EQ(f.state("e2"), TtsQueueItemState::preparing);
                          EXPECT_EQ(f.item("e2")->synthesisVoiceId(), "voice-2");
                          // Three calls: one for e1, one for e2 with the first voice, and one for
                          // e2 again with voice-2.
                          EXPECT_EQ(f.provider.calls().size(), 3u);
                          EXPECT_EQ(f.provider.calls().back()->request.voiceId, "voice-2");
                      }},
        TransitionRow{"ready_to_playing",
                      [](SpeechFixture &f) {
                          f.say("e1", "ann", "one");
                          f.synthesized("ann: one");
                      },
                      [](SpeechFixture &f) {
                          EXPECT_EQ(f.state("e1"), TtsQueueItemState::playing);
                          EXPECT_EQ(f.playback.plays().size(), 1u);
                          EXPECT_EQ(f.playback.lastPlay()->audio.id(), "ann: one");
                      }},
        TransitionRow{"playing_removed_as_spoken",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          f.played();
                      },
                      [](SpeechFixture &f) {
                          EXPECT_FALSE(f.state("e1"));
                          EXPECT_EQ(f.snap().spoken, 1);
                          EXPECT_EQ(f.ids(), QStringList({"e2"}));
                      }},
        TransitionRow{"playing_to_failed_then_removed_at_the_head",
                      [](SpeechFixture &f) {
                          f.say("e1", "ann", "one");
                          f.synthesized("ann: one");
                          f.playback.fail(f.playback.lastPlay(), "device gone");
                          f.settle();
                      },
                      [](SpeechFixture &f) {
                          EXPECT_FALSE(f.state("e1"));
                          EXPECT_EQ(f.snap().failed, 1);
                          EXPECT_EQ(f.snap().lastError, "Bad state: device gone");
                          // The queue has dropped e1 by now, so its failed state can be found only
                          // in the recorded snapshots.
                          bool sawFailed = false;
                          for (const TtsSnapshot &s : f.snapshots)
                              sawFailed |= s.current() && s.current()->state() == TtsQueueItemState::failed;
                          EXPECT_TRUE(sawFailed);
                      }},
        TransitionRow{"a_play_after_a_failed_one_clears_the_error",
                      [](SpeechFixture &f) {
                          f.say("e1", "ann", "one");
                          f.synthesized("ann: one");
                          f.playback.fail(f.playback.lastPlay(), "Audio playback failed: audio output initialization failed");
                          f.settle();
                          // Checked halfway to prove that the error was set and outlived its item;
                          // without this the final check would pass even if no error had ever been
                          // recorded.
                          EXPECT_EQ(f.snap().lastError, "Bad state: Audio playback failed: audio output initialization failed");
                          f.say("e2", "bob", "two");
                          f.synthesized("bob: two");
                          f.played();
                      },
                      [](SpeechFixture &f) {
                          EXPECT_FALSE(f.snap().lastError) << "speech plays again";
                          EXPECT_EQ(f.snap().failed, 1);
                          EXPECT_EQ(f.snap().spoken, 1);
                      }},
        TransitionRow{"failed_second_counted_when_it_becomes_the_head",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          f.synthesisFails("bob: two", "engine down");
                          // When e1 finishes, e2 reaches the head already failed. It is counted at
                          // that moment, once, and leaves the queue by itself.
                          f.played();
                      },
                      [](SpeechFixture &f) {
                          EXPECT_TRUE(f.snap().items.isEmpty());
                          EXPECT_EQ(f.snap().failed, 1);
                          EXPECT_EQ(f.snap().spoken, 1);
                      }},
        TransitionRow{"any_removed_as_skipped",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          awaitTask(f.controller->skipCurrent());
                          f.settle();
                      },
                      [](SpeechFixture &f) {
                          EXPECT_FALSE(f.state("e1"));
                          EXPECT_EQ(f.snap().skipped, 1);
                          EXPECT_EQ(f.playback.stopCount(), 1);
                          // Stopping the playback is not enough; the token given to that play must
                          // be cancelled too. Index 0 is e1, the first item to play.
                          EXPECT_TRUE(f.playback.plays().at(0)->token.isCancelled());
                      }},
        TransitionRow{"any_but_failed_removed_as_muted",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          f.mutedKeys.insert("twitch:bob");
                          f.controller->refreshUser(SpeechFixture::user("bob"));
                          f.settle();
                      },
                      [](SpeechFixture &f) {
                          EXPECT_FALSE(f.state("e2"));
                          EXPECT_EQ(f.snap().muted, 1);
                          // e2 was still in synthesis, so removing it must cancel that call as
                          // well.
                          EXPECT_TRUE(f.provider.lastCallFor("bob: two")->token.isCancelled());
                      }},
        TransitionRow{"hidden_by_moderation_removed_as_muted",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          awaitTask(f.controller->suppressEvent("e2"));
                      },
                      [](SpeechFixture &f) {
                          EXPECT_FALSE(f.state("e2"));
                          EXPECT_EQ(f.snap().muted, 1);
                          // e2 was not the one playing, so hiding it must not interrupt e1.
                          EXPECT_EQ(f.playback.stopCount(), 0);
                      }},
        TransitionRow{"any_removed_as_cleared",
                      [](SpeechFixture &f) {
                          headPlaying(f);
                          f.say("e3", "cid", "three");
                          // Switching off empties the queue whatever the state of its items. e1 is
                          // playing, e2 is in synthesis and e3 waits, which makes 3 cleared and a
                          // single stop.
                          awaitTask(f.controller->setEnabled(false));
                      },
                      [](SpeechFixture &f) {
                          EXPECT_TRUE(f.snap().items.isEmpty());
                          EXPECT_EQ(f.snap().cleared, 3);
                          EXPECT_EQ(f.playback.stopCount(), 1);
                          EXPECT_FALSE(f.snap().enabled);
                      }}),
    [](const auto &row) { return std::string(row.param.name); });

// --- Filters -------------------------------------------------------------------

TEST_F(TtsControllerTest, IgnoresEventsUncountedWhileOffOrNotAllowed)
{
    // Four events, each stopped for its own reason: e1 arrives while speech is off, e2 has a
    // policy that forbids speech, e3 is a follow, and e4 is a ban while moderation events are not
    // spoken. They stay out of the received count too, which sets them apart from filtered
    // messages.
    awaitTask(controller->setEnabled(false));
    say("e1", "ann", "hello");
    awaitTask(controller->setEnabled(true));
    bus.publish(event("e2", "ann", UnifiedEventType::chatMessage, std::make_shared<ChatMessagePayload>("x"),
                      StreamPlatform::twitch, false));
    bus.publish(event("e3", "ann", UnifiedEventType::follow, std::make_shared<ChatMessagePayload>("x")));
    bus.publish(event("e4", "ann", UnifiedEventType::userBan, std::make_shared<ModerationPayload>("banned")));
    EXPECT_EQ(snap().received, 0);
    EXPECT_TRUE(snap().items.isEmpty());
}

TEST_F(TtsControllerTest, ARepeatedDeliveryCountsNothingUntilTheFirstWasSpoken)
{
    say("e1", "ann", "hello");
    // This delivery carries an id that is still queued and is dropped without being counted. After
    // e1 has been spoken the id is free again, so the third delivery raises received from 1 to 2.
    say("e1", "ann", "hello");
    EXPECT_EQ(snap().received, 1);
    EXPECT_EQ(ids(), QStringList({"e1"}));
    synthesized("ann: hello");
    played();
    say("e1", "ann", "hello");
    EXPECT_EQ(snap().received, 2);
    EXPECT_EQ(ids(), QStringList({"e1"}));
}

TEST_F(TtsControllerTest, EmptyProcessedTextIsCountedAsFiltered)
{
    // The message is one emote and nothing else, so with emotes switched off no text is left to
    // speak.
    controller->setTextSettings(TtsTextSettings().copyWith({.speakPlatformEmotes = false}));
    bus.publish(event("e1", "ann", UnifiedEventType::chatMessage,
                      std::make_shared<ChatMessagePayload>(
                          "Kappa", ChatFragmentList{std::make_shared<ChatEmoteFragment>("1", "Kappa", "https://e")})));
    // Read straight after publish with no settle(), so the counting has to happen while the event
    // is being delivered.
    EXPECT_EQ(snap().received, 1);
    EXPECT_EQ(snap().filtered, 1);
    EXPECT_TRUE(snap().items.isEmpty());
}

TEST_F(TtsControllerTest, SharedChatIsFilteredOnTwitchOnly)
{
    controller->setTextSettings(TtsTextSettings().copyWith({.speakTwitchSharedChatMessages = false}));
    // One payload serves both events, so the platform alone makes the difference: the Twitch event
    // is filtered, the YouTube one is queued.
    const auto shared = std::make_shared<ChatMessagePayload>("hi", ChatFragmentList{},
                                                              ChatMessageSharedSource(QStringLiteral("c1")));
    bus.publish(event("e1", "ann", UnifiedEventType::chatMessage, shared, StreamPlatform::twitch));
    bus.publish(event("e2", "ann", UnifiedEventType::chatMessage, shared, StreamPlatform::youtube));
    EXPECT_EQ(snap().received, 2);
    EXPECT_EQ(snap().filtered, 1);
    EXPECT_EQ(ids(), QStringList({"e2"}));
}

TEST_F(TtsControllerTest, MusicCommandsAreFilteredWhileTheSettingIsOn)
{
    // The fixture's callback matches the whole message text, so the entry has to equal what is
    // said, argument included.
    musicCommands << "!sr song";
    say("e1", "ann", "!sr song");
    EXPECT_EQ(snap().filtered, 1);
    controller->setTextSettings(TtsTextSettings().copyWith({.skipMusicCommands = false}));
    say("e2", "ann", "!sr song");
    EXPECT_EQ(ids(), QStringList({"e2"}));
}

TEST_F(TtsControllerTest, ModerationEventsAreSpokenAsTheirSummaryOnlyWhenAsked)
{
    const auto timeout = std::make_shared<ModerationPayload>("timed out", user("victim"), 600);
    bus.publish(event("e1", "mod", UnifiedEventType::userTimeout, timeout));
    EXPECT_EQ(snap().received, 0);
    // The flag applies to events published from here on. e1 is not picked up afterwards, so
    // received goes from 0 to 1 and not to 2.
    controller->setSpeakModerationEvents(true);
    bus.publish(event("e2", "mod", UnifiedEventType::userTimeout, timeout));
    settle();
    EXPECT_EQ(snap().received, 1);
    ASSERT_TRUE(item("e2"));
    // The dot between the parts is for display. It is missing from the spoken text, which starts
    // with the moderator as the speaker.
    EXPECT_EQ(item("e2")->messageText(), QStringLiteral(u"timed out victim \u00B7 600 seconds"));
    EXPECT_EQ(item("e2")->synthesisText(), "mod: timed out victim 600 seconds");
}

TEST_F(TtsControllerTest, QueueOverflowEvictsTheFirstWaitingItemAndCountsIt)
{
    say("e0", "ann", "zero");
    synthesized("ann: zero"); // e0 plays
    say("e1", "bob", "one");   // prepared ahead
    synthesized("bob: one");
    // Fills the queue exactly: e0 and e1 plus capacity - 2 waiting items, from e2 onwards.
    for (int n = 2; n < TtsQueue::capacity; ++n)
        say(QStringLiteral("e%1").arg(n), "cid", "more");
    ASSERT_EQ(snap().items.size(), TtsQueue::capacity);
    // The id must be new, since a repeat of a queued id is not counted; that holds while the
    // capacity is at most 99. The newcomer is kept and e2, the oldest item still waiting, makes
    // room, so neither the playing e0 nor the ready e1 is lost.
    say("e99", "dan", "late");
    EXPECT_EQ(snap().received, TtsQueue::capacity + 1);
    EXPECT_EQ(snap().dropped, 1);
    EXPECT_FALSE(state("e2"));
    EXPECT_EQ(ids().last(), "e99");
    EXPECT_EQ(state("e0"), TtsQueueItemState::playing);
    EXPECT_EQ(state("e1"), TtsQueueItemState::ready);
    // Only the head and the second item are ever synthesized.
    for (const TtsQueueItem &entry : snap().items.mid(2))
        EXPECT_EQ(entry.state(), TtsQueueItemState::waiting);
    EXPECT_EQ(provider.calls().size(), 2u);
}

// --- Consecutive viewers ------------------------------------------------------

TEST_F(TtsControllerTest, AFollowUpOfTheSameViewerIsSpokenWithoutTheTemplate)
{
    say("e1", "ann", "one");
    say("e2", "ann", "two");
    synthesized("ann: one");
    ASSERT_EQ(item("e2")->synthesisText(), "two");
    synthesized("two");
    // The first call ends e1 and lets the ready e2 start; the second ends e2.
    played();
    played();
    EXPECT_EQ(snap().spoken, 2);
    // The last spoken viewer makes the next head a follow-up too.
    say("e3", "ann", "three");
    EXPECT_EQ(item("e3")->synthesisText(), "three");
}

TEST_F(TtsControllerTest, SkippingTheFirstMakesThePreparedFollowUpSpeakWithTheTemplateAgain)
{
    say("e0", "zed", "before");
    synthesized("zed: before");
    played(); // the last spoken viewer is z
    say("e1", "ann", "one");
    say("e2", "ann", "two");
    synthesized("ann: one");
    synthesized("two"); // e2 ready as a follow-up
    ASSERT_EQ(state("e2"), TtsQueueItemState::ready);
    // Skipping e1 means that ann was not heard to the end, so the last spoken viewer is still zed
    // and e2 is no follow-up any more. Its finished audio "two" has to be given up and made again
    // as "ann: two".
    awaitTask(controller->skipCurrent());
    settle();
    EXPECT_EQ(item("e2")->synthesisText(), "ann: two");
    EXPECT_EQ(state("e2"), TtsQueueItemState::preparing);
}

// --- Viewers, moderation and commands ----------------------------------------

TEST_F(TtsControllerTest, MutingAViewerWhilePlayingStopsAndRemovesAllButFailedItems)
{
    // Sets up three of ann's items in different states, e1 playing, e2 failed and e4 waiting, with
    // bob's e3 between them.
    say("e1", "ann", "one");
    say("e2", "ann", "two");
    say("e3", "bob", "other");
    say("e4", "ann", "three");
    synthesized("ann: one");
    synthesisFails("two", "broken");
    ASSERT_EQ(state("e2"), TtsQueueItemState::failed);
    mutedKeys.insert("twitch:ann");
    controller->refreshUser(user("ann"));
    settle();
    EXPECT_TRUE(playback.plays().at(0)->token.isCancelled());
    EXPECT_EQ(playback.stopCount(), 1);
    EXPECT_EQ(snap().muted, 2); // e1 (playing) and e4; e2 stays failed
    EXPECT_FALSE(state("e4"));
    // The failed item reached the head and was counted; b goes on.
    EXPECT_EQ(snap().failed, 1);
    EXPECT_EQ(state("e3"), TtsQueueItemState::preparing);
}

TEST_F(TtsControllerTest, AViewerMutedWithoutRefreshLeavesTheQueueAtTheNextStage)
{
    say("e1", "ann", "one");
    say("e2", "bob", "two");
    // There is no refreshUser() here, so the queue is not told of the change. The permission is
    // asked again when synthesis ends, and the finished audio is dropped before it reaches the
    // playback.
    mutedKeys.insert("twitch:ann");
    synthesized("ann: one"); // the synthesis ends: muted, not played
    EXPECT_FALSE(state("e1"));
    EXPECT_EQ(snap().muted, 1);
    EXPECT_TRUE(playback.plays().empty());
    EXPECT_EQ(state("e2"), TtsQueueItemState::preparing);
}

TEST_F(TtsControllerTest, ACustomNameChangeResynthesizesThatViewersPreparedItems)
{
    headPlaying(*this);
    synthesized("bob: two");
    // e2 already has audio with the old name, so the refresh must send it back to be synthesized
    // as "Bobby: two".
    customNames.insert("twitch:bob", "Bobby");
    controller->refreshUser(user("bob"));
    settle();
    EXPECT_EQ(item("e2")->synthesisText(), "Bobby: two");
    // The playing item of that viewer is left alone.
    customNames.insert("twitch:ann", "Alice");
    controller->refreshUser(user("ann"));
    EXPECT_EQ(state("e1"), TtsQueueItemState::playing);
}

TEST_F(TtsControllerTest, HidingThePlayingMessageStopsItAndGoesOn)
{
    headPlaying(*this);
    synthesized("bob: two");
    playback.failNextStop("stop failed");
    // The failed stop does not throw here: it goes to lastError, and the queue carries on with e2,
    // whose audio is ready. skipCurrent() treats the same failure differently and passes it to its
    // caller.
    awaitTask(controller->suppressEvent("e1"));
    settle();
    EXPECT_EQ(snap().muted, 1);
    EXPECT_EQ(snap().lastError, "Bad state: stop failed");
    EXPECT_EQ(state("e2"), TtsQueueItemState::playing);
    // A failed item and an unknown id are left alone.
    awaitTask(controller->suppressEvent("nope"));
    EXPECT_EQ(snap().muted, 1);
}

TEST_F(TtsControllerTest, AFailedStopDuringSkipReachesTheCaller)
{
    headPlaying(*this);
    playback.failNextStop("stop failed");
    // The item is removed and counted although stopping it failed, so e2 becomes the head even
    // though the call throws.
    EXPECT_THROW(awaitTask(controller->skipCurrent()), StateError);
    EXPECT_EQ(snap().skipped, 1);
    // The stopping flag was cleared: the next item can still play.
    synthesized("bob: two");
    EXPECT_EQ(state("e2"), TtsQueueItemState::playing);
}

TEST_F(TtsControllerTest, SkippingAnEmptyQueueEmitsNothing)
{
    // make() has already caused snapshots, hence the comparison with a starting size and not with
    // zero.
    const qsizetype before = snapshots.size();
    awaitTask(controller->skipCurrent());
    EXPECT_EQ(snapshots.size(), before);
    EXPECT_EQ(snap().skipped, 0);
}

TEST_F(TtsControllerTest, ClearCountsEveryItemAndForgetsTheLastSpeaker)
{
    say("e1", "ann", "one");
    synthesized("ann: one");
    played();
    say("e2", "bob", "two");
    say("e3", "ann", "three");
    // e2 is in synthesis and e3 waits; ann's e1 was spoken earlier and is not part of the 2.
    // Nothing is playing, so no stop is asked for.
    awaitTask(controller->clear());
    EXPECT_EQ(snap().cleared, 2);
    EXPECT_EQ(playback.stopCount(), 0);
    // Ann was the last to be heard, so without the reset this message would be taken for a
    // follow-up and spoken as "four".
    say("e4", "ann", "four");
    EXPECT_EQ(item("e4")->synthesisText(), "ann: four");
}

TEST_F(TtsControllerTest, SwitchingOnClearsTheLastError)
{
    say("e1", "ann", "one");
    synthesisFails("ann: one", "boom");
    EXPECT_EQ(snap().lastError, "Bad state: boom");
    // The error outlives the failed item and is gone after speech has been switched off and on
    // again.
    awaitTask(controller->setEnabled(false));
    awaitTask(controller->setEnabled(true));
    EXPECT_FALSE(snap().lastError);
}

TEST_F(TtsControllerTest, QueuedItemsKeepTheirOwnTextSettings)
{
    say("e1", "ann", "one");
    say("e2", "bob", "two");
    // Changed while e2 is queued but not yet prepared. An item uses the template it was accepted
    // with, so its later synthesis still reads "bob: two"; e3, which comes after the change,
    // carries the new one.
    controller->setTextSettings(TtsTextSettings().copyWith({.templateText = "{name} says {message}"}));
    say("e3", "cid", "three");
    synthesized("ann: one");
    EXPECT_EQ(item("e2")->synthesisText(), "bob: two");
    EXPECT_EQ(item("e3")->textSettings().templateText(), "{name} says {message}");
}

TEST_F(TtsControllerTest, PreviewGivesTheFourTextsInOrder)
{
    // Runs the text processing alone, without queueing or speaking. The plain text keeps the
    // message as typed, the processed text loses "!!!" and "@", and the first utterance puts the
    // name in front.
    const TtsTextPreview preview = controller->previewText(ChatMessagePayload("Hiii!!! @you"), TtsTextSettings(),
                                                           user("anna"));
    EXPECT_EQ(preview.followUpUtterance, "Hiii you");
    EXPECT_EQ(preview.firstUtterance, "anna: Hiii you");
    EXPECT_EQ(preview.processedText, "Hiii you");
    EXPECT_EQ(preview.plainText, "Hiii!!! @you");
    EXPECT_TRUE(snap().items.isEmpty());
}

TEST_F(TtsControllerTest, DisposalClearsStopsAndReleasesWithoutEmitting)
{
    // One item playing and one in synthesis give the 2 cleared items and the single stop checked
    // below.
    headPlaying(*this);
    bool closed = false;
    QObject::connect(controller.get(), &TtsController::closed, controller.get(), [&closed] { closed = true; });
    const qsizetype before = snapshots.size();
    awaitTask(controller->dispose());
    // Keeps the fixture's destructor from disposing a second time.
    disposed = true;
    settle();
    EXPECT_TRUE(closed);
    // Listeners get closed but no further changed signal, even though the cleared count has moved;
    // the snapshot can still be read.
    EXPECT_EQ(snapshots.size(), before);
    EXPECT_EQ(snap().cleared, 2);
    EXPECT_TRUE(provider.disposed());
    EXPECT_TRUE(playback.disposed());
    EXPECT_EQ(playback.stopCount(), 1);
    say("e9", "ann", "late");
    EXPECT_TRUE(snap().items.isEmpty());
    EXPECT_THROW(controller->start(), StateError);
}

} // namespace
