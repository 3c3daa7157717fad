/*
 * Carries out moderation commands on a running account by passing them to the controller or to a
 * part of its runtime, and translates between the small moderator and marker records of the
 * commands and the account's own types. Making a change and waiting for pending writes are
 * separate calls: the methods ending in `Stored` do the waiting for message dispositions,
 * importance and user overrides. Marker commands are matched to the stored marker by id before it
 * is changed. Several tasks use `_controller` again after a wait, so this object and the
 * controller must outlive them.
 */
#include "app/runtime/desktop_core_moderation_target.h"

#include "app/runtime/desktop_core_controller.h"
#include "app/runtime/desktop_core_parts.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/policy/application/identity_resolver.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/stream_markers/application/stream_marker_service.h"
#include "features/tts/application/tts_voice_catalog_controller.h"

QList<UnifiedEvent> DesktopCoreModerationTarget::liveWorkspaceEvents() const
{
    return _controller.liveEventsForWidgets();
}

QCoro::Task<std::optional<UnifiedEvent>> DesktopCoreModerationTarget::findStoredEvent(QString eventId)
{
    // The id is a by-value parameter and so lives in the coroutine frame, which keeps it valid
    // until the lookup ends.
    co_return co_await _controller.runtime().eventRepository().findById(eventId);
}

MessageModerationDisposition DesktopCoreModerationTarget::messageDispositionFor(const QString &eventId) const
{
    return _controller.runtime().messageModerationController().dispositionFor(eventId);
}

// Hiding, restoring and marking as spoiler differ only in the disposition they set. The check is
// not run here but moved on to the controller with the id.
QCoro::Task<void> DesktopCoreModerationTarget::hideMessage(QString eventId, MessageDispositionCheck check)
{
    QCoro::Task<void> setting =
        _controller.setDisposition(std::move(eventId), MessageModerationDisposition::hidden, std::move(check));
    // QCoro tasks start when called, so the change is already under way here; the await waits for
    // its end and passes on a failure.
    co_await std::move(setting);
}

QCoro::Task<void> DesktopCoreModerationTarget::restoreMessage(QString eventId, MessageDispositionCheck check)
{
    QCoro::Task<void> setting =
        _controller.setDisposition(std::move(eventId), MessageModerationDisposition::visible, std::move(check));
    co_await std::move(setting);
}

QCoro::Task<void> DesktopCoreModerationTarget::markMessageAsSpoiler(QString eventId, MessageDispositionCheck check)
{
    QCoro::Task<void> setting =
        _controller.setDisposition(std::move(eventId), MessageModerationDisposition::spoiler, std::move(check));
    co_await std::move(setting);
}

// Waits on the controller that messageDispositionFor() reads from, not on one message: the wait
// covers its pending writes as a whole.
QCoro::Task<void> DesktopCoreModerationTarget::moderationWritesStored()
{
    co_await _controller.runtime().messageModerationController().pendingWrites();
}

QCoro::Task<void> DesktopCoreModerationTarget::setMessageImportant(QString eventId, bool important)
{
    co_await _controller.setMessageImportant(std::move(eventId), important);
}

QCoro::Task<void> DesktopCoreModerationTarget::importanceWritesStored()
{
    co_await _controller.runtime().messageImportanceController().pendingWrites();
}

void DesktopCoreModerationTarget::setStreamerImportantMessagesVisible(bool visible)
{
    _controller.setStreamerImportantMessagesVisible(visible);
}

QCoro::Task<void> DesktopCoreModerationTarget::addBlacklistWord(QString word)
{
    co_await _controller.addBlacklistWord(std::move(word));
}

QCoro::Task<void> DesktopCoreModerationTarget::updateBlacklistWord(QString previousWord, QString word)
{
    co_await _controller.updateBlacklistWord(std::move(previousWord), std::move(word));
}

QCoro::Task<void> DesktopCoreModerationTarget::removeBlacklistWord(QString word)
{
    co_await _controller.removeBlacklistWord(std::move(word));
}

QCoro::Task<void> DesktopCoreModerationTarget::skipCurrentTts() { co_await _controller.skipCurrentTts(); }

QCoro::Task<void> DesktopCoreModerationTarget::clearTtsQueue() { co_await _controller.clearTtsQueue(); }

// Runs without a task: the state returned is the one the pinned message controller gives back from
// set().
PinnedMessageState DesktopCoreModerationTarget::setPinnedMessage(const QString &text,
                                                                 std::chrono::microseconds duration)
{
    return _controller.runtime().pinnedMessageController().set(text, duration);
}

void DesktopCoreModerationTarget::clearPinnedMessage() { _controller.runtime().pinnedMessageController().clear(); }

std::optional<UserOverride> DesktopCoreModerationTarget::userOverrideFor(const PlatformUser &user) const
{
    return _controller.userOverrideFor(user);
}

bool DesktopCoreModerationTarget::isTtsEnabledFor(const PlatformUser &user) const
{
    return _controller.isTtsEnabledFor(user);
}

