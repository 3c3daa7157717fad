// The controller's moderation members: viewers, message dispositions, the pinned
// message, the blacklist, and the moderators' relay with its runtime state.

#include "app/runtime/desktop_core_controller.h"

#include "ui/localization/event_summary_text.h"
#include "ui/localization/translator.h"
#include "app/runtime/desktop_core_moderation_target.h"
#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/live_workspace_projection.h"
#include "app/runtime/lumora_api_platform_media_url_resolver.h"
#include "app/runtime/moderation_relay_command_handler.h"
#include "features/moderation/application/moderator_command_authorizer.h"
#include "app/runtime/moderator_platform_state.h"
#include "app/runtime/summary_voice_controller.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/policy/application/identity_resolver.h"
#include "core/policy/application/policy_engine.h"
#include "core/policy/data/blacklist_store.h"
#include "core/policy/domain/blacklist_rule.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"
#include "features/moderation/application/moderator_live_projection.h"
#include "features/moderation/data/moderation_relay_api.h"
#include "features/stream/domain/stream_events_panel_projection.h"
#include "features/tts/application/tts_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/twitch/application/twitch_platform_connector.h"

#include <algorithm>

// --- Viewers and messages ----------------------------------------------------------

PlatformUser DesktopCoreController::resolveUser(const PlatformUser &user) const
{
    // For Twitch the connector's cached user is taken first, then the identity resolver picks the
    // display name. The result keeps the id, avatar, roles and badges of that base user, so a
    // custom name changes nothing but the name shown.
    PlatformUser base = user;
    if (user.platform() == StreamPlatform::twitch && _parts->twitch)
        base = _parts->twitch->resolveCachedUser(user);
    const ResolvedPlatformUser resolved = _parts->runtime->identityResolver().resolve(base);
    return PlatformUser(base.platform(), base.platformUserId(), resolved.displayName(), base.avatarUrl(), base.roles(),
                        base.badges());
}

QString DesktopCoreController::eventSummary(const UnifiedEvent &event) const
{
    // An event without a payload has nothing to describe and gives an empty text.
    if (!event.payload())
        return QString();
    // A moderation's target by the name the streamer gave the viewer, with
    // the platform's name beside it when that differs.
    std::optional<QString> targetName;
    if (const auto *moderation = dynamic_cast<const ModerationPayload *>(event.payload().get());
        moderation && moderation->targetUser()) {
        const PlatformUser &platformTarget = *moderation->targetUser();
        const ResolvedPlatformUser resolved = _parts->runtime->identityResolver().resolve(platformTarget);
        targetName = resolved.displayName();
        // Without a translator the payload writes its own sentence, so both names are joined here:
        // a viewer named "Ann" by the streamer and "ann_92" on the platform becomes "Ann
        // (ann_92)", while equal names appear once. With a translator the resolved name is handed
        // to eventSummaryText instead.
        if (!_environment.translator) {
            QString target = resolved.displayName();
            if (resolved.displayName() != platformTarget.displayName())
                target += QStringLiteral(" (") + platformTarget.displayName() + QStringLiteral(")");
            return moderation->summaryForTarget(target);
        }
    }
    if (!_environment.translator)
        return event.payload()->summary();
    return eventSummaryText(*_environment.translator, event, targetName);
}

QString DesktopCoreController::resolvePlatformMediaUrl(const QString &url) const
{
    return _parts->mediaUrlResolver->resolve(url);
}

bool DesktopCoreController::isMessageImportant(const UnifiedEvent &event) const
{
    // Demo events keep their importance in a set in memory, apart from the runtime's controller.
    // setMessageImportant and importantMessagesForWorkspace use the same set.
    if (_demoData)
        return _demoImportantIds.contains(event.eventId());
    return _parts->runtime->messageImportanceController().isImportant(event.eventId());
}

QCoro::Task<void> DesktopCoreController::setMessageImportant(QString eventId, bool important)
{
    // Both conditions count: demo data must be loaded and the id must start with "demo-". Other
    // ids go on to the runtime's importance controller. The demo branch changes a plain set, so it
    // has to notify the screens itself.
    if (_demoData && eventId.startsWith(QStringLiteral("demo-"))) {
        if (important)
            _demoImportantIds.insert(eventId);
        else
            _demoImportantIds.remove(eventId);
        notifyUnlessShutDown();
        co_return;
    }
    co_await _parts->runtime->messageImportanceController().setImportant(eventId, important);
}

