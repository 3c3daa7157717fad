/*
 * Carries out a remote moderator's command on the application's own members. handle() asks the
 * authorizer to admit the command, then run() reads the payload, has the rights decided through
 * permit() and only after that changes the target. Viewer and marker commands go on to their own
 * coroutines, which first look up what the command refers to, because the rights or the change
 * depend on it. A refusal is thrown from wherever it arises and becomes an answer in handle();
 * other failures pass through to the caller.
 */
#include "app/runtime/moderation_relay_command_handler.h"

#include "app/runtime/relay_command_payload.h"
#include "core/common/lumora_exception.h"

#include <algorithm>
#include <exception>

namespace {

// A command the authorizer refused at one of its effects: it ends with the
// refusal as its answer, not as a failure.
class ModeratorCommandRefused final : public std::exception {
public:
    explicit ModeratorCommandRefused(ModerationRelayCommandResult result) : _result(std::move(result)) {}
    const ModerationRelayCommandResult &result() const { return _result; }
    const char *what() const noexcept override { return "The moderator may not do that now."; }

private:
    ModerationRelayCommandResult _result;
};

} // namespace

QCoro::Task<ModerationRelayCommandResult> ModerationRelayCommandHandler::handle(ModerationRelayCommand command)
{
    QCoro::Task<std::optional<ModerationRelayCommandResult>> admitting = _authorizer.admit(command);
    std::optional<ModerationRelayCommandResult> refused = co_await std::move(admitting);
    if (refused)
        co_return *refused;
    // Only a refusal is caught here. A StateError or FormatException from the payload, a lookup or
    // the target leaves handle() as a failure, so the caller has to expect both a result that is
    // not ok and an exception.
    try {
        QCoro::Task<void> running = run(std::move(command));
        co_await std::move(running);
    } catch (const ModeratorCommandRefused &refusal) {
        refused = refusal.result();
    }
    if (refused)
        co_return *refused;
    co_return ModerationRelayCommandResult{.ok = true, .code = std::nullopt, .message = std::nullopt};
}

// Returns normally when the authorizer has no refusal and otherwise throws, which ends the command
// from any depth. Callers read and check the payload first and call this before their first
// change, so a malformed command fails as such and a refused one has changed nothing.
void ModerationRelayCommandHandler::permit(const ModerationRelayCommand &command,
                                           const ModeratorCommandSubject &subject) const
{
    if (std::optional<ModerationRelayCommandResult> refused = _authorizer.refusal(command, subject))
        throw ModeratorCommandRefused(std::move(*refused));
}

MessageDispositionCheck ModerationRelayCommandHandler::dispositionPermit(const ModerationRelayCommand &command) const
{
    // The check runs later, inside the target, so it holds its own copy of the command; the
    // handler is captured by pointer and must outlive it. If the streamer hides a message while a
    // spoiler mark is looking it up, the check is given the hidden state, and a refusal thrown
    // here stops the change.
    return [this, command](MessageModerationDisposition current) {
        ModeratorCommandSubject message;
        message.disposition = current;
        permit(command, message);
    };
}

QCoro::Task<UnifiedEvent> ModerationRelayCommandHandler::commandEvent(QString eventId)
{
    const QList<UnifiedEvent> live = _target.liveWorkspaceEvents();
    // The list is oldest first, so this walks from the newest end; should an id occur twice, the
    // later entry is taken. The store is read only when the list has no match.
    for (auto it = live.crbegin(); it != live.crend(); ++it) {
        if (it->eventId() == eventId)
            co_return *it;
    }
    QCoro::Task<std::optional<UnifiedEvent>> reading = _target.findStoredEvent(eventId);
    std::optional<UnifiedEvent> stored = co_await std::move(reading);
    if (!stored)
        throw StateError(QStringLiteral("Message %1 does not exist.").arg(eventId));
    co_return UnifiedEvent(*stored);
}

