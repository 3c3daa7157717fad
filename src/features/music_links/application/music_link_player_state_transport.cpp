/*
 * Sends pause, resume and volume commands to a web player as page scripts. A single pause run logs
 * what the page answered, and a repeat loop sends the same command again after short waits, as
 * long as it is still the state last applied. Volume goes out once and its failures stay silent.
 */
#include "features/music_links/application/music_link_player_state.h"

#include "core/common/lumora_exception.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_web_view.h"

#include <cmath>

// The transport: the pause and volume scripts run on the bound page. It uses
// only the state's helpers. Repetitions are never cancelled: each re-checks
// after its wait that the binding has not moved on.

QCoro::Task<void> MusicLinkPlayerState::repeatPauseScript(QPointer<MusicLinkWebView> view, bool paused)
{
    // Taken before the first wait, because this object may be gone on resuming. The token is
    // therefore tested ahead of the members in each check below.
    const LifetimeToken alive = _lifetime.token();
    // The waits add up: the second run comes at least 350 + 900 = 1250 ms after the call.
    for (const int delayMs : {350, 900}) {
        co_await _clock.sleep(std::chrono::milliseconds(delayMs));
        // A newer opposite command changes _appliedPaused, so a resume given 200 ms after a pause
        // ends the pause loop before its first run.
        if (!alive.isAlive() || !_attached || !view || _webView != view || _appliedPaused != paused)
            co_return;
        co_await runPauseScript(view, paused);
        if (!alive.isAlive())
            co_return;
    }
}

QCoro::Task<void> MusicLinkPlayerState::runPauseScript(QPointer<MusicLinkWebView> view, bool paused)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    const QString provider = playing ? toName(playing->track().provider) : QString();
    const QString command = paused ? QStringLiteral("pause") : QStringLiteral("resume");
    const QString id = _activeRequestId.value_or(QStringLiteral("-"));
    try {
        const Json result = co_await runPageScript(view, MusicLinkPageScripts::pause(provider, paused));
        // An answer of a page released meanwhile is not the bound page's.
        if (!alive.isAlive() || !view || _webView != view)
            co_return;
        if (provider == QStringLiteral("vk"))
            trace(QStringLiteral("vk transport command=") + command + QStringLiteral(" request=") + id
                  + QStringLiteral(" result=") + QString::fromStdString(result.dump()));
        // An answer without "handled" counts as not handled; the object test comes first because
        // value() looks up a key.
        if (!result.is_object() || result.value("handled", false) != true)
            trace(QStringLiteral("web ") + command + QStringLiteral(" had no provider control request=") + id
                  + QStringLiteral(" provider=") + (provider.isEmpty() ? QStringLiteral("-") : provider));
    } catch (const std::exception &error) {
        if (alive.isAlive() && view && _webView == view)
            trace(QStringLiteral("web ") + command + QStringLiteral(" command failed request=") + id
                  + QStringLiteral(" error=") + exceptionText(error));
    }
}

QCoro::Task<void> MusicLinkPlayerState::runVolumeScript(QPointer<MusicLinkWebView> view, QString provider, double volume)
{
    try {
        // The script gets the fraction and its rounded percentage, so 0.35 is passed along with
        // 35.
        co_await runPageScript(view,
            MusicLinkPageScripts::volume(provider, volume, static_cast<int>(std::lround(volume * 100))));
    } catch (...) {
    }
}
