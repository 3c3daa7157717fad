// The controller's music request members: the workspace's music panel flag and
// the chat commands that speech leaves unsaid.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/revision_notifier.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"

// --- Music requests -------------------------------------------------------------

void DesktopCoreController::followMusicRequests(MusicRequestCoordinator &musicRequests)
{
    connect(&musicRequests, &MusicRequestCoordinator::changed, this, [this] {
        if (_disposed)
            return;
        bump(*_workspaceSettingsRevision);
        notify();
    });
    // The refused chat link is the streamer's to know: it never shows in the queue.
    connect(&musicRequests, &MusicRequestCoordinator::linkRequestRefused, this, [this](const QString &reason) {
        if (_disposed)
            return;
        handlePlatformActionError(QStringLiteral("A song request link could not be added: ") + reason);
    });
}

bool DesktopCoreController::showMusicWorkspacePanel() const
{
    return _parts->musicRequests->settings().showWorkspacePanel();
}

QCoro::Task<void> DesktopCoreController::setShowMusicWorkspacePanel(bool show)
{
    MusicRequestSettings::Changes changes;
    changes.showWorkspacePanel = show;
    co_await _parts->musicRequests->updateSettings(_parts->musicRequests->settings().copyWith(changes));
}

MusicQueuePanelSource *DesktopCoreController::musicQueuePanelSource() const { return _musicQueuePanel.get(); }

MusicRequestCoordinator *DesktopCoreController::musicCoordinator() const
{
    return _parts ? _parts->musicRequests.get() : nullptr;
}

MusicLinkRequestController *DesktopCoreController::musicLinkRequestController() const
{
    return _parts ? _parts->musicLinkRequests.get() : nullptr;
}

bool DesktopCoreController::isTtsMusicCommand(const QString &text) const
{
    // The coordinator's own command match, so speech and the music requests
    // agree on what a command is.
    if (_parts->musicRequests && _parts->musicRequests->isMusicCommandText(text))
        return true;
    const SpotifyRequestSettings &spotify = _parts->spotifyRequests->settings();
    for (const QString &command : QStringList{spotify.requestCommand(), spotify.revokeCommand(), spotify.skipCommand()}) {
        if (MusicRequestCoordinator::matchesCommand(text, command))
            return true;
    }
    return false;
}
