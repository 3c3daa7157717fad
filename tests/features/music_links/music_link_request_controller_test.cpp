/*
 * Drives MusicLinkRequestController through a request's life: queued from a chat event, started,
 * then finished, skipped or revoked. Tracks are handed over already resolved, time comes from a
 * virtual clock, and state goes to a store in a temporary folder. The tests check return values,
 * the number of changed signals and, after waiting for idle(), what the store reads back. The
 * fixture builds the API, the store and then the controller that uses them.
 */
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/music_link_api.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/unified_event.h"

#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QCoro::Task<QString> controllerTestToken(bool) { co_return QStringLiteral("t"); }

// The id serves as both the address's last part and the provider's item id, so different ids give
// distinct tracks.
MusicLinkTrack controllerTestTrack(const QString &id, MusicLinkProvider provider = MusicLinkProvider::youtube)
{
    MusicLinkTrack track;
    track.provider = provider;
    track.canonicalUrl = QStringLiteral("https://youtu.be/") + id;
    track.providerItemId = id;
    return track;
}

// Builds a Kick chat message from the viewer. The controller derives the requester from it: viewer
// "ann" becomes the user key "kick:ann".
UnifiedEvent controllerTestChat(const QString &viewer, const QString &name)
{
    return UnifiedEvent(QStringLiteral("e-") + viewer, 1, UnifiedEventType::chatMessage, StreamPlatform::kick,
                        std::nullopt, std::nullopt, std::nullopt, UtcTime::fromMicros(1), UtcTime::fromMicros(1), 1,
                        PlatformUser(StreamPlatform::kick, viewer, name, QStringLiteral("https://a.test/x.png")),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("!play")), EventPolicyDecision());
}

class LinkControllerTest : public testing::Test {
protected:
    // Passes a blank display name, which is why requesters appear as "Viewer". The result is
    // dereferenced unchecked, so use this only where the request is sure to be accepted.
    MusicLinkRequest queue(const QString &viewer, const QString &id)
    {
        return *awaitTask(links.enqueueResolved(controllerTestChat(viewer, QStringLiteral("  ")), controllerTestTrack(id)));
    }

    QTemporaryDir folder;
    VirtualClock clock;
    MusicLinkApi api{controllerTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    MusicLinkRequestStore store{folder.path()};
    // Declared last because it is built from the API, store and clock above, and so it is also
    // destroyed before them.
    MusicLinkRequestController links{api, {}, store, clock};
};

} // namespace