QList<UnifiedEvent> DesktopCoreController::importantMessagesForWorkspace() const
{
    QList<UnifiedEvent> important;
    if (_demoData) {
        for (const UnifiedEvent &event : _demoData->events)
            if (_demoImportantIds.contains(event.eventId()) && shouldShowEventInStreamWorkspace(event))
                important << event;
        // The demo list follows the order of the demo data, so it is sorted by falling sequence:
        // 4, 9, 7 comes out as 9, 7, 4. The runtime's list below keeps the order its controller
        // gives.
        std::sort(important.begin(), important.end(),
                  [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() > b.sequence(); });
        return important;
    }
    for (const UnifiedEvent &event : _parts->runtime->messageImportanceController().importantEvents())
        if (shouldShowEventInStreamWorkspace(event))
            important << event;
    return important;
}

MessageModerationDisposition DesktopCoreController::messageModerationFor(const UnifiedEvent &event) const
{
    return _parts->runtime->messageModerationController().dispositionFor(event.eventId());
}

bool DesktopCoreController::isSpoilerRevealedForStreamer(const UnifiedEvent &event) const
{
    return _parts->runtime->messageModerationController().isSpoilerRevealedForStreamer(event.eventId());
}

void DesktopCoreController::revealSpoilerForStreamer(const QString &eventId)
{
    // The reveal is the streamer's own: nothing goes to moderators or overlays,
    // only the screens redraw the row with its text.
    if (_parts->runtime->messageModerationController().revealSpoilerForStreamer(eventId))
        notifyUnlessShutDown();
}

// Shared path of hiding, marking as spoiler and restoring. The disposition is set first and speech
// is dealt with second; if setting it throws, the exception reaches the caller and speech is left
// alone.
QCoro::Task<void> DesktopCoreController::setDisposition(QString eventId, MessageModerationDisposition disposition,
                                                        MessageDispositionCheck check)
{
    const LifetimeToken alive = _lifetime.token();
    QCoro::Task<UnifiedEvent> setting =
        _parts->runtime->messageModerationController().setDisposition(eventId, disposition, std::move(check));
    co_await std::move(setting);
    // Hidden and spoiler messages go on to be suppressed in speech. A restored message stops here,
    // so restoring does not bring back speech that was suppressed earlier.
    if (!alive || disposition == MessageModerationDisposition::visible)
        co_return;
    co_await _wiring->speech->suppressEvent(eventId);
}

QCoro::Task<void> DesktopCoreController::hideMessage(QString eventId)
{
    co_await setDisposition(std::move(eventId), MessageModerationDisposition::hidden);
}

QCoro::Task<void> DesktopCoreController::markMessageAsSpoiler(QString eventId)
{
    co_await setDisposition(std::move(eventId), MessageModerationDisposition::spoiler);
}

QCoro::Task<void> DesktopCoreController::restoreMessage(QString eventId)
{
    // Goes through the same path as hiding, with the disposition that skips the speech step.
    co_await setDisposition(std::move(eventId), MessageModerationDisposition::visible);
}

std::optional<PinnedMessageState> DesktopCoreController::pinnedMessage() const
{
    // Demo data shows no pin, whatever the runtime's controller holds.
    if (_demoData)
        return std::nullopt;
    return _parts->runtime->pinnedMessageController().current();
}

QCoro::Task<void> DesktopCoreController::setPinnedMessage(QString text, std::chrono::milliseconds duration)
{
    // The duration arrives in milliseconds and is converted to the clock's own unit. The work is
    // done without suspending; the coroutine form just gives callers a task to await.
    _parts->runtime->pinnedMessageController().set(text, std::chrono::duration_cast<Clock::Duration>(duration));
    co_return;
}

QCoro::Task<void> DesktopCoreController::clearPinnedMessage()
{
    _parts->runtime->pinnedMessageController().clear();
    co_return;
}

std::optional<UserOverride> DesktopCoreController::userOverrideFor(const PlatformUser &user) const
{
    return _parts->runtime->identityResolver().overrideFor(user);
}