// Each case ends in its own co_return, so control never falls out of a handled case. A new command
// type needs a case here that calls permit() before it touches the target.
QCoro::Task<void> ModerationRelayCommandHandler::run(ModerationRelayCommand command)
{
    using Type = ModerationRelayCommandType;
    const RelayCommandPayload payload(command.payload);
    ModerationCommandTarget &target = _target;

    switch (command.type) {
    case Type::hideMessage:
    case Type::restoreMessage:
    case Type::markSpoiler:
    case Type::restoreSpoiler: {
        const QString eventId = payload.requireTrimmed("eventId");
        // What the message is now decides which rights the change needs: a
        // spoiler restore may not undo a hide, a spoiler mark may not turn a
        // hidden message readable.
        ModeratorCommandSubject message;
        message.disposition = target.messageDispositionFor(eventId);
        // This first decision stops a refused command before the target starts looking the message
        // up.
        permit(command, message);
        // The streamer (or another command) may change the message while it
        // is looked up: the rights are decided again on what it is when it
        // changes.
        MessageDispositionCheck stillPermitted = dispositionPermit(command);
        if (command.type == Type::hideMessage) {
            QCoro::Task<void> hiding = target.hideMessage(eventId, std::move(stillPermitted));
            co_await std::move(hiding);
        } else if (command.type == Type::markSpoiler) {
            QCoro::Task<void> marking = target.markMessageAsSpoiler(eventId, std::move(stillPermitted));
            co_await std::move(marking);
        } else {
            // Both restoreMessage and restoreSpoiler arrive here and use the same target call.
            // What tells them apart is the command type, which the authorizer sees through the
            // copy held by the check.
            QCoro::Task<void> restoring = target.restoreMessage(eventId, std::move(stillPermitted));
            co_await std::move(restoring);
        }
        // The change may still be queued at this point. Waiting here means that an ok answer is
        // given only after the write is stored; leaving it out would report success too early.
        co_await target.moderationWritesStored();
        co_return;
    }
    case Type::markImportant:
    case Type::removeImportant: {
        const QString eventId = payload.requireTrimmed("eventId");
        permit(command);
        // One call serves both types: markImportant passes true, removeImportant passes false.
        QCoro::Task<void> marking = target.setMessageImportant(eventId, command.type == Type::markImportant);
        co_await std::move(marking);
        co_await target.importanceWritesStored();
        co_return;
    }
    case Type::setStreamerImportantMessagesVisible: {
        const bool enabled = payload.enabled();
        permit(command);
        target.setStreamerImportantMessagesVisible(enabled);
        co_return;
    }
    case Type::addBlacklistWord: {
        const QString word = payload.requireWord("word");
        permit(command);
        QCoro::Task<void> adding = target.addBlacklistWord(word);
        co_await std::move(adding);
        co_return;
    }
    case Type::updateBlacklistWord: {
        // Both words are read before the change, so a bad new word leaves the old entry in place.
        const QString previousWord = payload.requireWord("previousWord");
        const QString word = payload.requireWord("word");
        permit(command);
        QCoro::Task<void> updating = target.updateBlacklistWord(previousWord, word);
        co_await std::move(updating);
        co_return;
    }
    case Type::removeBlacklistWord: {
        const QString word = payload.requireWord("word");
        permit(command);
        QCoro::Task<void> removing = target.removeBlacklistWord(word);
        co_await std::move(removing);
        co_return;
    }
    case Type::skipTts:
        permit(command);
        co_await target.skipCurrentTts();
        co_return;
    case Type::clearTtsQueue:
        permit(command);
        co_await target.clearTtsQueue();
        co_return;
    case Type::setPin: {
        const QString text = payload.pinText();
        const std::chrono::seconds duration = payload.pinDuration();
        permit(command);
        // The seconds widen to microseconds without loss: 30 s arrives as 30,000,000 µs.
        target.setPinnedMessage(text, duration);
        co_return;
    }
    case Type::clearPin:
        permit(command);
        target.clearPinnedMessage();
        co_return;
    case Type::setUserTtsEnabled:
    case Type::setUserWidgetMessagesEnabled:
    case Type::setUserMusicRequestsEnabled:
    case Type::setUserVoiceOverride:
    case Type::renameUser: {
        QCoro::Task<void> viewer = runViewerCommand(command, payload);
        co_await std::move(viewer);
        co_return;
    }
    case Type::createStreamMarker:
    case Type::updateStreamMarker:
    case Type::deleteStreamMarker: {
        QCoro::Task<void> marker = runMarkerCommand(command, payload);
        co_await std::move(marker);
        co_return;
    }
    }
    // Reached only by a type value that has no case above.
    throw StateError(QStringLiteral("Unknown moderation command."));
}