TEST_F(LinkControllerTest, RequestsMoveThroughTheirStatusesAndAreStored)
{
    QSignalSpy changes(&links, &MusicLinkRequestController::changed);
    const MusicLinkRequest a = queue(QStringLiteral("ann"), QStringLiteral("a"));
    const MusicLinkRequest b = queue(QStringLiteral("bob"), QStringLiteral("b"));
    // Same microsecond, different ids; the requester comes from the chat event.
    EXPECT_NE(a.id(), b.id());
    // The id contains the clock's microseconds. The clock has not moved between the two requests,
    // so the part after that prefix is what keeps them apart.
    EXPECT_TRUE(a.id().startsWith(QStringLiteral("link-%1-").arg(clock.now().micros())));
    EXPECT_EQ(a.requester().userKey, QStringLiteral("kick:ann"));
    EXPECT_EQ(a.requester().displayName, QStringLiteral("Viewer"));
    EXPECT_EQ(a.requester().platform, StreamPlatform::kick);
    EXPECT_EQ(changes.count(), 2);

    awaitTask(links.start(a.id()));
    awaitTask(links.start(b.id())); // one plays at a time
    EXPECT_EQ(links.nowPlaying()->id(), a.id());
    EXPECT_EQ(links.queue().size(), 1);
    // Finishing names a request, and b is still queued, not playing, so the call returns false and
    // a plays on.
    EXPECT_FALSE(awaitTask(links.finishCurrentFor(b.id(), SpotifySongRequestStatus::played, std::nullopt, std::nullopt)));
    // Moves time on before the finish, so the end time checked below cannot be confused with the
    // time the request was queued or started.
    clock.advance(std::chrono::seconds(3));
    EXPECT_TRUE(awaitTask(
        links.finishCurrentFor(a.id(), SpotifySongRequestStatus::played, std::nullopt, std::nullopt)));
    EXPECT_EQ(links.requests()[0].endedAt(), clock.now());
    EXPECT_TRUE(awaitTask(links.skipQueued(b.id(), QStringLiteral("Mod"))));
    // The first skip already ended b, and only a queued request can be skipped, so repeating it
    // returns false.
    EXPECT_FALSE(awaitTask(links.skipQueued(b.id(), QStringLiteral("Mod"))));

    // A switched-off provider is not queued.
    awaitTask(links.updateSettings(links.settings().copyWith({.allowYandex = false})));
    EXPECT_FALSE(awaitTask(links.enqueueResolved(controllerTestChat(QStringLiteral("c"), QStringLiteral("C")),
                                                 controllerTestTrack(QStringLiteral("y"), MusicLinkProvider::yandex)))
                     .has_value());

    // Waits for the controller's outstanding work before the store is read; otherwise the file
    // could still lack the last changes.
    awaitTask(links.idle());
    const MusicLinkStoredState stored = awaitTask(store.read());
    // Only the two ended requests are there; the refused Yandex track left no entry. The assertion
    // also guards the indexing below.
    ASSERT_EQ(stored.history.size(), 2);
    EXPECT_EQ(stored.history[0].status(), SpotifySongRequestStatus::played);
    EXPECT_EQ(stored.history[1].status(), SpotifySongRequestStatus::skipped);
    EXPECT_EQ(stored.history[1].actionBy(), QStringLiteral("Mod"));
    EXPECT_FALSE(stored.settings.allowYandex());
}

TEST_F(LinkControllerTest, OrderKeysRevokeAndTheViewersLatestRequest)
{
    const MusicLinkRequest first = queue(QStringLiteral("ann"), QStringLiteral("1"));
    const MusicLinkRequest second = queue(QStringLiteral("ann"), QStringLiteral("2"));
    // Bob's request is the newest of all, so getting Ann's second one below shows that the search
    // is limited to one viewer.
    const MusicLinkRequest other = queue(QStringLiteral("bob"), QStringLiteral("3"));
    // The later request is the latest whatever the order keys say.
    awaitTask(links.setQueueOrderKeys({{second.id(), 1}, {other.id(), 2}}));
    EXPECT_EQ(links.queue().first().id(), second.id());
    EXPECT_EQ(links.latestQueuedFor(QStringLiteral("kick:ann"))->id(), second.id());

    // Created after the setup, so it counts only the signals from here on: none for the repeated
    // key and one for the first revoke.
    QSignalSpy changes(&links, &MusicLinkRequestController::changed);
    awaitTask(links.setQueueOrderKeys({{second.id(), 1}})); // unchanged: nothing published
    EXPECT_EQ(changes.count(), 0);
    awaitTask(links.revoke(second.id(), QStringLiteral("Ann")));
    // With the second request revoked, the viewer's latest falls back to the earlier one that is
    // still queued.
    EXPECT_EQ(links.latestQueuedFor(QStringLiteral("kick:ann"))->id(), first.id());
    awaitTask(links.revoke(second.id(), QStringLiteral("Ann"))); // no longer queued: nothing
    EXPECT_EQ(changes.count(), 1);
    // An ended request keeps its key.
    awaitTask(links.setQueueOrderKeys({{second.id(), 99}}));
    // requests() keeps arrival order, so index 1 is the revoked request; its key is still 1, not
    // 99.
    EXPECT_EQ(links.requests()[1].queueOrderKey(), 1);
}
