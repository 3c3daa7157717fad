#include "features/moderation/application/moderator_command_authorizer.h"

#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/domain/moderator_command_access.h"

#include <QCoroSignal>

QCoro::Task<ModerationRelayCommandResult> ModeratorCommandAuthorizer::handle(ModerationRelayCommand command)
{
    std::optional<ModerationRelayCommandResult> refused = co_await refusal(command);
    if (refused)
        co_return *refused;
    co_return co_await _next(std::move(command));
}

QCoro::Task<void> ModeratorCommandAuthorizer::loadRoom()
{
    // A load that already runs (the screen's) is waited for; its requests
    // have a deadline, so this ends.
    if (!_moderators.isLoading()) {
        co_await _moderators.load();
        co_return;
    }
    while (_moderators.isLoading() && !_moderators.isDisposed())
        co_await qCoro(&_moderators, &ModerationManagementController::changed);
}

QCoro::Task<std::optional<ModerationRelayCommandResult>>
ModeratorCommandAuthorizer::refusal(ModerationRelayCommand command)
{
    if (!command.moderatorUserId)
        co_return ModeratorCommandAccess::refusal(std::nullopt, command.type);
    const QString moderatorId = *command.moderatorUserId;
    const auto find = [this, &moderatorId]() -> std::optional<ModeratorUser> {
        const std::optional<ModeratorRoomSnapshot> &room = _moderators.room();
        return room ? room->moderator(moderatorId) : std::nullopt;
    };
    std::optional<ModeratorUser> moderator = find();
    if (!moderator && !_moderators.isDisposed()) {
        co_await loadRoom();
        moderator = find();
    }
    co_return ModeratorCommandAccess::refusal(moderator, command.type);
}
