#include "app/presentation/settings/settings_overlay_adapter.h"

#include "app/windowing/compact_overlay_controller.h"

SettingsOverlayAdapter::SettingsOverlayAdapter(CompactOverlayController &overlay, QObject *parent)
    : SettingsOverlayPort(parent), _overlay(&overlay)
{
    connect(&overlay, &CompactOverlayController::changed, this, &SettingsOverlayPort::changed);
}

void SettingsOverlayAdapter::setEditor(Editor editor)
{
    _editor = std::move(editor);
    _error.reset();
    emit changed();
}

bool SettingsOverlayAdapter::isVisible() const
{
    return _overlay && _overlay->isVisible();
}

bool SettingsOverlayAdapter::hasWindow() const
{
    return _overlay && _overlay->window() != nullptr;
}

bool SettingsOverlayAdapter::isConnected() const
{
    // Without a link of its own the overlay window is drawn in this process
    // and so is ready as soon as it exists.
    return _editor.isConnected ? _editor.isConnected() : hasWindow();
}

std::optional<QString> SettingsOverlayAdapter::lastError() const
{
    if (_error)
        return _error;
    return _editor.lastError ? _editor.lastError() : std::nullopt;
}

SettingsOverlayPort::Preferences SettingsOverlayAdapter::preferences() const
{
    if (!_overlay)
        return {};
    const CompactOverlayPreferences &stored = _overlay->preferences();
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

QCoro::Task<void> SettingsOverlayAdapter::toggleVisible()
{
    if (_overlay)
        co_await _overlay->toggleVisible();
}

QCoro::Task<void> SettingsOverlayAdapter::show()
{
    if (_overlay)
        co_await _overlay->show();
}

QCoro::Task<void> SettingsOverlayAdapter::edit(std::function<void(Preferences &)> change)
{
    const QPointer<SettingsOverlayAdapter> self(this);
    if (!_editor.setPreferences) {
        _error = QString::fromLatin1(editingUnavailable);
        emit changed();
        co_return;
    }
    Preferences next = preferences();
    change(next);
    co_await _editor.setPreferences(next);
}

QCoro::Task<void> SettingsOverlayAdapter::setLocked(bool locked)
{
    return edit([locked](Preferences &p) { p.locked = locked; });
}

QCoro::Task<void> SettingsOverlayAdapter::resetWindowPlacement()
{
    if (!_editor.resetWindowPlacement) {
        _error = QString::fromLatin1(editingUnavailable);
        emit changed();
        co_return;
    }
    co_await _editor.resetWindowPlacement();
}

QCoro::Task<void> SettingsOverlayAdapter::setShowChat(bool show)
{
    return edit([show](Preferences &p) { p.showChat = show; });
}

QCoro::Task<void> SettingsOverlayAdapter::setShowCounters(bool show)
{
    return edit([show](Preferences &p) { p.showCounters = show; });
}

QCoro::Task<void> SettingsOverlayAdapter::setShowEvents(bool show)
{
    return edit([show](Preferences &p) { p.showEvents = show; });
}

QCoro::Task<void> SettingsOverlayAdapter::setMaxMessages(int count)
{
    return edit([count](Preferences &p) { p.maxMessages = count; });
}

QCoro::Task<void> SettingsOverlayAdapter::setMaxEvents(int count)
{
    return edit([count](Preferences &p) { p.maxEvents = count; });
}

QCoro::Task<void> SettingsOverlayAdapter::setFontScale(double scale)
{
    return edit([scale](Preferences &p) { p.fontScale = scale; });
}

QCoro::Task<void> SettingsOverlayAdapter::setContentOpacity(double opacity)
{
    return edit([opacity](Preferences &p) { p.contentOpacity = opacity; });
}

QCoro::Task<void> SettingsOverlayAdapter::setBackgroundOpacity(double opacity)
{
    return edit([opacity](Preferences &p) { p.backgroundOpacity = opacity; });
}

#include "moc_settings_overlay_adapter.cpp"
