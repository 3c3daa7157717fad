// The controller's demo data members: the demo workspace shown instead of the
// live one.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/revision_notifier.h"
#include "core/common/clock.h"
#include "features/music/application/music_request_coordinator.h"

// --- Demo data -------------------------------------------------------------------

QCoro::Task<void> DesktopCoreController::loadDemoData()
{
    // Each co_await below may end with the controller already gone, so alive is tested before any
    // member is touched again.
    const LifetimeToken alive = _lifetime.token();
    co_await clearTtsQueue();
    if (!alive)
        co_return;
    co_await setTtsEnabled(false);
    if (!alive)
        co_return;
    co_await setSummaryEnabled(false);
    if (!alive)
        co_return;
    MusicRequestCoordinator &music = *_parts->musicRequests;
    // togglePlaybackPause flips the state, so it runs only while managed playback is not paused;
    // otherwise it would start the music. Loading the demo again skips this, because a demo
    // snapshot is already set.
    if (!music.demoSnapshot() && music.hasManagedPlayback() && !music.playbackPaused()) {
        co_await music.togglePlaybackPause();
        if (!alive)
            co_return;
    }
    _demoData = DemoWorkspaceData::build(_environment.clock->now());
    const QStringList important = DemoWorkspaceData::initialImportantIds();
    _demoImportantIds = QSet<QString>(important.begin(), important.end());
    music.setDemoSnapshot(_demoData->music);
    _statusMessage.reset();
    relayUpdate();
    // The revision is bumped before the notification, so listeners that compare revisions already
    // see the new value.
    bump(*_demoDataRevision);
    notifyUnlessShutDown();
}

void DesktopCoreController::clearDemoData()
{
    // Without demo data nothing is bumped or notified. Clearing does not turn speech or summaries
    // back on, nor resume music that loadDemoData paused.
    if (!_demoData)
        return;
    _demoData.reset();
    _demoImportantIds.clear();
    _parts->musicRequests->clearDemoSnapshot();
    relayUpdate();
    bump(*_demoDataRevision);
    notifyUnlessShutDown();
}
