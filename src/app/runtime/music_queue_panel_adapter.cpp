/*
 * Forwards the panel's calls to the music coordinator. Reads return its answer directly, while
 * actions that yield a task go through runPanelAction, which lets them run on without holding up
 * the caller. The outcome of an action therefore comes back to the panel through the changed
 * signal and a new read, not through a return value.
 */
#include "app/runtime/music_queue_panel_adapter.h"

#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_request_controller.h"

#include <QDebug>

namespace {

// An action of the panel runs on its own; a failure is logged, not shown.
void runPanelAction(QCoro::Task<void> action)
{
    // The task is handed over as a parameter and not captured, because the coroutine keeps its
    // parameters in its own frame, while the captures would be gone with the temporary lambda at
    // the end of this statement. The returned task is dropped; a QCoro coroutine runs on without
    // it.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &error) {
            qWarning().noquote() << QStringLiteral("Music panel action failed:") << exceptionText(error);
        }
    }(std::move(action));
}

} // namespace

MusicQueuePanelAdapter::MusicQueuePanelAdapter(MusicRequestCoordinator &coordinator,
                                               MusicLinkRequestController &links, QObject *parent)
    : MusicQueuePanelSource(parent), _coordinator(coordinator), _links(links)
{
    // Signal to signal, with no state copied here, so a listener has to read the values again.
    connect(&_coordinator, &MusicRequestCoordinator::changed, this, &MusicQueuePanelSource::changed);
}

Json MusicQueuePanelAdapter::widgetState(int limit, int queueVisibleCount) const
{
    // The two switches are fixed to on; the caller chooses just the two limits.
    return _coordinator.widgetState(true, true, limit, queueVisibleCount);
}

int MusicQueuePanelAdapter::queuedCount() const { return _coordinator.queuedCount(); }
double MusicQueuePanelAdapter::playbackVolume() const { return _coordinator.playbackVolume(); }
double MusicQueuePanelAdapter::effectivePlaybackVolume() const { return _coordinator.effectivePlaybackVolume(); }
bool MusicQueuePanelAdapter::playbackPaused() const { return _coordinator.playbackPaused(); }
bool MusicQueuePanelAdapter::canTogglePlayback() const { return _coordinator.canTogglePlayback(); }
bool MusicQueuePanelAdapter::showWorkspacePanel() const { return _coordinator.settings().showWorkspacePanel(); }
bool MusicQueuePanelAdapter::showYouTubePreview() const { return _coordinator.settings().showYouTubePreview(); }

std::optional<QString> MusicQueuePanelAdapter::linkRequestNowPlayingProvider() const
{
    // Asks the link request controller, not the coordinator, and has a value only while a link
    // request is playing.
    if (const std::optional<MusicLinkRequest> playing = _links.nowPlaying())
        return toName(playing->track().provider);
    return std::nullopt;
}

void MusicQueuePanelAdapter::togglePlaybackMute() { runPanelAction(_coordinator.togglePlaybackMute()); }
void MusicQueuePanelAdapter::setPlaybackVolume(double volume) { runPanelAction(_coordinator.setPlaybackVolume(volume)); }

void MusicQueuePanelAdapter::setPlaybackPaused(bool paused, const QString &source)
{
    runPanelAction(_coordinator.setPlaybackPaused(paused, source));
}

void MusicQueuePanelAdapter::trace(const QString &line) { _coordinator.trace(line); }
void MusicQueuePanelAdapter::skipCurrent(const QString &actionBy) { runPanelAction(_coordinator.skipCurrent(actionBy)); }

void MusicQueuePanelAdapter::repeatItem(const QString &id, const QString &provider)
{
    runPanelAction(_coordinator.repeatItem(id, provider));
}

void MusicQueuePanelAdapter::removeQueuedItem(const QString &id, const QString &provider)
{
    runPanelAction(_coordinator.removeQueuedItem(id, provider));
}

void MusicQueuePanelAdapter::reorderQueuedItems(const QList<MusicQueueItemRef> &order)
{
    // The coordinator has its own reference type, so each id and provider pair is copied over in
    // the panel's order, which is the order being asked for.
    QList<MusicQueueEntryRef> entries;
    entries.reserve(order.size());
    for (const MusicQueueItemRef &item : order)
        entries.append({item.id, item.provider});
    runPanelAction(_coordinator.reorderQueuedItems(std::move(entries)));
}

// Called directly and not through runPanelAction, so its catch does not cover these two.
void MusicQueuePanelAdapter::dismissSpotifyDeviceWarning() { _coordinator.dismissSpotifyDeviceWarning(); }
void MusicQueuePanelAdapter::restoreSpotifyDeviceWarning() { _coordinator.restoreSpotifyDeviceWarning(); }

void MusicQueuePanelAdapter::adoptSpotifyPlaybackAfterExternalLaunch(const QString &requestId)
{
    // The id is a by-value parameter, so the coroutine owns a copy that outlasts the caller's
    // string. The coordinator is held by reference and has to outlive the action.
    runPanelAction([](MusicRequestCoordinator &coordinator, QString id) -> QCoro::Task<void> {
        co_await coordinator.adoptSpotifyPlaybackAfterExternalLaunch(std::move(id));
    }(_coordinator, requestId));
}