bool DesktopCoreController::isTtsEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    // Speech is on unless an override says otherwise: no override and an override with this flag
    // unset both give true, and a stored false turns it off. The widget and music checks below
    // follow the same rule, and saveUserPreferencesNow relies on it by not storing true.
    return !found || found->ttsEnabled().value_or(true);
}

bool DesktopCoreController::isWidgetMessagesEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->widgetMessagesEnabled().value_or(true);
}

bool DesktopCoreController::isMusicRequestsEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->musicRequestsEnabled().value_or(true);
}

std::optional<QString> DesktopCoreController::ttsVoiceOverrideFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    if (!found || !found->voiceOverride())
        return std::nullopt;
    // A voice of nothing but spaces counts as no override, matching the trimming in
    // setUserTtsVoiceOverride, so the two can be compared directly.
    const QString voice = found->voiceOverride()->trimmed();
    return voice.isEmpty() ? std::nullopt : std::optional<QString>(voice);
}

UserOverride DesktopCoreController::overrideSeed(const PlatformUser &user) const
{
    // Edits start from the existing override, so a change to one setting builds on the others
    // already stored. A viewer without one starts from a blank override that carries just the
    // platform and user id.
    if (std::optional<UserOverride> existing = userOverrideFor(user))
        return *existing;
    return UserOverride(user.platform(), user.platformUserId());
}

void DesktopCoreController::commitUserOverride(const UserOverride &override)
{
    IdentityResolver &identities = _parts->runtime->identityResolver();
    // An override with all five settings unset says nothing beyond the defaults, so its entry is
    // removed instead of being kept empty. A viewer whose sole setting was speech off loses the
    // entry when speech is turned on again. A new override setting must be added to this
    // condition, or an override holding just that setting would be dropped.
    if (!override.customName() && !override.ttsEnabled() && !override.widgetMessagesEnabled() &&
        !override.musicRequestsEnabled() && !override.voiceOverride())
        identities.removeOverride(override.key());
    else
        identities.upsertOverride(override);
}

QCoro::Task<void> DesktopCoreController::saveUserPreferences(PlatformUser user, std::optional<QString> customName,
                                                             bool ttsEnabled, bool widgetMessagesEnabled,
                                                             bool musicRequestsEnabled)
{
    // The saving itself does not suspend, so the work is finished by the time the returned task
    // completes.
    saveUserPreferencesNow(user, std::move(customName), ttsEnabled, widgetMessagesEnabled, musicRequestsEnabled);
    co_return;
}

void DesktopCoreController::saveUserPreferencesNow(const PlatformUser &user, std::optional<QString> customName,
                                                   bool ttsEnabled, bool widgetMessagesEnabled,
                                                   std::optional<bool> musicRequestsEnabled)
{
    // The name and flags have to be read before the override is committed; afterwards they would
    // already show the new values and the comparison below would find no change.
    const QString nameBefore = resolveUser(user).displayName();
    const bool speechBefore = isTtsEnabledFor(user);
    const bool musicBefore = isMusicRequestsEnabledFor(user);
    if (customName) {
        // The name is made well-formed and then trimmed. An empty result becomes no custom name,
        // so clearing the field gives the viewer the resolver's own name again.
        const QString name = ensureWellFormedUnicode(*customName).trimmed();
        customName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    // Stores just the departure from the default: true becomes unset and false stays false. With
    // all three switches on, no custom name and no voice override, nothing is left and
    // commitUserOverride removes the entry.
    const auto falseOrNone = [](bool value) { return value ? std::nullopt : std::optional<bool>(false); };
    // A music value that was not given falls back to the one read above. If music requests were
    // off, the missing value becomes false and is stored as false again; if they were on, it
    // becomes true and stays unset.
    commitUserOverride(overrideSeed(user).copyWith({
        .customName = customName,
        .ttsEnabled = falseOrNone(ttsEnabled),
        .widgetMessagesEnabled = falseOrNone(widgetMessagesEnabled),
        .musicRequestsEnabled = falseOrNone(musicRequestsEnabled.value_or(musicBefore)),
    }));
    // Speech is refreshed when the viewer's name or speech switch has really changed. A change to
    // the widget or music switch alone skips this, but the screens are notified in either case.
    if (resolveUser(user).displayName() != nameBefore || isTtsEnabledFor(user) != speechBefore)
        _wiring->speech->refreshUser(user);
    notifyUnlessShutDown();
}

QCoro::Task<void> DesktopCoreController::setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId)
{
    if (voiceId) {
        // Trimming comes before the comparison, so " voice " equals a stored "voice", and a blank
        // id equals having no override. Neither case then causes a save, a speech refresh or a
        // notification.
        const QString trimmed = voiceId->trimmed();
        voiceId = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }
    if (voiceId == ttsVoiceOverrideFor(user))
        co_return;
    commitUserOverride(overrideSeed(user).copyWith({.voiceOverride = voiceId}));
    _wiring->speech->refreshUser(user);
    notifyUnlessShutDown();
}