// Changes the settings of one viewer, who is named indirectly: the payload carries the id of a
// message, and its author is the viewer meant. A message found neither in the live list nor in the
// store therefore ends the command before any rights are decided. Command and payload are taken by
// value, so they stay valid across the awaits.
QCoro::Task<void> ModerationRelayCommandHandler::runViewerCommand(ModerationRelayCommand command,
                                                                  RelayCommandPayload payload)
{
    using Type = ModerationRelayCommandType;
    const ModerationRelayCommandType type = command.type;
    ModerationCommandTarget &target = _target;
    QCoro::Task<UnifiedEvent> lookup = commandEvent(payload.requireTrimmed("eventId"));
    const UnifiedEvent event = co_await std::move(lookup);
    // Refers into the local event, which lives as long as this coroutine, so it must not be bound
    // to a temporary instead.
    const PlatformUser &user = event.user();

    if (type == Type::setUserVoiceOverride) {
        const std::optional<QString> voiceId = payload.voiceId();
        // A command without a voice id skips the catalog check and passes none on to the target.
        if (voiceId) {
            const QList<VoiceDescriptor> voices = target.filteredTtsVoices();
            const bool known = std::any_of(voices.begin(), voices.end(),
                                           [&](const VoiceDescriptor &voice) { return voice.id() == *voiceId; });
            if (!known)
                throw StateError(QStringLiteral("Voice is not available in the current TTS catalog."));
        }
        permit(command);
        target.setUserTtsVoiceOverride(user, voiceId);
    } else {
        // Everything the command does not name is kept as the override has it now.
        const std::optional<UserOverride> current = target.userOverrideFor(user);
        // The save takes the name and both flags together, so the current ones are loaded first
        // and one is replaced. Turning speech off for a viewer renamed "Ann" saves "Ann", false
        // and the widget flag as it was. Nothing is awaited between these reads and the save; an
        // await added here could let another change slip in and be overwritten with old values.
        std::optional<QString> customName = current ? current->customName() : std::nullopt;
        bool ttsEnabled = target.isTtsEnabledFor(user);
        bool widgetMessagesEnabled = target.isWidgetMessagesEnabledFor(user);
        std::optional<bool> musicRequestsEnabled;
        switch (type) {
        case Type::setUserTtsEnabled:
            ttsEnabled = payload.enabled();
            break;
        case Type::setUserWidgetMessagesEnabled:
            widgetMessagesEnabled = payload.enabled();
            break;
        case Type::setUserMusicRequestsEnabled:
            musicRequestsEnabled = payload.enabled();
            break;
        // Only renameUser gets here: run() sends five types to this method, the voice override
        // took the other branch and three have their own cases.
        default:
            customName = payload.customName();
            break;
        }
        permit(command);
        target.saveUserPreferences(user, customName, ttsEnabled, widgetMessagesEnabled, musicRequestsEnabled);
    }
    co_await target.userOverrideWritesStored();
}

