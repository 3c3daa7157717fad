#pragma once

#include "app/runtime/platform_screen_facade.h"
#include "core/common/async_write_queue.h"
#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "features/tiktok/domain/tiktok_automation.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class PlatformConnectionManager;
class TikTokAutomationSettingsStore;

// The platform side of the application controller: the connection list
// every screen reads, the connect operations of the connections screen, the
// TikTok automation switch, the first link-state refresh of the four
// platforms after start (with the reconnect of a restored workspace), and
// the rule that connects TikTok by itself when YouTube or Twitch goes live.
//
// It listens to the connection manager and to the four runtime controllers
// and emits changed() after each change of either, of the switch, and of the
// auto-connect flag; the application controller relays that to its own
// listeners. After shutdown() nothing is notified, started or logged.
class PlatformConnectionsCoordinator final : public QObject, public PlatformScreenFacade {
    Q_OBJECT

public:
    struct Runtimes {
        TwitchRuntimeController &twitch;
        YouTubeRuntimeController &youtube;
        TikTokRuntimeController &tiktok;
        KickRuntimeController &kick;
    };

    struct Hooks {
        // The application's one status line.
        std::function<void(const QString &message)> setStatusMessage;
        // The demo connections while demo data is loaded, else none.
        std::function<std::optional<QList<PlatformConnection>>()> demoConnections;
        // Diagnostics lines (debug console by default).
        std::function<void(const QString &line)> log;
    };

    // What the first link refresh after start needs beyond the connectors.
    struct LinkInitialization {
        // The platforms of the workspace restored at start, or none.
        std::optional<QSet<StreamPlatform>> restoredPlatforms;
        // Completes once speech output can play; a restored platform is
        // reconnected only after it.
        std::function<QCoro::Task<void>()> waitForAudioOutput;
        // After TikTok's link state is known (the TikTok panels' first default).
        std::function<void()> afterTikTokInitialized;
    };

    // Identical diagnostics lines within this window are written once.
    static constexpr Clock::Duration logThrottleWindow = std::chrono::seconds(2);

    PlatformConnectionsCoordinator(PlatformConnectionManager &manager, Runtimes runtimes,
                                   TikTokAutomationSettings automationSettings,
                                   const TikTokAutomationSettingsStore &automationStore, Clock &clock, Hooks hooks,
                                   QObject *parent = nullptr);
    ~PlatformConnectionsCoordinator() override;

    TwitchRuntimeController &twitchRuntime() const override { return _runtimes.twitch; }
    YouTubeRuntimeController &youtubeRuntime() const override { return _runtimes.youtube; }
    TikTokRuntimeController &tiktokRuntime() const override { return _runtimes.tiktok; }
    KickRuntimeController &kickRuntime() const override { return _runtimes.kick; }

    // The demo connections while demo data is loaded, else the latest list
    // of the connection manager (youtube, twitch, tiktok, kick).
    QList<PlatformConnection> connections() const;
    // The connection manager's latest list, demo data or not.
    const QList<PlatformConnection> &latestConnections() const { return _latestConnections; }
    std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const override;

    // Neither fails: a failure becomes the status message.
    QCoro::Task<void> connectAll();
    QCoro::Task<void> connectPlatform(StreamPlatform platform);
    QCoro::Task<void> disconnectTikTokLive() override;

    TikTokAutomationSettings tiktokAutomationSettings() const override { return _automationSettings; }
    // Notifies at once; the file is written in order with earlier writes.
    void setTikTokAutoConnectWhenAnotherPlatformGoesLive(bool enabled) override;
    bool tiktokAutoConnectRunning() const { return _autoConnectRunning; }

    QMetaObject::Connection observeChanges(QObject *context, std::function<void()> listener) override;

    // Refreshes the four link states at once and reconnects the platforms of
    // a restored workspace; returns the platforms whose reconnect failed, in
    // the order they failed (also reported as the status message).
    QCoro::Task<QList<StreamPlatform>> initializePlatformLinks(LinkInitialization initialization);
    // The first link-state refresh of one platform (TikTok's runtime
    // controller, the other connectors directly). Fails with the refresh's
    // failure.
    QCoro::Task<void> initializePlatformLink(StreamPlatform platform);

    // Stops notifying, auto-connecting and logging. Await
    // flushAutomationWrites() before the settings directory goes away.
    void shutdown();
    bool isShutDown() const { return _shutDown; }
    QCoro::Task<void> automationWritesIdle();
    // Writes the automation file once more if its last write failed, then
    // waits as automationWritesIdle() does.
    QCoro::Task<void> flushAutomationWrites();

    // The first of YouTube, Twitch and Kick that went live between the two
    // lists: connected with a non-blank live session id now, and before
    // missing or neither connected nor reconnecting. TikTok is never one.
    static std::optional<StreamPlatform> externalPlatformLiveEdge(const QList<PlatformConnection> &previous,
                                                                  const QList<PlatformConnection> &next);
    static std::optional<PlatformConnection> connectionFrom(const QList<PlatformConnection> &list,
                                                            StreamPlatform platform);
    // "Previous workspace restored. Automatic reconnect failed for: Twitch, Kick. You can retry manually."
    static QString reconnectFailureMessage(const QList<StreamPlatform> &failed);

Q_SIGNALS:
    void changed();
    // Each new list of the connection manager, after connections() returns it.
    void connectionsChanged(const QList<PlatformConnection> &connections);

private:
    void handleConnections(const QList<PlatformConnection> &next);
    void maybeAutoConnectTikTok(const QList<PlatformConnection> &previous, const QList<PlatformConnection> &next);
    QCoro::Task<void> runTikTokAutoConnect(StreamPlatform source);
    QCoro::Task<void> runAction(QCoro::Task<void> action);
    QCoro::Task<void> initializeOnePlatform(StreamPlatform platform, LinkInitialization initialization,
                                            std::shared_ptr<QList<StreamPlatform>> failed);
    bool tiktokLinkedAndAuthorized() const;
    void reportStatus(const QString &message);
    void notify();
    void log(const QString &line);

    PlatformConnectionManager &_manager;
    Runtimes _runtimes;
    TikTokAutomationSettings _automationSettings;
    const TikTokAutomationSettingsStore &_automationStore;
    Clock &_clock;
    Hooks _hooks;
    QList<PlatformConnection> _latestConnections;
    bool _autoConnectRunning = false;
    bool _shutDown = false;
    QString _lastLogLine;
    std::optional<UtcTime> _lastLogAt;
    AsyncWriteQueue _automationWrites;
    LifetimeGuard _lifetime;
};
