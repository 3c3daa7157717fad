/*
 * Gives the settings card access to the compact overlay controller without owning it. Queries read
 * the controller's present state, actions await its matching method, and its change signal is
 * relayed as the port's own. The controller may be destroyed first: queries then give neutral
 * answers and actions finish without doing anything.
 */
#include "app/presentation/settings/settings_overlay_adapter.h"

#include "app/windowing/compact_overlay_controller.h"

SettingsOverlayAdapter::SettingsOverlayAdapter(CompactOverlayController &overlay, QObject *parent)
    : SettingsOverlayPort(parent), _overlay(&overlay)
{
    connect(&overlay, &CompactOverlayController::changed, this, &SettingsOverlayPort::changed);
}

bool SettingsOverlayAdapter::isVisible() const { return _overlay && _overlay->isVisible(); }

bool SettingsOverlayAdapter::hasWindow() const { return _overlay && _overlay->hasWindow(); }

bool SettingsOverlayAdapter::isConnected() const { return _overlay && _overlay->isConnected(); }

std::optional<QString> SettingsOverlayAdapter::lastError() const
{
    // An empty result means either that the controller reports no error or that it is gone.
    return _overlay ? _overlay->lastError() : std::nullopt;
}

SettingsOverlayPort::Preferences SettingsOverlayAdapter::preferences() const
{
    // Without a controller the caller gets the port's default preferences.
    if (!_overlay)
        return {};
    const CompactOverlayPreferences &stored = _overlay->preferences();
    // The fields are copied, so the caller holds a snapshot that later changes do not touch; it
    // has to ask again after changed().
    return Preferences{.locked = stored.locked,
                       .showChat = stored.showChat,
                       .showCounters = stored.showCounters,
                       .showEvents = stored.showEvents,
                       .maxMessages = stored.maxMessages,
                       .maxEvents = stored.maxEvents,
                       .fontScale = stored.fontScale,
                       .contentOpacity = stored.contentOpacity,
                       .backgroundOpacity = stored.backgroundOpacity};
}

// Each action holds the controller in its frame: the adapter may go with
// its screen while the controller's work is still running.
QCoro::Task<void> SettingsOverlayAdapter::toggleVisible()
{
    // The guarded pointer is a local of the coroutine, so it lasts across the suspension, and
    // nothing after the await uses the adapter. The other actions below follow the same pattern.
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->toggleVisible();
}

QCoro::Task<void> SettingsOverlayAdapter::show()
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->show();
}

QCoro::Task<void> SettingsOverlayAdapter::setLocked(bool locked)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setLocked(locked);
}

QCoro::Task<void> SettingsOverlayAdapter::resetWindowPlacement()
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->resetWindowPlacement();
}

QCoro::Task<void> SettingsOverlayAdapter::setShowChat(bool show)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setShowChat(show);
}

QCoro::Task<void> SettingsOverlayAdapter::setShowCounters(bool show)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setShowCounters(show);
}

QCoro::Task<void> SettingsOverlayAdapter::setShowEvents(bool show)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setShowEvents(show);
}

QCoro::Task<void> SettingsOverlayAdapter::setMaxMessages(int count)
{
    // The count goes on as given; no limit is applied here, and the same holds for the scale and
    // opacity setters.
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setMaxMessages(count);
}

QCoro::Task<void> SettingsOverlayAdapter::setMaxEvents(int count)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setMaxEvents(count);
}

QCoro::Task<void> SettingsOverlayAdapter::setFontScale(double scale)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setFontScale(scale);
}

QCoro::Task<void> SettingsOverlayAdapter::setContentOpacity(double opacity)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setContentOpacity(opacity);
}

QCoro::Task<void> SettingsOverlayAdapter::setBackgroundOpacity(double opacity)
{
    if (QPointer<CompactOverlayController> overlay = _overlay)
        co_await overlay->setBackgroundOpacity(opacity);
}

#include "moc_settings_overlay_adapter.cpp"
