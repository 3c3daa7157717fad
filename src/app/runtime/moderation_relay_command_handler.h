#pragma once

#include "app/runtime/moderation_command_target.h"
#include "features/moderation/domain/moderation_relay_command.h"

#include <QCoroTask>

class RelayCommandPayload;

// Runs one remote moderator's command against the controller's members.
// Every field is checked, in the command's order, before anything changes;
// the first bad one throws its FormatException, a missing message, marker or
// session a StateError, and the members' own failures pass through. The
// relay runtime turns any failure into its generic answer, calls this one
// command at a time, and must be shut down before the target goes away.
class ModerationRelayCommandHandler {
public:
    explicit ModerationRelayCommandHandler(ModerationCommandTarget &target) : _target(target) {}

    // Completes with ok true once the effect (and the writes it waits for)
    // is done.
    QCoro::Task<ModerationRelayCommandResult> handle(ModerationRelayCommand command);

    // The live workspace list from the newest entry back, then the store;
    // "Message <id> does not exist." otherwise.
    QCoro::Task<UnifiedEvent> commandEvent(QString eventId);

    static QString moderatorFallbackName() { return QStringLiteral("Moderator"); }

private:
    QCoro::Task<void> run(ModerationRelayCommand command);
    QCoro::Task<void> runViewerCommand(ModerationRelayCommandType type, RelayCommandPayload payload);
    QCoro::Task<void> runMarkerCommand(ModerationRelayCommand command, RelayCommandPayload payload);
    QCoro::Task<ModerationCommandMarker> requireCurrentStreamMarker(RelayCommandPayload payload);
    ModerationCommandMarkerAuthor moderatorMarkerAuthor(const ModerationRelayCommand &command) const;

    ModerationCommandTarget &_target;
};
