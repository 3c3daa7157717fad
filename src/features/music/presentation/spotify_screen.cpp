/*
 * Joins two controllers and the screen's own flags to three cards. A press on a card starts a
 * coroutine, which changes a flag or calls a controller, and rebuild() then pushes the combined
 * state back into the cards; the controllers' changed signals lead to the same rebuild(). Most
 * account and test actions pass through run(), which holds the busy flag and catches failures,
 * while linking and the accept switch have their own handling. Code that touches the screen after
 * a wait takes a lifetime token first and checks it afterwards, because the controllers are only
 * referenced and a wait can outlast the screen.
 */
#include "features/music/presentation/spotify_screen.h"

#include "core/auth/domain/system_browser.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/presentation/spotify_account_card.h"
#include "features/music/presentation/spotify_diagnostics_card.h"
#include "features/music/presentation/spotify_settings_card.h"

#include "ui/design_system/controls/lumora_scroll_bar_style.h"

#include <QScrollArea>
#include <QVBoxLayout>

SpotifyScreen::SpotifyScreen(SpotifyScreenContext context, SpotifySongRequestController &spotify,
                             MusicRequestCoordinator &coordinator, std::function<bool()> developerMode, QWidget *parent)
    : QWidget(parent), _context(context), _spotify(spotify), _coordinator(coordinator),
      _developerMode(std::move(developerMode))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useLumoraScrollBars(*scroll, context.theme);
    // The page shows through: no viewport fill of the platform's palette.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The buttons start detached work; the screen's lifetime guards it.
    auto detach = [](QCoro::Task<void> task) { QCoro::Task<void> detached = std::move(task); };
    SpotifyAccountCard::Actions actions;
    actions.connect = [this, detach] { detach(connectAccount()); };
    actions.refresh = [this, detach] { detach(refresh()); };
    actions.openSpotify = [this, detach] { detach(openSpotify()); };
    actions.disconnect = [this, detach] { detach(disconnect()); };
    _account = new SpotifyAccountCard(_context, actions, body);
    _settings = new SpotifySettingsCard(
        _context, [this, detach](bool value) { detach(setAcceptSpotify(value)); },
        [this, detach](bool value) { detach(setAllowExplicit(value)); }, body);
    _diagnostics = new SpotifyDiagnosticsCard(
        _context, QString::fromLatin1(sampleQuery), [this] { toggleDiagnostics(); },
        [this, detach] { detach(playTest()); }, body);
    column->addWidget(_account);
    column->addWidget(_settings);
    column->addWidget(_diagnostics);
    column->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false); // setWidget turned it on

    // The signals report later changes only, so the explicit rebuild() gives the cards their first
    // state. It uses all three card pointers and has to come after they are set.
    connect(&_spotify, &SpotifySongRequestController::changed, this, &SpotifyScreen::rebuild);
    connect(&_coordinator, &MusicRequestCoordinator::changed, this, &SpotifyScreen::rebuild);
    rebuild();
}

// Disposing the guard first tells coroutines still waiting that the screen is gone, before its
// members are destroyed.
SpotifyScreen::~SpotifyScreen() { _lifetime.dispose(); }

void SpotifyScreen::developerModeChanged() { rebuild(); }

void SpotifyScreen::rebuild()
{
    const bool developer = developerMode();
    SpotifyAccountCard::State account;
    account.status = _spotify.status();
    account.busy = _busy;
    account.connecting = _connecting;
    account.linkingEnabled = developer;
    account.errorText = _errorText;
    account.deviceError = _spotify.spotifyDeviceError();
    _account->apply(account);

    _settings->setVisible(developer);
    _diagnostics->setVisible(developer);
    // Outside developer mode the hidden cards are not updated. The diagnostics card thus has no
    // header or toggle button until the first rebuild with the mode on.
    if (!developer)
        return;
    _settings->apply(_coordinator.settings().allowSpotify(), _spotify.settings().allowExplicit());
    SpotifyDiagnosticsCard::State diagnostics;
    diagnostics.linked = _spotify.isLinked();
    diagnostics.busy = _busy;
    diagnostics.expanded = _diagnosticsExpanded;
    diagnostics.lastTestResult = _lastTestResult;
    _diagnostics->apply(diagnostics);
}