bool DesktopCoreModerationTarget::isWidgetMessagesEnabledFor(const PlatformUser &user) const
{
    return _controller.isWidgetMessagesEnabledFor(user);
}

// Passes the whole set of preferences in one call. An empty customName or musicRequestsEnabled is
// handed on as empty, not turned into a default, so "no value" stays distinct from an empty name
// or false.
void DesktopCoreModerationTarget::saveUserPreferences(const PlatformUser &user, std::optional<QString> customName,
                                                      bool ttsEnabled, bool widgetMessagesEnabled,
                                                      std::optional<bool> musicRequestsEnabled)
{
    _controller.saveUserPreferencesNow(user, std::move(customName), ttsEnabled, widgetMessagesEnabled,
                                       musicRequestsEnabled);
}

QList<VoiceDescriptor> DesktopCoreModerationTarget::filteredTtsVoices() const
{
    return _controller.ttsVoiceCatalog().filteredVoices();
}

void DesktopCoreModerationTarget::setUserTtsVoiceOverride(const PlatformUser &user, std::optional<QString> voiceId)
{
    // The task is not awaited: the change runs up to its first wait within this call, and anything
    // after that goes on once this method has returned.
    QCoro::Task<void> applied = _controller.setUserTtsVoiceOverride(user, std::move(voiceId));
}

QCoro::Task<void> DesktopCoreModerationTarget::userOverrideWritesStored()
{
    // Flushes the identity resolver, so a caller that must know the overrides are written awaits
    // this after making its changes.
    co_await _controller.runtime().identityResolver().flush();
}

std::optional<QString> DesktopCoreModerationTarget::activeSessionId() const
{
    const std::optional<LumoraSession> active = _controller.activeSession();
    // Without an active session the answer is no id, not an empty string.
    return active ? std::optional<QString>(active->sessionId()) : std::nullopt;
}

QList<ModerationCommandModerator> DesktopCoreModerationTarget::onlineModerators() const
{
    QList<ModerationCommandModerator> moderators;
    // Copies only id and name, in the controller's order; an empty list means no moderator is
    // online.
    for (const WorkspaceOnlineModerator &moderator : _controller.onlineModerators())
        moderators << ModerationCommandModerator{moderator.id, moderator.name};
    return moderators;
}

// Looks the marker up by id and reduces it to what a command needs; an unknown id gives none, not
// an error.
QCoro::Task<std::optional<ModerationCommandMarker>> DesktopCoreModerationTarget::findStreamMarker(QString markerId)
{
    const std::optional<StreamMarker> marker = co_await _controller.streamMarkers().findById(markerId);
    if (!marker)
        co_return std::nullopt;
    const StreamMarkerAuthor &author = marker->createdBy();
    std::optional<QString> moderatorUserId;
    // The user id is filled in only for a moderator's marker. For any other author role it stays
    // empty, so a caller comparing ids does not match such a marker to a moderator.
    if (author.role() == StreamMarkerAuthorRole::moderator)
        moderatorUserId = author.moderatorUserId();
    co_return ModerationCommandMarker{marker->markerId(), marker->sessionId(), marker->capturedAt(),
                                      std::move(moderatorUserId)};
}

QCoro::Task<void> DesktopCoreModerationTarget::createStreamMarker(std::chrono::seconds adjustment, UtcTime capturedAt,
                                                                  std::optional<QString> description,
                                                                  QString sessionId,
                                                                  ModerationCommandMarkerAuthor createdBy)
{
    // Whole seconds widen to the controller's microseconds without loss: an adjustment of -5 s
    // arrives as -5,000,000 µs.
    co_await _controller.createStreamMarker(
        adjustment, capturedAt, std::move(description), std::move(sessionId),
        StreamMarkerAuthor(StreamMarkerAuthorRole::moderator, createdBy.displayName, createdBy.moderatorUserId));
}

QCoro::Task<void> DesktopCoreModerationTarget::updateStreamMarker(std::chrono::seconds adjustment,
                                                                  std::optional<QString> description,
                                                                  ModerationCommandMarker marker)
{
    // Only the id is taken from the command's marker. The stored marker is read again, so the
    // update builds on its present content and not on the command's reduced copy.
    const std::optional<StreamMarker> stored = co_await _controller.streamMarkers().findById(marker.markerId);
    // The marker may have been deleted since the command's copy was made; an update then has
    // nothing to change and fails.
    if (!stored)
        throw StateError(QStringLiteral("Stream marker no longer exists."));
    co_await _controller.updateStreamMarker(adjustment, std::move(description), *stored);
}

QCoro::Task<void> DesktopCoreModerationTarget::deleteStreamMarker(ModerationCommandMarker marker)
{
    const std::optional<StreamMarker> stored = co_await _controller.streamMarkers().findById(marker.markerId);
    // Unlike an update, deleting a marker that is already gone counts as done, so a repeated
    // delete ends without an error.
    if (!stored)
        co_return;
    co_await _controller.deleteStreamMarker(*stored);
}
