#include "features/moderation/application/moderation_management_controller.h"

#include "features/moderation/data/moderation_management_api.h"

ModerationManagementController::ModerationManagementController(std::unique_ptr<ModerationManagementApi> api,
                                                               QObject *parent)
    : QObject(parent), _api(std::move(api))
{
}

ModerationManagementController::~ModerationManagementController() = default;

void ModerationManagementController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _api->dispose();
}

#include "moc_moderation_management_controller.cpp"