// Creating needs just an active session, while updating and deleting also need an existing marker
// that belongs to it. The rights for those two depend on who made the marker, so permit() has to
// come after the lookup.
QCoro::Task<void> ModerationRelayCommandHandler::runMarkerCommand(ModerationRelayCommand command,
                                                                  RelayCommandPayload payload)
{
    using Type = ModerationRelayCommandType;
    ModerationCommandTarget &target = _target;

    if (command.type == Type::createStreamMarker) {
        // Read once and handed to the target, so the marker is created for the session seen here
        // even if the active one changes during the write.
        const std::optional<QString> sessionId = target.activeSessionId();
        if (!sessionId)
            throw StateError(QStringLiteral("A stream marker requires an active Lumora Session."));
        const UtcTime capturedAt = payload.capturedAt();
        const std::chrono::seconds adjustment = payload.adjustment();
        const std::optional<QString> description = payload.markerDescription();
        const ModerationCommandMarkerAuthor author = moderatorMarkerAuthor(command);
        permit(command);
        QCoro::Task<void> creating = target.createStreamMarker(adjustment, capturedAt, description, *sessionId, author);
        co_await std::move(creating);
        co_return;
    }

    QCoro::Task<ModerationCommandMarker> finding = requireCurrentStreamMarker(payload);
    const ModerationCommandMarker marker = co_await std::move(finding);
    // A moderator's own marker is theirs to change; anyone else's needs more.
    ModeratorCommandSubject subject;
    // The has_value() test matters because two empty optionals compare equal: without it, a marker
    // of the streamer and a command lacking a moderator id would count as the moderator's own.
    subject.markerByActingModerator =
        marker.createdByModeratorUserId.has_value() && marker.createdByModeratorUserId == command.moderatorUserId;
    if (command.type == Type::deleteStreamMarker) {
        permit(command, subject);
        QCoro::Task<void> deleting = target.deleteStreamMarker(marker);
        co_await std::move(deleting);
        co_return;
    }
    const UtcTime capturedAt = payload.capturedAt();
    const std::chrono::seconds adjustment = payload.adjustment();
    const std::optional<QString> description = payload.markerDescription();
    // The payload repeats the capture time only for this comparison. A marker captured at 12:00:05
    // and a command saying 12:00:04 end in the exception; the update itself passes on just the
    // adjustment and the description.
    if (capturedAt != marker.capturedAt)
        throw FormatException(QStringLiteral("A stream marker capture time cannot be changed."));
    permit(command, subject);
    QCoro::Task<void> updating = target.updateStreamMarker(adjustment, description, marker);
    co_await std::move(updating);
}

QCoro::Task<ModerationCommandMarker> ModerationRelayCommandHandler::requireCurrentStreamMarker(
    RelayCommandPayload payload)
{
    ModerationCommandTarget &target = _target;
    const QString markerId = payload.requireTrimmed("markerId");
    QCoro::Task<std::optional<ModerationCommandMarker>> finding = target.findStreamMarker(markerId);
    const std::optional<ModerationCommandMarker> marker = co_await std::move(finding);
    if (!marker)
        throw StateError(QStringLiteral("Stream marker does not exist."));
    // The active session is read after the lookup, so one that ended or changed during the wait is
    // noticed. With no active session, no marker can be changed.
    const std::optional<QString> activeSessionId = target.activeSessionId();
    if (!activeSessionId || *activeSessionId != marker->sessionId)
        throw StateError(QStringLiteral("Stream markers can only be changed for the active Lumora Session."));
    co_return ModerationCommandMarker(*marker);
}

// The id is mandatory, but the name has three sources in order: the command, the online list entry
// with the same id, then a fixed fallback. A name of blanks trims to empty and counts as missing,
// in the command as well as in the list, so the author does not end up with a blank name from
// either.
ModerationCommandMarkerAuthor ModerationRelayCommandHandler::moderatorMarkerAuthor(
    const ModerationRelayCommand &command) const
{
    const QString moderatorUserId = command.moderatorUserId.value_or(QString()).trimmed();
    if (moderatorUserId.isEmpty())
        throw FormatException(QStringLiteral("Stream marker command is missing moderator identity."));
    QString name = command.moderatorName.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        for (const ModerationCommandModerator &moderator : _target.onlineModerators()) {
            if (moderator.id == moderatorUserId) {
                name = moderator.name.trimmed();
                break;
            }
        }
    }
    if (name.isEmpty())
        name = moderatorFallbackName();
    return ModerationCommandMarkerAuthor{name, moderatorUserId};
}
