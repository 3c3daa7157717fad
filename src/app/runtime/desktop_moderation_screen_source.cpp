/*
 * Forwards each question of the moderation screen to the application controller. Nothing is cached
 * here, so every call reads the controller's current state.
 */
#include "app/runtime/desktop_moderation_screen_source.h"

#include "app/runtime/desktop_core_controller.h"
#include "core/config/app_environment.h"

ModerationManagementController &DesktopModerationScreenSource::moderationManagement() const
{
    return _core.moderationManagement();
}

ModerationRelayStatus DesktopModerationScreenSource::moderationRelayStatus() const
{
    return _core.moderationRelayStatus();
}

std::optional<QString> DesktopModerationScreenSource::moderationRelayError() const
{
    return _core.moderationRelayError();
}

// The connection ends when context is destroyed, so the listener may use context's members. It
// receives no arguments and has to read the status and error again itself.
QMetaObject::Connection DesktopModerationScreenSource::onRelayChanged(QObject *context,
                                                                      std::function<void()> listener) const
{
    return QObject::connect(&_core, &DesktopCoreController::changed, context, std::move(listener));
}

QUrl DesktopModerationScreenSource::moderatorWebBaseUri() const { return _core.serverProfile().moderatorWebBaseUri(); }
