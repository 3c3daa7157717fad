#pragma once

#include "features/moderation/domain/moderation_relay_command.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class ModerationManagementController;

// Stands before the relay's command handler: a command runs only when the
// moderator who sent it is in the streamer's room, enabled and holds every
// scope the command needs. The room comes from the management controller;
// when it holds none, or not that moderator, it is loaded once first.
// Otherwise the refusal goes back to the moderator and nothing changes.
class ModeratorCommandAuthorizer {
public:
    using CommandHandler = std::function<QCoro::Task<ModerationRelayCommandResult>(ModerationRelayCommand)>;

    ModeratorCommandAuthorizer(ModerationManagementController &moderators, CommandHandler next)
        : _moderators(moderators), _next(std::move(next))
    {
    }

    QCoro::Task<ModerationRelayCommandResult> handle(ModerationRelayCommand command);
    // None when the command may run.
    QCoro::Task<std::optional<ModerationRelayCommandResult>> refusal(ModerationRelayCommand command);

private:
    QCoro::Task<void> loadRoom();

    ModerationManagementController &_moderators;
    CommandHandler _next;
};