// The action is taken by value so that it lives in this coroutine's frame. A lambda coroutine
// reads its captures from the lambda object, which must still exist when the wait ends.
QCoro::Task<void> SpotifyScreen::run(std::function<QCoro::Task<void>()> action)
{
    // Nothing suspends between this test and setting the flag, so a second press finds it set and
    // returns without an error.
    if (_busy)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _busy = true;
    _errorText.reset();
    rebuild();
    // The outcome is kept in locals because the screen may be gone when the action ends; members
    // are written only after the token check below.
    QString failure;
    bool failed = false;
    try {
        co_await action();
    } catch (const LumoraException &error) {
        failed = true;
        failure = error.message();
    } catch (const std::exception &error) {
        failed = true;
        failure = exceptionText(error);
    }
    if (!alive)
        co_return;
    if (failed)
        _errorText = failure;
    _busy = false;
    rebuild();
}

QCoro::Task<void> SpotifyScreen::connectAccount()
{
    // Linking has its own flag instead of _busy, so the long polling does not make run() turn
    // other actions away.
    if (!developerMode() || _connecting)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _connecting = true;
    _errorText.reset();
    rebuild();
    QString failure;
    bool failed = false;
    try {
        const QUrl address = co_await _spotify.beginLink();
        if (!alive)
            co_return;
        // Only a secure address of a real host goes to the browser.
        if (address.scheme() != QStringLiteral("https") || address.host().isEmpty()
            || !_context.browser.open(address))
            throw StateError(_context.tr(QStringLiteral("ui.couldNotOpenSpotifyAuthorizationInThe_4ef9ed")));
        // Each round sleeps before asking, so the first check comes after 2 s. Running out of
        // rounds is not treated as a failure: the loop ends, the connecting state clears and no
        // error text is set. A refresh that throws ends the polling at once and does set one.
        for (int poll = 0; poll < linkPolls; ++poll) {
            co_await _context.clock.sleep(std::chrono::duration_cast<Clock::Duration>(linkPollInterval));
            if (!alive)
                co_return;
            co_await _spotify.refreshStatus();
            if (!alive)
                co_return;
            if (_spotify.isLinked())
                break;
        }
    } catch (const LumoraException &error) {
        failed = true;
        failure = error.message();
    } catch (const std::exception &error) {
        failed = true;
        failure = exceptionText(error);
    }
    if (!alive)
        co_return;
    if (failed)
        _errorText = failure;
    _connecting = false;
    rebuild();
}

QCoro::Task<void> SpotifyScreen::refresh()
{
    return run([this] { return _spotify.refreshStatus(); });
}

QCoro::Task<void> SpotifyScreen::openSpotify()
{
    return run([this]() -> QCoro::Task<void> {
        // The web player is tried only when opening the first address returns false. If both do,
        // the exception reaches run(), which shows its message.
        if (_context.browser.open(QUrl(QStringLiteral("spotify:")))
            || _context.browser.open(QUrl(QString::fromLatin1(webPlayerAddress))))
            co_return;
        throw StateError(_context.tr(QStringLiteral("ui.couldNotOpenSpotify_44da5e")));
    });
}

QCoro::Task<void> SpotifyScreen::disconnect()
{
    return run([this] { return _spotify.unlink(); });
}

QCoro::Task<void> SpotifyScreen::setAcceptSpotify(bool value)
{
    // This bypasses run(), so it works while another action is busy and leaves the error text
    // alone. After a failure the rebuild puts the switch back to the coordinator's value.
    const LifetimeToken alive = _lifetime.token();
    MusicRequestSettings::Changes changes;
    changes.allowSpotify = value;
    try {
        co_await _coordinator.updateSettings(_coordinator.settings().copyWith(changes));
    } catch (const std::exception &) {
        // Not shown: the switch follows the settings in force.
    }
    if (alive)
        rebuild();
}

QCoro::Task<void> SpotifyScreen::setAllowExplicit(bool value)
{
    return run([this, value] {
        SpotifyRequestSettings::Changes changes;
        changes.allowExplicit = value;
        return _spotify.updateSettings(_spotify.settings().copyWith(changes));
    });
}

void SpotifyScreen::toggleDiagnostics()
{
    _diagnosticsExpanded = !_diagnosticsExpanded;
    rebuild();
}

QCoro::Task<void> SpotifyScreen::playTest()
{
    if (!developerMode())
        co_return;
    // The query is copied before the wait, so the search does not depend on the field later. Text
    // of spaces only trims to nothing and stops here.
    const QString query = _diagnostics->query().trimmed();
    if (query.isEmpty())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // A named action: no temporary lives across the wait.
    std::function<QCoro::Task<void>()> play = [this, query, alive]() -> QCoro::Task<void> {
        // The result is stored before run() does its closing rebuild, which then shows it. If
        // testPlay throws, the earlier result stays on the card beside the new error.
        const SpotifyPrototypePlayResult result = co_await _spotify.testPlay(query);
        if (alive)
            _lastTestResult = result;
    };
    co_await run(std::move(play));
}

#include "moc_spotify_screen.cpp"
