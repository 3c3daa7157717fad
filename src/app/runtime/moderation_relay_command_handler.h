#pragma once

#include "app/runtime/moderation_command_target.h"
#include "features/moderation/application/moderator_command_authorizer.h"
#include "features/moderation/domain/moderation_relay_command.h"

#include <QCoroTask>

class RelayCommandPayload;

// Runs one remote moderator's command against the controller's members.
// The authorizer decides first, before any field is read (the acting
// moderator and the command's own scopes), and again right before each
// effect with what the command acts on as it is then (the message's
// disposition, the marker's author) and the moderator list as it is then;
// a refusal is the command's answer and changes nothing. Every field is
// checked, in the command's order, before anything changes; the first bad
// one throws its FormatException, a missing message, marker or session a
// StateError, and the members' own failures pass through. The relay runtime
// turns any failure into its generic answer, calls this one command at a
// time, and must be shut down before the target or the authorizer goes away.
class ModerationRelayCommandHandler {
public:
    ModerationRelayCommandHandler(ModerationCommandTarget &target, ModeratorCommandAuthorizer &authorizer)
        : _target(target), _authorizer(authorizer)
    {
    }

    // Completes with ok true once the effect (and the writes it waits for)
    // is done, or with the authorizer's refusal.
    QCoro::Task<ModerationRelayCommandResult> handle(ModerationRelayCommand command);

    // The live workspace list from the newest entry back, then the store;
    // "Message <id> does not exist." otherwise.
    QCoro::Task<UnifiedEvent> commandEvent(QString eventId);

    static QString moderatorFallbackName() { return QStringLiteral("Moderator"); }

private:
    QCoro::Task<void> run(ModerationRelayCommand command);
    // Throws the refusal when the authorizer refuses the command on `subject` now.
    void permit(const ModerationRelayCommand &command, const ModeratorCommandSubject &subject = {}) const;
    // permit() for a message command, on the disposition the message has when it changes.
    MessageDispositionCheck dispositionPermit(const ModerationRelayCommand &command) const;
    QCoro::Task<void> runViewerCommand(ModerationRelayCommand command, RelayCommandPayload payload);
    QCoro::Task<void> runMarkerCommand(ModerationRelayCommand command, RelayCommandPayload payload);
    QCoro::Task<ModerationCommandMarker> requireCurrentStreamMarker(RelayCommandPayload payload);
    ModerationCommandMarkerAuthor moderatorMarkerAuthor(const ModerationRelayCommand &command) const;

    ModerationCommandTarget &_target;
    ModeratorCommandAuthorizer &_authorizer;
};
