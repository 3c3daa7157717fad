/*
 * Adapts the application controller to the interface the moderation screen works against, so the
 * screen needs no knowledge of the controller's type.
 */
#pragma once

#include "features/moderation/application/moderation_screen_source.h"

class DesktopCoreController;

// The moderation screen's view of the application controller.
class DesktopModerationScreenSource final : public ModerationScreenSource {
public:
    // Only a reference is kept, so the controller must outlive this object.
    explicit DesktopModerationScreenSource(DesktopCoreController &core) : _core(core) {}

    ModerationManagementController &moderationManagement() const override;
    ModerationRelayStatus moderationRelayStatus() const override;
    std::optional<QString> moderationRelayError() const override;
    QMetaObject::Connection onRelayChanged(QObject *context, std::function<void()> listener) const override;
    QUrl moderatorWebBaseUri() const override;

private:
    DesktopCoreController &_core;
};