QStringList DesktopCoreController::blacklistWords() const
{
    QStringList words = _parts->runtime->policyEngine().blacklist();
    // The sort works on a local copy, so callers get a steady order while the policy engine's own
    // list keeps its own.
    words.sort();
    return words;
}

void DesktopCoreController::publishBlacklistChange()
{
    // The blacklist is part of the state built for moderators, so a change has to reach the relay
    // as well as the screens. Callers update the policy engine first, otherwise the old words
    // would be sent.
    relayUpdate();
    notifyUnlessShutDown();
}

QCoro::Task<void> DesktopCoreController::addBlacklistWord(QString word)
{
    const QString normalized = BlacklistRule::normalize(word);
    PolicyEngine &policy = _parts->runtime->policyEngine();
    // The comparison uses the normalized form, the same one that is stored. A word already listed
    // ends here without a write or a notification.
    if (policy.blacklist().contains(normalized))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // The store is written before the policy engine. If the write throws, the words in force stay
    // as they were and no change is published.
    co_await _parts->blacklistStore->add(normalized);
    // The word is saved even when the controller is gone by now; what is skipped is the update in
    // memory, since the policy engine reference may no longer be valid.
    if (!alive)
        co_return;
    policy.addBlacklistWord(normalized);
    publishBlacklistChange();
}

QCoro::Task<void> DesktopCoreController::updateBlacklistWord(QString oldWord, QString newWord)
{
    const QString previous = BlacklistRule::normalize(oldWord);
    const QString next = BlacklistRule::normalize(newWord);
    // Two spellings with the same normalized form need no change. This comes before the lookup, so
    // such a call returns quietly even for a word that is not listed.
    if (previous == next)
        co_return;
    PolicyEngine &policy = _parts->runtime->policyEngine();
    // Editing a word that is not listed is an error for the caller, unlike removing one, which
    // returns quietly.
    if (!policy.blacklist().contains(previous))
        throw StateError(QStringLiteral("Blacklist word does not exist."));
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->blacklistStore->replace(previous, next);
    if (!alive)
        co_return;
    // Both steps follow the awaited write with no suspension between them, and the change is
    // published once after them, so moderators are not sent a list lacking both words.
    policy.removeBlacklistWord(previous);
    policy.addBlacklistWord(next);
    publishBlacklistChange();
}

QCoro::Task<void> DesktopCoreController::removeBlacklistWord(QString word)
{
    const QString normalized = BlacklistRule::normalize(word);
    PolicyEngine &policy = _parts->runtime->policyEngine();
    // Removing a word that is not listed is already done, so neither the store nor the screens are
    // touched.
    if (!policy.blacklist().contains(normalized))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->blacklistStore->remove(normalized);
    if (!alive)
        co_return;
    policy.removeBlacklistWord(normalized);
    publishBlacklistChange();
}

// --- Moderators' relay ------------------------------------------------------------

