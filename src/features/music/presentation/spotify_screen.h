#pragma once

#include "core/common/lifetime_guard.h"
#include "features/music/domain/spotify_prototype_play_result.h"
#include "features/music/presentation/spotify_screen_context.h"

#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class MusicRequestCoordinator;
class SpotifyAccountCard;
class SpotifyDiagnosticsCard;
class SpotifySettingsCard;
class SpotifySongRequestController;

// The Spotify section of the music screen: whether the streamer's Spotify
// account is linked through the product service, on which device Spotify
// plays and the last Spotify error; it links, refreshes, opens and unlinks
// the account. In developer mode it also shows the Spotify request rules
// and a test search-and-play, and only then can the account be linked.
//
// Actions started from the cards run one at a time (a second press while one
// runs does nothing); a failure shows once on the account card until the
// next action starts. Results that arrive after the screen is gone are
// dropped. The owner tells it when developer mode changes.
class SpotifyScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds linkPollInterval{2};
    static constexpr int linkPolls = 75;
    static constexpr const char *sampleQuery = "Daft Punk Harder Better Faster Stronger";
    static constexpr const char *webPlayerAddress = "https://open.spotify.com/";

    SpotifyScreen(SpotifyScreenContext context, SpotifySongRequestController &spotify,
                  MusicRequestCoordinator &coordinator, std::function<bool()> developerMode,
                  QWidget *parent = nullptr);
    ~SpotifyScreen() override;

    // --- Actions (the cards' buttons) ---------------------------------------------
    // Developer mode only: opens the authorization address (https only) and
    // waits up to 150 s for the account to show as linked.
    QCoro::Task<void> connectAccount();
    QCoro::Task<void> refresh();
    // The desktop program through "spotify:", else the web player.
    QCoro::Task<void> openSpotify();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> setAcceptSpotify(bool value);
    QCoro::Task<void> setAllowExplicit(bool value);
    void toggleDiagnostics();
    // Developer mode only; a blank query sends nothing.
    QCoro::Task<void> playTest();

    bool busy() const { return _busy; }
    bool connecting() const { return _connecting; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const std::optional<SpotifyPrototypePlayResult> &lastTestResult() const { return _lastTestResult; }
    bool diagnosticsExpanded() const { return _diagnosticsExpanded; }

    SpotifyAccountCard *accountCard() const { return _account; }
    // Shown in developer mode only.
    SpotifySettingsCard *settingsCard() const { return _settings; }
    SpotifyDiagnosticsCard *diagnosticsCard() const { return _diagnostics; }

public Q_SLOTS:
    // Developer mode was switched: the cards follow at once.
    void developerModeChanged();

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    bool developerMode() const { return _developerMode && _developerMode(); }
    void rebuild();

    SpotifyScreenContext _context;
    SpotifySongRequestController &_spotify;
    MusicRequestCoordinator &_coordinator;
    std::function<bool()> _developerMode;
    bool _busy = false;
    bool _connecting = false;
    bool _diagnosticsExpanded = false;
    std::optional<QString> _errorText;
    std::optional<SpotifyPrototypePlayResult> _lastTestResult;
    SpotifyAccountCard *_account;
    SpotifySettingsCard *_settings;
    SpotifyDiagnosticsCard *_diagnostics;
    LifetimeGuard _lifetime;
};
