/*
 * Tests the playground controller as a whole: fake platforms send events through it into an SQLite
 * file, and the tests read back its live view, sessions, status messages and stored data. start()
 * creates a controller on the fixture's one database path, so a second start after stop() acts as
 * a restart of the app, and two running at once share the file. Dialling follows the virtual
 * clock, but other work finishes on its own time. The tests therefore advance the clock first and
 * then wait for a condition.
 */
#include "features/debug/application/stream_playground_controller.h"

#include "core/common/lumora_exception.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/storage/database/lumora_database.h"
#include "features/debug/data/fake_platform_connector.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"
#include "ui/localization/lumora_localization.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Playgrounds over one temporary database file on a virtual clock, speaking English.
class StreamPlaygroundTest : public ::testing::Test {
protected:
    // The tests compare English status texts, so the translations must be loaded before a
    // playground is created.
    StreamPlaygroundTest() { localization.initialize(); }
    ~StreamPlaygroundTest() override
    {
        // Each playground still owned is shut down and awaited before it is destroyed. Slots
        // emptied by stop() are null and skipped.
        for (auto &playground : playgrounds) {
            if (playground)
                awaitTask(playground->shutdown());
        }
        playgrounds.clear();
        // The condition is never true, so this waits out its whole limit and gives late work a
        // chance to end while the fixture's members still exist.
        waitUntil([] { return false; }, 20);
    }

    QString databasePath() const { return directory.filePath(QStringLiteral("lumora.sqlite")); }

    // Each call builds a new environment on the same file. The opener counts its calls, so a test
    // can prove that the database was not opened at all, and the account's platforms are read when
    // asked for, not when the environment is made.
    StreamPlaygroundEnvironment environment(VirtualClock *on = nullptr)
    {
        StreamPlaygroundEnvironment env;
        env.clock = on ? on : &clock;
        const QString path = databasePath();
        env.openDatabase = [this, path] {
            ++databaseOpens;
            return LumoraDatabase::openAt(path);
        };
        env.accountActivePlatforms = [this] { return accountActive; };
        env.translator = &localization;
        return env;
    }

    // The returned reference stays valid when more playgrounds are started: the vector may move
    // its pointers, but not the controllers they own.
    StreamPlaygroundController &start(VirtualClock *on = nullptr)
    {
        playgrounds.push_back(awaitTask(StreamPlaygroundController::create(environment(on))));
        return *playgrounds.back();
    }

    // Empties the slot instead of erasing it, which leaves the others in place. The caller's
    // reference is dead afterwards.
    void stop(StreamPlaygroundController &playground)
    {
        awaitTask(playground.shutdown());
        for (auto &owned : playgrounds) {
            if (owned.get() == &playground)
                owned.reset();
        }
    }

    // Pass the same clock the playground was started with, or its dial will not run out. It
    // toggles, so use it on a platform that is not connected. A failed ASSERT leaves this helper
    // but not the test that called it.
    void connect(StreamPlaygroundController &playground, StreamPlatform platform, VirtualClock *on = nullptr)
    {
        playground.togglePlatform(platform);
        (on ? on : &clock)->advance(220ms);
        ASSERT_TRUE(waitUntil([&] { return connectionOf(playground, platform).isConnected(); }));
    }

    // A platform that is not in the list yields a newly made connection, so callers need no check
    // for a missing one.
    static PlatformConnection connectionOf(const StreamPlaygroundController &playground, StreamPlatform platform)
    {
        for (const PlatformConnection &connection : playground.connections()) {
            if (connection.platform() == platform)
                return connection;
        }
        return PlatformConnection(platform);
    }

    static QString chatText(const UnifiedEvent &event)
    {
        const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
        return chat ? chat->plainText() : QString();
    }

    // Writes each event as platform:type:text in list order. Events without chat text end in a
    // colon, as in "youtube:follow:".
    static QStringList texts(const QList<UnifiedEvent> &events)
    {
        QStringList seen;
        for (const UnifiedEvent &event : events)
            seen.append(toName(event.platform()) + QLatin1Char(':') + toName(event.type()) + QLatin1Char(':')
                        + chatText(event));
        return seen;
    }

    // Declared before the playgrounds, so the folder with the database is removed after they are
    // gone.
    QTemporaryDir directory;
    QTemporaryDir localeFolder;
    // Uses the path of localeFolder and therefore has to be declared after it.
    LumoraLocalization localization{localeFolder.filePath(QStringLiteral("locale")), QStringLiteral("en")};
    VirtualClock clock;
    QList<StreamPlatform> accountActive;
    int databaseOpens = 0;
    std::vector<std::unique_ptr<StreamPlaygroundController>> playgrounds;
};

