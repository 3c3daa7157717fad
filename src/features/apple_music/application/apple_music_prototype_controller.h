#pragma once

#include "core/common/lifetime_guard.h"
#include "features/apple_music/application/apple_music_player_view.h"
#include "features/apple_music/data/apple_music_api.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class MusicRequestCoordinator;

// What the Apple Music player works with: the product API's player
// endpoints and the coordinator whose shared volume the page follows.
struct AppleMusicCore {
    AppleMusicApi &api;
    MusicRequestCoordinator &coordinator;
};

// The experimental Apple Music player: asks the product API whether the
// hosted player is enabled and configured, loads it in an embedded web view,
// reads its messages, runs its commands and keeps it at the shared music
// volume. It plays outside the request queue.
//
// Messages count only when the sending document is on the player page's own
// origin. One command runs at a time: a command asked for while another
// runs is ignored. `changed()` is emitted on every change while not
// disposed; after dispose() no late result changes anything.
class AppleMusicPrototypeController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds firstVolumeRetry{700};
    static constexpr std::chrono::milliseconds secondVolumeRetry{1500};
    static inline const QColor pageBackground{17, 20, 28};

    AppleMusicPrototypeController(AppleMusicCore core, Clock &clock, AppleMusicPlayerViewFactory viewFactory,
                                  QObject *parent = nullptr);
    ~AppleMusicPrototypeController() override;

    const std::optional<AppleMusicPrototypeStatus> &status() const { return _status; }
    bool isReady() const { return _ready; }
    // The last status call failed: no player page is coming.
    bool statusFailed() const { return _statusFailed; }
    bool isAuthorized() const { return _authorized; }
    bool isBusy() const { return _busy; }
    bool isDisposed() const { return _disposed; }
    const std::optional<QString> &message() const { return _message; }
    const std::optional<QString> &title() const { return _title; }
    const std::optional<QString> &artist() const { return _artist; }
    const std::optional<QString> &artworkUrl() const { return _artworkUrl; }
    const std::optional<double> &lastVolume() const { return _lastVolume; }
    AppleMusicPlayerView *view() const { return _view.get(); }
    bool isConfigured() const { return _status && _status->configured; }

    // The status check, then the page when enabled and configured.
    QCoro::Task<void> initialize();
    QCoro::Task<void> authorize();
    // Nothing for a query that is blank after trimming.
    QCoro::Task<void> searchPlay(QString query);
    QCoro::Task<void> pause();
    QCoro::Task<void> next();
    // Tears the page down and creates it again (the status is not asked again).
    QCoro::Task<void> reloadPlayer();
    void replaceCore(AppleMusicCore core);
    // Sends the shared volume to the page; without retry only a changed one.
    QCoro::Task<void> applyVolume(bool retry = false);
    void dispose();

    // The page script of a command ("authorize", "pause", "next") and of a search.
    static QString commandScript(const QString &name);
    static QString searchPlayScript(const QString &query);
    static QString volumeScript(double volume);
    // Reads a page message (text or JSON); false when it is not one.
    bool handleMessage(const QString &message, const QUrl &documentAddress);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> command(QString script);
    QCoro::Task<void> createView();
    QCoro::Task<void> teardownView();
    void listenTo(MusicRequestCoordinator &coordinator);
    void notify();

    AppleMusicApi *_api;
    MusicRequestCoordinator *_coordinator;
    Clock &_clock;
    AppleMusicPlayerViewFactory _viewFactory;
    std::unique_ptr<AppleMusicPlayerView> _view;
    QMetaObject::Connection _coordinatorListener;
    QMetaObject::Connection _messageListener;
    QMetaObject::Connection _loadErrorListener;
    std::optional<AppleMusicPrototypeStatus> _status;
    bool _ready = false;
    bool _statusFailed = false;
    bool _authorized = false;
    bool _busy = false;
    bool _disposed = false;
    std::optional<QString> _message;
    std::optional<QString> _title;
    std::optional<QString> _artist;
    std::optional<QString> _artworkUrl;
    std::optional<double> _lastVolume;
    int _viewGeneration = 0;
    LifetimeGuard _lifetime;
};
