// The workspace's music panel as the program builds it: fed by the account's
// music request coordinator through the application's adapter.

#include "../../features/stream/stream_workspace_fixture.h"

#include "app/runtime/music_queue_panel_adapter.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/unified_event.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/stream/presentation/stream_music_queue_panel.h"
#include "features/stream/presentation/stream_music_queue_row.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/await_task.h"
#include "support/fake_music_link_service.h"

#include <QDir>
#include <QPainter>

namespace {

// Both API clients take this as their token source. It ignores its argument and finishes at once,
// so no sign-in is needed.
QCoro::Task<QString> programMusicToken(bool) { co_return QStringLiteral("token"); }

// A request travels from a published chat event through the bus to the coordinator, which uses the
// link controller and the fake service. The coordinator's change signal then makes the facade
// notify, and the panel shows the new state through the adapter. Edits made on the panel go back
// to the coordinator by the same adapter.
class MusicPanelInTheProgram : public WorkspaceFixture {
protected:
    MusicPanelInTheProgram()
    {
        // The adapter is put in place in the constructor, so it is already there when a test calls
        // build().
        core.music = &adapter;
        // As the application controller does: a music change is a change of the facade.
        QObject::connect(&coordinator, &MusicRequestCoordinator::changed, &core, [this] { core.notify(); });
    }

    // The counter gives each message its own id and sequence number: the first is e1 with sequence
    // 1. The viewer's name serves as both user id and display name.
    void say(const QString &viewer, const QString &text)
    {
        ++sequence;
        bus.publish(UnifiedEvent(QStringLiteral("e%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                                 StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt, clock.now(),
                                 clock.now(), sequence, PlatformUser(StreamPlatform::twitch, viewer, viewer),
                                 std::make_shared<ChatMessagePayload>(text), EventPolicyDecision()));
        settleMusic();
    }

    // The coordinator's actions are awaited first and the interface settled second, so that rows
    // are read only after the changes that cause them.
    void settleMusic()
    {
        awaitTask(coordinator.actionsSettled());
        settle();
    }

    QStringList queuedIds() const
    {
        QStringList ids;
        // A request without a provider id adds an empty string, which keeps the list as long as
        // the queue.
        for (const MusicLinkRequest &request : links.queue())
            ids << request.track().providerItemId.value_or(QString());
        return ids;
    }

    QStringList rowTitles() const
    {
        QStringList titles;
        for (StreamMusicQueueRow *row : workspace->musicPanel()->rows())
            titles << row->titleText();
        return titles;
    }

    // Members are built in this order and destroyed in reverse. The directory, the service and the
    // bus therefore have to stand before the controllers that use them, and the coordinator before
    // its adapter.
    QTemporaryDir data;
    FakeMusicLinkService service{&clock};
    UnifiedEventBus bus;
    SpotifyPrototypeApi spotifyApi{programMusicToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FakeSpotifyDesktopControl spotifyDesktop;
    MusicLinkApi linkApi{programMusicToken, service.baseUrl(), clock};
    SpotifySongRequestController spotify{spotifyApi, spotifyDesktop, {}, SpotifyRequestStore(data.path()), clock};
    MusicLinkRequestController links{linkApi, {}, MusicLinkRequestStore(data.path()), clock};
    // The first argument answers true for every user, so ann, bob and cat all pass it.
    MusicRequestCoordinator coordinator{[](const PlatformUser &) { return true; }, bus, MusicRequestSettings(), links,
                                        MusicRequestSettingsStore(data.path()), spotify, clock};
    MusicQueuePanelAdapter adapter{coordinator, links};
    qint64 sequence = 0;
};

} // namespace

TEST_F(MusicPanelInTheProgram, ShowsChatRequestsAndSendsTheStreamersEditsToTheCoordinator)
{
    window.resize(1880, 900);
    build();
    resize(1880, 900);
    ASSERT_NE(workspace->musicPanel(), nullptr);
    EXPECT_TRUE(workspace->musicPanel()->isShowingEmptyState());

    say(QStringLiteral("ann"), QStringLiteral("!play https://youtu.be/a1"));
    say(QStringLiteral("bob"), QStringLiteral("!play https://youtu.be/b1"));
    say(QStringLiteral("cat"), QStringLiteral("!play https://youtu.be/c1"));
    // The first request starts playing at once, so it leaves the queue and only b1 and c1 wait
    // behind it.
    EXPECT_EQ(links.nowPlaying()->track().providerItemId, QStringLiteral("a1"));
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Song a1"), QStringLiteral("Song b1"), QStringLiteral("Song c1")}));

    // Dragging the first queued row below the second reorders the coordinator's queue.
    workspace->musicPanel()->dropQueueRow(0, 2);
    settleMusic();
    // The target 2 is a gap counted before the row is lifted out. In [b1, c1] gap 2 lies after c1,
    // so moving row 0 there gives [c1, b1].
    EXPECT_EQ(queuedIds(), (QStringList{QStringLiteral("c1"), QStringLiteral("b1")}));
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Song a1"), QStringLiteral("Song c1"), QStringLiteral("Song b1")}));

    for (const bool dark : {false, true}) {
        const QColor accent(0xA7, 0x8B, 0xFA);
        scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        settle();
        StreamMusicQueuePanel *panel = workspace->musicPanel();
        // The image has twice the panel's width and height, and the pixel ratio of 2 maps the
        // drawing back to logical size. A panel 300 wide fills 600 pixels.
        QImage image(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        panel->render(&painter);
        // The painter has to be finished before the image is saved.
        painter.end();
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/music");
        QDir().mkpath(directory);
        const QString file =
            QStringLiteral("%1/music_panel_live_%2.png").arg(directory, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_TRUE(image.save(file)) << file.toStdString();
    }

    // The queued row's remove button revokes the request.
    StreamMusicQueueRow *queued = nullptr;
    for (StreamMusicQueueRow *row : workspace->musicPanel()->rows()) {
        // Rows outside the queue have an empty index, which never equals 0. After the drag this
        // finds c1.
        if (row->queueIndex() == 0)
            queued = row;
    }
    ASSERT_NE(queued, nullptr);
    ASSERT_NE(queued->hoverActionButton(), nullptr);
    // The signal is emitted directly, so neither a hover nor a mouse click has to be simulated.
    Q_EMIT queued->hoverActionButton()->pressed();
    settleMusic();
    EXPECT_EQ(queuedIds(), QStringList{QStringLiteral("b1")});
    // requests() is in the order of asking, so index 2 is still c1 although it had moved to the
    // front of the queue.
    EXPECT_EQ(links.requests()[2].status(), SpotifySongRequestStatus::revoked);
    EXPECT_EQ(links.requests()[2].actionBy(), QStringLiteral("Streamer"));
    // Now playing, the queue, then the removed request under the recent ones.
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Song a1"), QStringLiteral("Song b1"), QStringLiteral("Song c1")}));
    EXPECT_EQ(workspace->musicPanel()->rows().last()->queueIndex(), std::nullopt);

    // The skip control ends what plays and the next request starts.
    Q_EMIT workspace->musicPanel()->skipButton()->pressed();
    settleMusic();
    EXPECT_EQ(links.nowPlaying()->track().providerItemId, QStringLiteral("b1"));
    // The coordinator is disposed while the bus and the controllers it refers to still exist.
    coordinator.dispose();
}