TEST_F(StreamPlaygroundTest, StartsOnAnEmptyDatabaseWithFourReadyPlatforms)
{
    StreamPlaygroundController &playground = start();
    EXPECT_EQ(playground.statusMessage(),
              QStringLiteral("SQLite ready. Loaded 0 recent event(s), 0 session(s), and 0 user override(s)."));
    QList<StreamPlatform> platforms;
    for (const PlatformConnection &connection : playground.connections())
        platforms.append(connection.platform());
    EXPECT_EQ(platforms, (QList{StreamPlatform::youtube, StreamPlatform::twitch, StreamPlatform::tiktok,
                                StreamPlatform::kick}));
    // The word is there from the start. The message of emitBlockedChat() contains it, which the
    // policy test below relies on.
    EXPECT_EQ(playground.blacklist(), QSet<QString>{QStringLiteral("spoiler")});
    EXPECT_EQ(playground.databasePath(), databasePath());
    EXPECT_FALSE(playground.activeSession().has_value());
}

TEST_F(StreamPlaygroundTest, RefusesToStartWhileAPlatformOfTheAccountIsActive)
{
    // Has to be set before create(), which refuses at startup. The error lists the active
    // platforms in this order.
    accountActive = {StreamPlatform::youtube, StreamPlatform::kick};
    try {
        awaitTask(StreamPlaygroundController::create(environment()));
        FAIL() << "the playground must not start beside a live account";
    } catch (const StreamPlaygroundRefusal &refusal) {
        EXPECT_EQ(refusal.platforms(), (QList{StreamPlatform::youtube, StreamPlatform::kick}));
        EXPECT_TRUE(refusal.message().contains(QStringLiteral("Disconnect YouTube, Kick of the signed-in account")))
            << refusal.message().toStdString();
    }
    // The refusal must come before the opener is called even once.
    EXPECT_EQ(databaseOpens, 0) << "no session of the file may be touched";
}

TEST_F(StreamPlaygroundTest, EventsTravelTheRealRoadIntoTheDatabase)
{
    StreamPlaygroundController &playground = start();
    connect(playground, StreamPlatform::youtube);
    connect(playground, StreamPlatform::kick);
    // YouTube's 24 viewers and Kick's 125 are added up.
    EXPECT_EQ(playground.totalViewers(), 149);
    ASSERT_TRUE(playground.activeSession().has_value());

    playground.emitChat(StreamPlatform::youtube, QStringLiteral("hello"));
    playground.emitBlockedChat(StreamPlatform::kick);
    // Events reach the live view some time after the emit call, so the test waits for both before
    // it reads them.
    ASSERT_TRUE(waitUntil([&] { return playground.events().size() == 2; }));
    const QList<UnifiedEvent> events = playground.events();
    EXPECT_EQ(events[0].sessionId(), playground.activeSession()->sessionId());
    EXPECT_LT(events[0].sequence(), events[1].sequence());
    EXPECT_FALSE(events[0].policy().blacklistedWord);
    // A blocked word does not drop the event. It stays in the list with its flags set against the
    // chat widget, speech and summary.
    EXPECT_TRUE(events[1].policy().blacklistedWord);
    EXPECT_FALSE(events[1].policy().visibleInChatWidget);
    EXPECT_FALSE(events[1].policy().ttsAllowed);
    EXPECT_FALSE(events[1].policy().summaryAllowed);
    EXPECT_FALSE(playground.statusMessage().has_value());

    // A refusal of a fake platform becomes the status message; nothing is stored.
    playground.emitChat(StreamPlatform::twitch, QStringLiteral("nobody hears this"));
    EXPECT_EQ(playground.statusMessage(), QStringLiteral("Twitch is not connected."));

    // Empties the live view but not the database. That both messages return on reload shows they
    // were stored, and that the refused Twitch one is missing shows it was not.
    playground.clearLiveView();
    EXPECT_TRUE(playground.events().isEmpty());
    awaitTask(playground.reloadRecentFromDatabase());
    EXPECT_EQ(texts(playground.events()),
              (QStringList{"youtube:chatMessage:hello",
                           "kick:chatMessage:This message contains a spoiler and must stay private."}));
    EXPECT_EQ(playground.statusMessage(), QStringLiteral("Reloaded 2 recent event(s) from SQLite."));
}

