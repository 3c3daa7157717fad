#pragma once

#include "features/music_screen/presentation/music_resolved_track_preview.h"
#include "features/music_screen/presentation/music_setting_row.h"
#include "features/yandex_music/presentation/yandex_music_connection_status.h"
#include "features/yandex_music/presentation/yandex_music_info_row.h"
#include "core/common/lifetime_guard.h"
#include "features/music_links/domain/music_link_track.h"
#include "features/music_screen/presentation/music_action_runner.h"
#include "features/music_screen/presentation/music_view_context.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraTextField;
class MusicLinkRequestController;
class MusicRequestCoordinator;
class MusicResolvedTrackPreview;
class MusicToggleSettingRow;
class QVBoxLayout;
class YandexMusicConnectionController;
class YandexMusicConnectionStatus;
class YandexMusicInfoRow;
struct YandexMusicDeviceCode;

// The Yandex Music page: the account's connection with the device-code
// sign-in, what playback the account allows, Yandex Music requests on or
// off, and a test area that resolves a track link by hand and queues it.
// The panel's own actions run one at a time (MusicActionRunner); the
// verification address is opened only when it is https.
class YandexMusicPanel final : public QWidget {
    Q_OBJECT

public:
    YandexMusicPanel(const MusicViewContext &context, MusicRequestCoordinator &coordinator,
                     MusicLinkRequestController &linkRequests, YandexMusicConnectionController &connection,
                     QWidget *parent = nullptr);
    ~YandexMusicPanel() override;

    static QString sampleLink() { return QStringLiteral("https://music.yandex.ru/album/3192570/track/1695233"); }

    // Without the build's OAuth client the sign-in is not offered.
    void setSignInConfigured(bool configured);
    bool isSignInConfigured() const { return _signInConfigured; }

    bool isBusy() const { return _runner.isBusy(); }
    const std::optional<QString> &errorText() const { return _runner.errorText(); }
    const std::optional<MusicLinkTrack> &resolvedTrack() const { return _resolved; }
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    LumoraTextField *linkField() const { return _link; }
    YandexMusicConnectionStatus *status() const { return _status; }
    YandexMusicInfoRow *playbackRow() const { return _playbackRow; }
    YandexMusicInfoRow *authorizationRow() const { return _authorizationRow; }
    MusicResolvedTrackPreview *preview() const { return _preview; }
    MusicToggleSettingRow *allowRow() const { return _allowRow; }

    QCoro::Task<void> connectAccount();
    QCoro::Task<void> refresh();
    QCoro::Task<void> reconnect();
    QCoro::Task<void> disconnectAccount();
    QCoro::Task<void> openVerification();
    QCoro::Task<void> resolve();
    QCoro::Task<void> queueResolved();
    QCoro::Task<void> setAllowed(bool allowed);
    void copyCode();
    void cancelConnection();

private:
    void redraw();
    // Opens the code's verification address; throws with the panel's texts.
    void openAddress(const YandexMusicDeviceCode &code) const;

    MusicViewContext _context;
    MusicRequestCoordinator &_coordinator;
    MusicLinkRequestController &_links;
    YandexMusicConnectionController &_connection;
    MusicActionRunner _runner;
    std::optional<MusicLinkTrack> _resolved;
    bool _expanded = false;
    bool _signInConfigured = true;
    LumoraTextField *_link;
    QVBoxLayout *_column;
    QPointer<YandexMusicConnectionStatus> _status;
    QPointer<YandexMusicInfoRow> _playbackRow;
    QPointer<YandexMusicInfoRow> _authorizationRow;
    QPointer<MusicResolvedTrackPreview> _preview;
    QPointer<MusicToggleSettingRow> _allowRow;
    LifetimeGuard _lifetime;
};
