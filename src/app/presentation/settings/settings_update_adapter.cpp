/*
 * Presents DesktopUpdateController through SettingsUpdatePort, translating its status enum and
 * reading its snapshot and preferences on demand. The controller is not owned and may vanish
 * first, so each method checks the pointer and falls back to idle, false or an empty value. The
 * controller's changed signal is passed on as the port's own.
 */
#include "app/presentation/settings/settings_update_adapter.h"

#include "app/distribution/desktop_update_controller.h"

SettingsUpdateAdapter::SettingsUpdateAdapter(DesktopUpdateController &updates, QObject *parent)
    : SettingsUpdatePort(parent), _updates(&updates)
{
    connect(&updates, &DesktopUpdateController::changed, this, &SettingsUpdatePort::changed);
}

SettingsUpdatePort::Status SettingsUpdateAdapter::status() const
{
    // Without a controller there is nothing to report, so the card sees the resting state.
    if (!_updates)
        return Status::idle;
    switch (_updates->snapshot().status) {
    case DesktopUpdateStatus::idle:
        return Status::idle;
    case DesktopUpdateStatus::checking:
        return Status::checking;
    case DesktopUpdateStatus::upToDate:
        return Status::upToDate;
    case DesktopUpdateStatus::optional:
        return Status::optional;
    case DesktopUpdateStatus::required:
        return Status::required;
    case DesktopUpdateStatus::unavailable:
        return Status::unavailable;
    }
    // Reached only by a value outside the listed cases. With no default label, compilers can warn
    // when a new status is left unmapped.
    return Status::idle;
}

QString SettingsUpdateAdapter::installedVersion() const
{
    return _updates ? _updates->snapshot().buildInfo.version : QString();
}

std::optional<QString> SettingsUpdateAdapter::latestVersion() const
{
    // The manifest is optional, so it is tested before use; without one there is no version to
    // compare.
    if (!_updates || !_updates->snapshot().manifest)
        return std::nullopt;
    return _updates->snapshot().manifest->latestVersion();
}

std::optional<QString> SettingsUpdateAdapter::minimumSupportedVersion() const
{
    if (!_updates || !_updates->snapshot().manifest)
        return std::nullopt;
    return _updates->snapshot().manifest->minimumSupportedVersion();
}

bool SettingsUpdateAdapter::isChecking() const
{
    return _updates && _updates->isChecking();
}

bool SettingsUpdateAdapter::canUpdate() const
{
    return _updates && _updates->canUpdate();
}

bool SettingsUpdateAdapter::downloadsInstaller() const
{
    return _updates && _updates->snapshot().buildInfo.downloadsItsOwnInstaller();
}

bool SettingsUpdateAdapter::receiveBetaUpdates() const
{
    return _updates && _updates->preferences().receiveBetaUpdates;
}

QCoro::Task<void> SettingsUpdateAdapter::checkRealBackend()
{
    // Checked once, when the coroutine body starts. If the controller is gone, the task completes
    // without doing anything, and callers are not told.
    if (_updates)
        co_await _updates->checkRealBackend();
}

QCoro::Task<void> SettingsUpdateAdapter::setReceiveBetaUpdates(bool value)
{
    if (_updates)
        co_await _updates->setReceiveBetaUpdates(value);
}

QCoro::Task<void> SettingsUpdateAdapter::openUpdateDestination()
{
    if (_updates)
        co_await _updates->openUpdateDestination();
}

#include "moc_settings_update_adapter.cpp"