TEST_F(StreamPlaygroundTest, BurstGoesToConnectedPlatformsInOrder)
{
    StreamPlaygroundController &playground = start();
    // With nothing connected, the burst sends nothing and explains why in the status message.
    playground.emitBurst();
    EXPECT_EQ(playground.statusMessage(), QStringLiteral("Connect at least one fake platform first."));
    EXPECT_TRUE(playground.events().isEmpty());

    for (StreamPlatform platform : enumValues<StreamPlatform>())
        connect(playground, platform);
    playground.emitBurst();
    // Four platforms with two events each make eight. The three chat texts are handed out in turn,
    // so Kick, the fourth, gets the first one again; the second event alternates between follow
    // and subscription.
    ASSERT_TRUE(waitUntil([&] { return playground.events().size() == 8; }));
    EXPECT_EQ(texts(playground.events()),
              (QStringList{"youtube:chatMessage:Hello from the unified event pipeline!", "youtube:follow:",
                           "twitch:chatMessage:The live order is based on Core receive sequence.",
                           "twitch:subscription:",
                           "tiktok:chatMessage:This event will survive an app restart in SQLite.", "tiktok:follow:",
                           "kick:chatMessage:Hello from the unified event pipeline!", "kick:subscription:"}));
    EXPECT_FALSE(playground.statusMessage().has_value());
}

TEST_F(StreamPlaygroundTest, SameLiveIdResumesTheSessionAndARotatedOneStartsANewOne)
{
    StreamPlaygroundController &playground = start();
    connect(playground, StreamPlatform::youtube);
    const QString first = playground.activeSession()->sessionId();

    playground.simulateReconnectSameLive(StreamPlatform::youtube);
    // Wait for the session to go first. Otherwise the later check for an active session could be
    // met by the one from before the reconnect.
    ASSERT_TRUE(waitUntil([&] { return !playground.activeSession().has_value(); }));
    // The pause before the reconnect takes 120 ms and the dial another 220 ms. Two steps let the
    // dial begin before its own time is counted.
    clock.advance(120ms);
    clock.advance(220ms);
    ASSERT_TRUE(waitUntil([&] { return playground.activeSession().has_value(); }));
    EXPECT_EQ(playground.activeSession()->sessionId(), first);
    const QString firstLiveId = connectionOf(playground, StreamPlatform::youtube).liveSessionId().value_or(QString());
    // Only the two ends of the id are checked, because the part between them belongs to the run
    // and differs from one to the next.
    EXPECT_TRUE(firstLiveId.startsWith(QStringLiteral("youtube-debug-live-"))) << firstLiveId.toStdString();
    EXPECT_TRUE(firstLiveId.endsWith(QStringLiteral("-1"))) << firstLiveId.toStdString();
    // The message may come later than the session, so it gets a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return playground.statusMessage().has_value(); }));
    EXPECT_EQ(playground.statusMessage(), QStringLiteral("Reconnected to the same stable live id. The persisted "
                                                         "Lumora Session should resume."));

    awaitTask(playground.rotateLiveId(StreamPlatform::youtube));
    EXPECT_FALSE(playground.activeSession().has_value());
    EXPECT_EQ(playground.statusMessage(), QStringLiteral("Ended the session and rotated YouTube live id. Connect it "
                                                         "again to simulate a new broadcast."));
    connect(playground, StreamPlatform::youtube);
    // Only the last digit changes, from 1 to 2; the run's part of the id stays the same.
    EXPECT_EQ(connectionOf(playground, StreamPlatform::youtube).liveSessionId(),
              firstLiveId.left(firstLiveId.size() - 1) + QLatin1Char('2'));
    ASSERT_TRUE(playground.activeSession().has_value());
    // A new live id must give a new session, where the reconnect above came back to the first.
    EXPECT_NE(playground.activeSession()->sessionId(), first);
}

