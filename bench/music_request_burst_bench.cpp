// Figures of song requests under a burst: 500 chat requests in 10 (virtual)
// seconds from 500 viewers through the coordinator, each link resolved by
// the fake product API on 127.0.0.1. Prints the wall time per request and
// the resident memory of the queue; it asserts nothing.

#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/music_link_api.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/unified_event.h"
#include "support/await_task.h"
#include "support/fake_music_link_service.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/virtual_clock.h"

#include "resident_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Serves both APIs as their token source; the flag is ignored and the same token is returned each
// time.
QCoro::Task<QString> benchToken(bool) { co_return QStringLiteral("token"); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    // Drives the coordinator, the controllers and the event times. It moves only through advance,
    // so the ten seconds pass as fast as the work allows.
    VirtualClock clock;
    UnifiedEventBus bus;
    FakeMusicLinkService service(&clock);
    SpotifyPrototypeApi spotifyApi(benchToken, QStringLiteral("http://127.0.0.1:1/api"), clock);
    FakeSpotifyDesktopControl spotifyDesktop;
    // Only the link API is pointed at the fake service, and every request below is a link.
    MusicLinkApi linkApi(benchToken, service.baseUrl(), clock);
    // The stores share one new temporary folder, so no requests or settings from an earlier run
    // are picked up.
    SpotifySongRequestController spotify(spotifyApi, spotifyDesktop, {}, SpotifyRequestStore(folder.path()), clock);
    MusicLinkRequestController links(linkApi, {}, MusicLinkRequestStore(folder.path()), clock);
    // Duplicates must be allowed because the burst repeats 37 links. The viewer limit of 20 is not
    // reached, as each viewer asks once, but the queue limit of 100 is well below the 500 requests
    // sent.
    const MusicRequestSettings settings =
        MusicRequestSettings().copyWith({.queueLimit = 100, .perViewerLimit = 20, .allowDuplicates = true});
    MusicRequestCoordinator coordinator([](const PlatformUser &) { return true; }, bus, settings, links,
                                        MusicRequestSettingsStore(folder.path()), spotify, clock);
    // Finished before the first event is published, so start-up is not part of the burst.
    awaitTask(coordinator.initialize(false));

    constexpr int requests = 500;
    constexpr int seconds = 10;
    // Taken after everything is set up, so growth covers the burst alone.
    const double startMiB = residentMiB();
    QElapsedTimer wall;
    wall.start();
    for (int second = 0; second < seconds; ++second) {
        // 500 / 10 gives 50 requests a second. The division is whole, so requests must be a
        // multiple of seconds or fewer would be sent than the figures divide by.
        for (int i = 0; i < requests / seconds; ++i) {
            // Runs from 0 to 499 across the seconds: second 3, i 7 gives 157. It makes the event
            // id, sequence and viewer unique, while the link is song-9 (157 % 37).
            const int n = second * (requests / seconds) + i;
            const PlatformUser viewer(StreamPlatform::twitch, QStringLiteral("viewer-%1").arg(n),
                                      QStringLiteral("Viewer %1").arg(n));
            bus.publish(UnifiedEvent(QStringLiteral("event-%1").arg(n), 1, UnifiedEventType::chatMessage,
                                     StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt, clock.now(),
                                     clock.now(), n, viewer,
                                     std::make_shared<ChatMessagePayload>(
                                         QStringLiteral("!play https://youtu.be/song-%1").arg(n % 37)),
                                     EventPolicyDecision()));
        }
        // All 50 requests of a second share one virtual timestamp; time moves on only after the
        // group.
        clock.advance(std::chrono::seconds(1));
    }
    // The coordinator settles first, since its actions can still give work to the link controller;
    // waiting for the links in the other order could end too early.
    awaitTask(coordinator.actionsSettled(), 120000);
    awaitTask(links.idle(), 120000);
    // Real elapsed time, including both waits above, averaged over all requests sent, whether or
    // not they were queued.
    const double elapsedMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    std::printf("music burst: %d chat requests in %d virtual seconds\n", requests, seconds);
    std::printf("  wall %.1f ms, %.3f ms per request (resolution over HTTP included)\n", elapsedMs,
                elapsedMs / requests);
    std::printf("  queued %d, pending %d, link requests kept %lld, resolver calls %lld\n", coordinator.queuedCount(),
                coordinator.pendingCount(), static_cast<long long>(links.requests().size()),
                static_cast<long long>(service.requests().size()));
    // Memory is read separately for the total and the growth, so the two can differ slightly.
    std::printf("  resident %.1f MiB at start, %.1f MiB after (growth %.1f MiB)\n", startMiB, residentMiB(),
                residentMiB() - startMiB);
    // Disposed of while the bus, the controllers and the clock it was given still exist.
    coordinator.dispose();
    return 0;
}