QCoro::Task<void> DesktopCoreController::initializeModeratorProjection()
{
    LumoraCoreRuntime &core = *_parts->runtime;
    SessionManager *sessions = &core.sessionManager();
    Clock &clock = *_environment.clock;
    // The projection gets its data through callbacks and references into this controller and the
    // runtime, so both must outlive it. The session id and the events are asked for on demand,
    // which keeps them current.
    auto projection = std::make_unique<ModeratorLiveProjection>(
        [sessions] { return sessions->activeSessionId(); },
        [this](const UnifiedEvent &event) {
            // The event filter asks for the projected session at each call, as the workspace may
            // switch sessions. Without a projection it passes no session id.
            return LiveWorkspaceEventProjectionPolicy::allows(realConnectionFor(event.platform()), event,
                                                              _projection ? _projection->projectedSessionId()
                                                                          : std::nullopt);
        },
        core.eventBus(),
        [this, &clock]() {
            const StreamEventsPanelProjectionResult result =
                StreamEventsPanelProjection::project(liveEventsForWidgets(), clock.now());
            return ModeratorEventsPanel{result.events, result.nextDeadline};
        },
        core.eventRepository(), core.identityResolver(), [this] { return liveEventsForWidgets(); },
        core.messageImportanceController(), core.messageModerationController(),
        [sessions](QObject *context, std::function<void(const std::optional<QString> &)> listener) {
            // The connection is tied to the context object, so it ends when that object is
            // destroyed. The listener gets just the session id, or nothing when no session is
            // active.
            return QObject::connect(sessions, &SessionManager::activeSessionChanged, context,
                                    [listener](const std::optional<LumoraSession> &session) {
                                        listener(session ? std::optional<QString>(session->sessionId())
                                                         : std::nullopt);
                                    });
        },
        clock);
    // The reference stays valid after the pointer is moved, because moving a unique_ptr does not
    // move the object. Storing the projection first gives it an owner while initialize is
    // suspended.
    ModeratorLiveProjection &built = *projection;
    _parts->moderatorProjection = std::move(projection);
    co_await built.initialize();
}

ModerationRelayStatus DesktopCoreController::moderationRelayStatus() const
{
    // Until startModerationRelay has created the relay, the status is stopped and there is no
    // error.
    return _wiring->moderationRelay ? _wiring->moderationRelay->status() : ModerationRelayStatus::stopped;
}

std::optional<QString> DesktopCoreController::moderationRelayError() const
{
    return _wiring->moderationRelay ? _wiring->moderationRelay->errorMessage() : std::nullopt;
}

void DesktopCoreController::startModerationRelay()
{
    const Translator *translator = _environment.translator;
    // Without a translator the key itself is shown. The translator pointer is copied into the
    // callable, which the authorizer and the relay receive.
    const auto localize = [translator](const QString &key) { return translator ? translator->text(key) : key; };
    // The order matters: the command handler refers to the target and the authorizer, and the
    // relay calls the handler. These members must therefore stay in place as long as the relay can
    // deliver commands.
    _moderationTarget = std::make_unique<DesktopCoreModerationTarget>(*this);
    // A command runs only for an enabled moderator of the room who holds
    // the rights it needs on what it acts on, by a moderator list that is
    // no older than the authorizer's limit.
    _relayAccess = std::make_unique<ModeratorCommandAuthorizer>(moderationManagement(), *_environment.clock, localize);
    _relayCommands = std::make_unique<ModerationRelayCommandHandler>(*_moderationTarget, *_relayAccess);
    ModerationRelayCommandHandler *handler = _relayCommands.get();
    // The relay takes over the moderator projection, leaving the pointer in _parts empty.
    // initializeModeratorProjection therefore has to store it before this runs.
    _wiring->moderationRelay = std::make_unique<ModerationRelayController>(
        std::make_unique<ModerationRelayApi>(_environment.apiBaseUrl, _auth.accessTokenProvider(), *_environment.clock),
        [handler](ModerationRelayCommand command) { return handler->handle(std::move(command)); },
        [this] { return moderatorRuntimeState(); }, std::move(_parts->moderatorProjection), *_environment.clock,
        localize);
    // The authorizer and the change listener are attached before start, so neither misses what the
    // relay reports from then on.
    _relayAccess->followRelay(*_wiring->moderationRelay);
    connect(_wiring->moderationRelay.get(), &ModerationRelayController::changed, this,
            [this] { notifyUnlessShutDown(); });
    _wiring->moderationRelay->start();
}

// --- Moderators' view ----------------------------------------------------------------