TEST_F(StreamPlaygroundTest, ARenameAndTheStoredEventsSurviveARestart)
{
    StreamPlaygroundController &playground = start();
    connect(playground, StreamPlatform::youtube);
    playground.renameDemoUser(StreamPlatform::youtube);
    ASSERT_TRUE(waitUntil([&] { return playground.events().size() == 1; }));
    const UnifiedEvent renamed = playground.events().first();
    // The new name comes from a stored override that is looked up by user. The platform's user id
    // keeps the old name, which is what ties later events to the same person.
    EXPECT_EQ(playground.resolveUser(renamed.user()).displayName(), QStringLiteral("RenamedUser"));
    EXPECT_EQ(renamed.user().platformUserId(), QStringLiteral("youtube-user-HappyViewer"));
    EXPECT_EQ(playground.storedOverrideCount(), 1);
    stop(playground);

    StreamPlaygroundController &again = start();
    // The one event, its session and the override all come from the file, as this controller has
    // sent nothing yet.
    EXPECT_EQ(again.statusMessage(),
              QStringLiteral("SQLite ready. Loaded 1 recent event(s), 1 session(s), and 1 user override(s)."));
    ASSERT_EQ(again.events().size(), 1);
    EXPECT_EQ(again.resolveUser(again.events().first().user()).displayName(), QStringLiteral("RenamedUser"));
    EXPECT_TRUE(again.sessions().first().endedAt().has_value()) << "shutdown ends the session";

    // The fixture's destructor shuts this playground down once more, so repeated calls have to be
    // harmless.
    awaitTask(again.shutdown());
    awaitTask(again.shutdown()); // a second one does nothing
}

TEST_F(StreamPlaygroundTest, TwoCoresOnOneFileKeepEveryEvent)
{
    // The second core runs an hour ahead, as two real cores never share
    // the microsecond their event ids carry.
    VirtualClock later(clock.now() + std::chrono::hours(1));
    StreamPlaygroundController &first = start();
    StreamPlaygroundController &second = start(&later);
    connect(first, StreamPlatform::twitch);
    connect(second, StreamPlatform::twitch, &later);
    // Both cores numbered from the same stored maximum; their writes interleave.
    for (int i = 0; i < 20; ++i) {
        // Sends from both cores in turn, so neither has finished its writes before the other
        // begins.
        first.emitChat(StreamPlatform::twitch, QStringLiteral("first %1").arg(i));
        second.emitChat(StreamPlatform::twitch, QStringLiteral("second %1").arg(i));
    }
    // Each live view holds the 20 events of its own core, not those of the other. On a timeout the
    // counts and both status messages are printed.
    ASSERT_TRUE(waitUntil([&] { return first.events().size() == 20 && second.events().size() == 20; }, 20000))
        << first.events().size() << " " << second.events().size() << " "
        << first.statusMessage().value_or(QString()).toStdString() << " / "
        << second.statusMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(first.statusMessage().has_value()) << first.statusMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(second.statusMessage().has_value()) << second.statusMessage().value_or(QString()).toStdString();

    // Reading from the file brings both halves together: 20 and 20 make 40. The set drops
    // duplicates, so 40 entries in it mean that no two events share a sequence number, even across
    // the cores.
    awaitTask(first.reloadRecentFromDatabase());
    const QList<UnifiedEvent> stored = first.events();
    ASSERT_EQ(stored.size(), 40);
    QSet<qint64> sequences;
    for (const UnifiedEvent &event : stored)
        sequences.insert(event.sequence());
    EXPECT_EQ(sequences.size(), 40);
    stop(second);
    stop(first);
}

// The fake connectors of each run count from 1 again: without the run's own
// ids, TikTok's first chat of a second run would repeat the platform event
// id, live session and type of the first run's and be dropped as a repeat.
TEST_F(StreamPlaygroundTest, ASecondRunKeepsEveryPlatformsChat)
{
    // One life of the app: start, connect each platform, send one chat on each, check and stop.
    // Stopping at the end matters, as the next run has to open the file anew.
    const auto run = [&](const QString &text) {
        StreamPlaygroundController &playground = start();
        for (StreamPlatform platform : enumValues<StreamPlatform>()) {
            connect(playground, platform);
            playground.emitChat(platform, text);
        }
        // Looks only at chats with this run's text, since a second run also loads the events of
        // the first.
        const auto seen = [&] {
            QStringList platforms;
            for (const UnifiedEvent &event : playground.events())
                if (chatText(event) == text)
                    platforms.append(toName(event.platform()));
            return platforms;
        };
        // The result is ignored on purpose: if the wait runs out, the comparison below fails and
        // shows which platforms are missing.
        waitUntil([&] { return seen().size() == 4; });
        EXPECT_EQ(seen(), (QStringList{"youtube", "twitch", "tiktok", "kick"})) << text.toStdString();
        stop(playground);
    };
    run(QStringLiteral("first run"));
    run(QStringLiteral("second run"));

    StreamPlaygroundController &third = start();
    // Two runs of four chats make eight. The filter leaves out events of other types.
    EXPECT_EQ(texts(third.events()).filter(QStringLiteral(":chatMessage:")).size(), 8) << "all eight are stored";
}

} // namespace