ModeratorRuntimeState DesktopCoreController::moderatorRuntimeState() const
{
    // Gathers a new snapshot at each call from speech, the summary, the pin, the voices, the
    // platforms and the workspace markers. The relay gets it through the callback given in
    // startModerationRelay, so code that changes one of these sources has to ask for a relay
    // update itself.
    ModeratorRuntimeState state;
    const TtsSnapshot speech = _wiring->speech->snapshot();
    const SummaryVoiceController &summaryVoice = *_wiring->summaryVoice;
    // The first item being played is the one reported; waiting items add to the queue depth alone.
    // The speaker is resolved so that moderators get the streamer's name for the viewer beside the
    // platform's name.
    for (const TtsQueueItem &item : speech.items) {
        if (item.state() != TtsQueueItemState::playing)
            continue;
        const ResolvedPlatformUser speaker = _parts->runtime->identityResolver().resolve(item.user());
        state.tts = {true, item.eventId(), speaker.displayName(), speaker.platformDisplayName(), item.processedText()};
        break;
    }
    // The summary voice is reported when no speech item is playing. It has a single speaker name,
    // which fills both name fields.
    if (!state.tts.playing && summaryVoice.isSpeaking())
        state.tts = {true, summaryVoice.currentRequestId(), summaryVoice.currentSpeaker(), summaryVoice.currentSpeaker(),
                     summaryVoice.currentText()};
    // Speech items of every state are counted, the playing one included: three items and a summary
    // queue of two give a depth of five.
    state.queueDepth = int(speech.items.size()) + summaryVoice.totalQueueLength();
    if (const std::optional<PinnedMessageState> &pin = _parts->runtime->pinnedMessageController().current())
        state.pin = ModeratorPinnedMessage{pin->id(), pin->text(), pin->expiresAt()};
    for (const VoiceDescriptor &voice : _wiring->voiceCatalog->filteredVoices())
        state.voices << ModeratorVoice{voice.id(), voice.shortName(), voice.languageCodes()};
    state.globalVoiceId = _wiring->voiceCatalog->preferences().globalVoiceId();
    // The active and the projected session may differ, so each platform's state is worked out from
    // both.
    const std::optional<LumoraSession> active = activeSession();
    const std::optional<LumoraSession> projected = _projection ? _projection->projectedSession() : std::nullopt;
    for (const PlatformConnection &connection : latestConnections())
        state.platforms << moderatorPlatformRuntimeState(connection, active, projected);
    const SummarySettings &settings = _parts->summary->settings();
    const SummarySnapshot snapshot = _parts->summary->snapshot();
    // Filled by position, so the order must match the fields of the summary state. Moderators
    // learn that the last summary failed, but not the error text.
    state.summary = {settings.enabled(),
                     summaryTriggerModeId(),
                     snapshot.pendingCount,
                     settings.messageThreshold(),
                     settings.intervalMinutes(),
                     toName(snapshot.state),
                     snapshot.lastError.has_value()};
    state.streamerImportantMessagesVisible = _streamerImportantMessagesVisible;
    state.blacklistWords = blacklistWords();
    if (active)
        state.activeSessionId = active->sessionId();
    // Adding a marker depends on an active session, while the markers listed below are those of
    // the projected one. A past session can thus show its markers with adding switched off.
    state.canAddStreamMarker = active.has_value();
    for (const StreamMarker &marker : _wiring->workspaceMarkers) {
        ModeratorStreamMarker entry{marker.markerId(),
                                    marker.sessionId(),
                                    marker.capturedAt(),
                                    marker.markedAt(),
                                    marker.description(),
                                    marker.createdAt(),
                                    marker.updatedAt(),
                                    toName(marker.createdBy().role()),
                                    marker.createdBy().displayName(),
                                    marker.createdBy().moderatorUserId(),
                                    {}};
        // Offsets are sent as seconds with a fraction, so 1500 milliseconds becomes 1.5.
        for (const StreamMarkerPlatformTimestamp &timestamp : marker.platformTimestamps())
            entry.platformTimestamps << ModeratorStreamMarkerTimestamp{
                timestamp.platform, timestamp.streamId, timestamp.liveSessionId,
                std::chrono::duration<double>(timestamp.offset).count()};
        state.streamMarkers << entry;
    }
    return state;
}
