/*
 * Holds the state of a desktop core in plain fields, so that a test can set it up directly and
 * screens can read and change it. A typical setter records its call, changes the fields, bumps the
 * revision notifier of its area and then notifies. The constructor's handlers on `changed` derive
 * two more revisions, for workspace settings and speech, by comparing the fields with what they
 * last saw. History, markers, hotkeys and demo data are worked out from in-memory lists. The
 * coroutines await nothing but each other or the base class.
 */
#include "fake_desktop_core.h"

#include "core/common/lumora_exception.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/hotkeys/domain/lumora_hotkey_action.h"
#include "features/stream_markers/application/stream_marker_service.h"
#include "ui/localization/event_summary_text.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// What a speech screen can show of the speech snapshot.
bool sameSpeech(const TtsSnapshot &a, const TtsSnapshot &b)
{
    if (a.enabled != b.enabled || a.lastError != b.lastError || a.received != b.received || a.spoken != b.spoken ||
        a.skipped != b.skipped || a.failed != b.failed || a.cleared != b.cleared || a.dropped != b.dropped ||
        a.filtered != b.filtered || a.muted != b.muted || a.items.size() != b.items.size())
        return false;
    // The sizes were found equal above, so one index serves both lists. Items are compared by
    // position: the same items in another order count as a change.
    for (qsizetype i = 0; i < a.items.size(); ++i) {
        const TtsQueueItem &x = a.items[i];
        const TtsQueueItem &y = b.items[i];
        if (x.id() != y.id() || x.state() != y.state() || x.messageText() != y.messageText() ||
            x.user().displayName() != y.user().displayName() || x.user().platform() != y.user().platform())
            return false;
    }
    return true;
}

} // namespace

FakeDesktopCore::FakeDesktopCore(QObject *parent) : FakeStreamWorkspace<DesktopCoreFacade>(parent)
{
    rankingsWidth = 320;
    liveColumnWidth = 320;
    panelOrder = defaultStreamPanelOrder();
    topLikersPanel = true;
    topDonatorsPanel = true;
    liveViewersPanel = true;
    moderationEventsInChat = true;
    summaryThreshold = 50;
    summaryInterval = 10;
    // Every stored change of the workspace fields (widths, heights, flags)
    // raises `settingsRevision` before it notifies; the notifier follows it.
    connect(this, &FakeDesktopCore::changed, this, [this, seen = settingsRevision]() mutable {
        // `seen` belongs to the lambda and lasts from one notification to the next, which is why
        // the lambda is mutable. Two raises before one notification give a single bump, and a
        // notification about something else gives none.
        if (settingsRevision == seen)
            return;
        seen = settingsRevision;
        _workspaceSettingsRevision->bump();
    });
    // Like the controller, the speech queue's own notifier moves only when
    // the speech snapshot changed, whatever else a notification carries.
    connect(this, &FakeDesktopCore::changed, this, [this, seen = tts]() mutable {
        // `seen` is a full copy of the snapshot, since tests can alter `tts` in place. A
        // difference outside the fields sameSpeech() compares neither bumps the notifier nor
        // refreshes the copy.
        if (sameSpeech(tts, seen))
            return;
        seen = tts;
        _ttsQueueRevision->bump();
    });
}

void FakeDesktopCore::clearStatusMessage()
{
    // With no message there is nothing to clear, and listeners are not woken.
    if (!status)
        return;
    status.reset();
    notify();
}

QCoro::Task<void> FakeDesktopCore::shutdown()
{
    ++shutdowns;
    co_return;
}

void FakeDesktopCore::setFlag(bool &field, bool value, const char *call)
{
    // The call is recorded even when the value stays the same, so a test can see a redundant
    // request. Only a real change goes on to raise the revision, and it must do so before
    // notify(), because the constructor's handler compares revisions during the notification.
    calls << QStringLiteral("%1 %2").arg(QString::fromLatin1(call)).arg(value);
    if (field == value)
        return;
    field = value;
    ++settingsRevision;
    notify();
}

QCoro::Task<void> FakeDesktopCore::setShowMusicWorkspacePanel(bool show)
{
    // Unlike setFlag(), this raises the revision and notifies even when the panel already has the
    // requested state.
    enter(QStringLiteral("setShowMusicWorkspacePanel"), QString::number(show));
    musicPanelShown = show;
    ++settingsRevision;
    notify();
    co_return;
}

QCoro::Task<QList<StreamMarker>> FakeDesktopCore::streamMarkersForSession(QString sessionId)
{
    QList<StreamMarker> result;
    for (const StreamMarker &marker : std::as_const(markers))
        if (marker.sessionId() == sessionId)
            result.append(marker);
    // Markers are ordered by marked time, then by creation time. Those equal in both keep their
    // stored order, because the sort is stable.
    std::stable_sort(result.begin(), result.end(), [](const StreamMarker &a, const StreamMarker &b) {
        return a.markedAt() != b.markedAt() ? a.markedAt() < b.markedAt() : a.createdAt() < b.createdAt();
    });
    co_return result;
}

QCoro::Task<StreamMarker> FakeDesktopCore::createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                              std::optional<QString> description, QString sessionId,
                                                              StreamMarkerAuthor createdBy)
{
    enter(QStringLiteral("createStreamMarker"), sessionId);
    // The id comes from the number of stored markers: with two stored, the new one is "marker-3".
    // The marked time is the captured time plus the adjustment, so a negative adjustment marks an
    // earlier moment. Both record times are `markerNow`, which keeps them predictable in a test.
    StreamMarker marker(QStringLiteral("marker-%1").arg(markers.size() + 1), sessionId, capturedAt,
                        capturedAt + adjustment, std::move(description), markerNow, markerNow, std::move(createdBy),
                        {});
    markers.append(marker);
    notify();
    co_return marker;
}

QCoro::Task<StreamMarker> FakeDesktopCore::updateStreamMarker(std::chrono::microseconds adjustment,
                                                              std::optional<QString> description, StreamMarker marker)
{
    enter(QStringLiteral("updateStreamMarker"), marker.markerId());
    // The adjustment counts from the captured time, not from the previous marked time. Adjusting
    // by 5 s and later by 8 s therefore ends at 8 s after the capture, not 13. The creation time,
    // author and platform timestamps are carried over.
    StreamMarker updated(marker.markerId(), marker.sessionId(), marker.capturedAt(), marker.capturedAt() + adjustment,
                         std::move(description), marker.createdAt(), markerNow, marker.createdBy(),
                         marker.platformTimestamps());
    // When no stored marker has this id the list stays as it is, yet the updated marker is still
    // returned and listeners are notified.
    for (StreamMarker &stored : markers)
        if (stored.markerId() == updated.markerId())
            stored = updated;
    notify();
    co_return updated;
}

QCoro::Task<void> FakeDesktopCore::deleteStreamMarker(StreamMarker marker)
{
    enter(QStringLiteral("deleteStreamMarker"), marker.markerId());
    markers.removeIf([&](const StreamMarker &stored) { return stored.markerId() == marker.markerId(); });
    notify();
    co_return;
}

void FakeDesktopCore::requestQuickMarker(const QString &sessionId, UtcTime capturedAt)
{
    // The sequence starts at 1 and grows with each request while the previous one is still held,
    // so two requests for the same session and time can be told apart.
    quickMarker = StreamMarkerQuickAddRequest{quickMarker ? quickMarker->sequence + 1 : 1, sessionId, capturedAt};
    notify();
}

QList<StreamMarkerPlatformTimestamp>
FakeDesktopCore::previewStreamMarkerTimestampsForSession(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                         const LumoraSession &markedSession) const
{
    return StreamMarkerService::timestampsFor(markedSession, capturedAt + adjustment);
}

// --- Session history ----------------------------------------------------------

QCoro::Task<QList<LumoraSession>> FakeDesktopCore::historySessions(std::optional<qint64> startedBeforeUs, int limit)
{
    enter(QStringLiteral("historySessions"));
    QList<LumoraSession> sessions;
    // The bound is exclusive: passing the start time of the last session received continues with
    // strictly older ones and does not repeat it.
    for (const LumoraSession &stored : std::as_const(historyStore))
        if (!startedBeforeUs || stored.startedAt().micros() < *startedBeforeUs)
            sessions.append(stored);
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const LumoraSession &a, const LumoraSession &b) { return a.startedAt() > b.startedAt(); });
    // A negative limit is raised to 0 and gives an empty list; mid() would take a length of -1 as
    // "everything to the end".
    co_return sessions.mid(0, std::max(limit, 0));
}

QCoro::Task<std::optional<LumoraSession>> FakeDesktopCore::historySession(QString sessionId)
{
    for (const LumoraSession &stored : std::as_const(historyStore))
        if (stored.sessionId() == sessionId)
            co_return stored;
    co_return std::nullopt;
}

QCoro::Task<QList<UnifiedEvent>> FakeDesktopCore::historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                                std::optional<qint64> beforeSequence)
{
    enter(QStringLiteral("historyEvents"), sessionId);
    QList<UnifiedEvent> page;
    // An empty type list means no filter on type. The sequence bound is exclusive, so the first
    // sequence of one page can be passed to fetch the page before it.
    for (const UnifiedEvent &event : std::as_const(historyEventStore))
        if (event.sessionId() == sessionId && (types.isEmpty() || types.contains(event.type())) &&
            (!beforeSequence || event.sequence() < *beforeSequence))
            page.append(event);
    std::sort(page.begin(), page.end(),
              [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
    // The page is cut from the end, keeping the newest events in ascending order. For sequences 1
    // to 250 the first call gives 151 to 250, and a call with 151 as the bound gives 51 to 150.
    constexpr qsizetype pageSize = 100;
    if (page.size() > pageSize)
        page = page.mid(page.size() - pageSize);
    co_return page;
}

QCoro::Task<SessionEventStatistics> FakeDesktopCore::historyStatistics(QString sessionId)
{
    // Statistics a test has set for the session win over counting the stored events.
    if (const auto stored = historyStats.constFind(sessionId); stored != historyStats.constEnd())
        co_return *stored;
    SessionEventStatistics statistics;
    QSet<QString> chatters;
    for (const UnifiedEvent &event : std::as_const(historyEventStore)) {
        if (event.sessionId() != sessionId)
            continue;
        ++statistics.totalEvents;
        if (event.type() == UnifiedEventType::chatMessage) {
            ++statistics.messages;
            // The set holds user keys, so someone who writes five messages adds five to `messages`
            // but one to `uniqueChatters`.
            chatters.insert(event.user().key());
        }
    }
    statistics.uniqueChatters = chatters.size();
    co_return statistics;
}

QCoro::Task<LumoraSession> FakeDesktopCore::mergeHistorySessions(QString sourceSessionId, QString targetSessionId)
{
    enter(QStringLiteral("mergeHistorySessions"), sourceSessionId + QLatin1Char(' ') + targetSessionId);
    const std::optional<LumoraSession> source = co_await historySession(sourceSessionId);
    const std::optional<LumoraSession> target = co_await historySession(targetSessionId);
    // Both sessions must exist and be closed before the end times are dereferenced below. The
    // throw comes before any store is touched, so a refused merge changes nothing.
    if (!source || !target || source->isOpen() || target->isOpen() || sourceSessionId == targetSessionId)
        throw StateError(QStringLiteral("Only two different closed sessions can be merged."));
    // The merged session spans both, including any gap between them: 10:00–11:00 and 13:00–14:00
    // become 10:00–14:00. It keeps the target's id and auto-resume setting, and lists the target's
    // platform streams before the source's.
    const UtcTime endedAt = std::max(*source->endedAt(), *target->endedAt());
    const LumoraSession merged(targetSessionId, std::min(source->startedAt(), target->startedAt()), endedAt,
                               target->autoResumeAllowed(), target->platformStreams() + source->platformStreams());
    historyStore.removeIf([&](const LumoraSession &stored) { return stored.sessionId() == sourceSessionId; });
    for (LumoraSession &stored : historyStore)
        if (stored.sessionId() == targetSessionId)
            stored = merged;
    // Each source event is rebuilt with only its session id replaced. Its sequence number stays,
    // so historyEvents() interleaves the events of both sessions by their original numbers.
    for (UnifiedEvent &event : historyEventStore)
        if (event.sessionId() == sourceSessionId)
            event = UnifiedEvent(event.eventId(), event.schemaVersion(), event.type(), event.platform(),
                                 event.platformEventId(), event.platformLiveSessionId(), targetSessionId,
                                 event.occurredAt(), event.receivedAt(), event.sequence(), event.user(),
                                 event.payload(), event.policy(), event.sharedMetadata(), event.rawData());
    notify();
    co_return merged;
}

QCoro::Task<void> FakeDesktopCore::deleteHistorySession(QString sessionId)
{
    enter(QStringLiteral("deleteHistorySession"), sessionId);
    historyStore.removeIf([&](const LumoraSession &stored) { return stored.sessionId() == sessionId; });
    historyEventStore.removeIf([&](const UnifiedEvent &event) { return event.sessionId() == sessionId; });
    // The current session is dropped as well when it is the deleted one, so that no screen goes on
    // showing a session the history no longer has.
    if (session && session->sessionId() == sessionId)
        session.reset();
    notify();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::resumeHistorySession(QString sessionId)
{
    // The old message goes first, so that a successful resume does not leave an earlier failure on
    // display. Both failure paths below set a new message, notify, and then throw, so the screen
    // and the awaiting caller both learn of it.
    status.reset();
    try {
        enter(QStringLiteral("resumeHistorySession"), sessionId);
    } catch (...) {
        status = exceptionText(std::current_exception());
        notify();
        throw;
    }
    const std::optional<LumoraSession> resumed = co_await historySession(sessionId);
    if (!resumed) {
        status = QStringLiteral("Lumora Session no longer exists.");
        notify();
        throw StateError(*status);
    }
    // A session in `active` takes precedence over the requested one, which must exist all the
    // same.
    session = active ? active : resumed;
    notify();
}

// --- Stream workspace and chat settings -----------------------------------------

const ChatBehaviorSettings &FakeDesktopCore::chatBehaviorSettings() const
{
    // The settings are rebuilt from the fields on each call, so a field a test assigns directly
    // shows up at the next read. The returned reference is to one member that the next call
    // overwrites; copy it to compare the settings before and after a change.
    _chatBehavior = ChatBehaviorSettings().copyWith({
        .showModerationEventsInChat = moderationEventsInChat,
        .speakModerationEvents = speakModerationEvents,
        .showEventsPanel = eventsPanel,
        .showNotesPanel = notesPanel,
        .showTwitchSharedChatMessages = twitchSharedChat,
        .showPlatformBadgesInChat = platformBadgesInChat,
        .showTopLikersPanel = topLikersPanel,
        .showTopDonatorsPanel = topDonatorsPanel,
        .showLiveViewersPanel = liveViewersPanel,
        .streamRankingsWidth = rankingsWidth,
        .streamLiveColumnWidth = liveColumnWidth,
        .streamMusicWidth = musicWidth,
        .streamNotesWidth = notesWidth,
        .streamImportantWidth = importantWidth,
        .streamTopLikersHeight = leftTopHeight,
        .streamLiveViewersHeight = rightTopHeight,
        .streamWorkspacePanelOrder = panelOrder,
    });
    return _chatBehavior;
}

void FakeDesktopCore::swapStreamWorkspacePanels(StreamWorkspacePanel first, StreamWorkspacePanel second)
{
    calls << QStringLiteral("swapStreamWorkspacePanels %1 %2").arg(toName(first), toName(second));
    const qsizetype a = panelOrder.indexOf(first);
    const qsizetype b = panelOrder.indexOf(second);
    // indexOf() gives -1 for a panel that is not in the order. Such a request, or swapping a panel
    // with itself, is recorded but neither raises the revision nor notifies.
    if (first == second || a < 0 || b < 0)
        return;
    panelOrder.swapItemsAt(a, b);
    ++settingsRevision;
    notify();
}

void FakeDesktopCore::bumpAndNotify(RevisionNotifier &revision)
{
    // The revision moves before the general notification, so a listener of either one already
    // finds it raised.
    revision.bump();
    notify();
}

// --- AI summary settings --------------------------------------------------------------------

void FakeDesktopCore::changeSummary(const char *call, const QString &detail, const std::function<void()> &change)
{
    // The summary setters share this path. enter() comes before the change, so if it throws, the
    // field and both revisions stay as they were. Settings and runtime revisions move together,
    // even when the new value equals the old one.
    enter(QString::fromLatin1(call), detail);
    change();
    _summarySettingsRevision->bump();
    bumpAndNotify(*_summaryRuntimeRevision);
}

QCoro::Task<void> FakeDesktopCore::setSummaryEnabled(bool enabled)
{
    changeSummary("setSummaryEnabled", QString::number(enabled), [this, enabled] { summaryOn = enabled; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryTriggerMode(QString modeId)
{
    // Anything but "interval" is stored as "message_count", while enter() is handed the id as the
    // caller gave it, so a test can tell the request from its effect.
    const QString mode = modeId == QStringLiteral("interval") ? modeId : QStringLiteral("message_count");
    changeSummary("setSummaryTriggerMode", modeId, [this, mode] { summaryMode = mode; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryIntervalMinutes(int minutes)
{
    changeSummary("setSummaryIntervalMinutes", QString::number(minutes),
                           [this, minutes] { summaryInterval = minutes; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryMessageThreshold(int threshold)
{
    changeSummary("setSummaryMessageThreshold", QString::number(threshold),
                           [this, threshold] { summaryThreshold = threshold; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryContext(SummaryContext context)
{
    changeSummary("setSummaryContext", context.assistantName, [this, context] {
        // A blank assistant name falls back to "Lumora", whereas a blank game or streamer name is
        // stored as an empty string.
        const QString assistant = context.assistantName.trimmed();
        summaryAssistant = assistant.isEmpty() ? QStringLiteral("Lumora") : assistant;
        summaryGame = context.gameTitle.trimmed();
        summaryStreamer = context.streamerName.trimmed();
    });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryLanguageCode(QString languageCode)
{
    changeSummary("setSummaryLanguageCode", languageCode,
                           [this, languageCode] { summaryLanguage = languageCode; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryPersonality(QString personalityId)
{
    static const QStringList known{QStringLiteral("cute"), QStringLiteral("bandit"), QStringLiteral("poet")};
    // An unknown personality is stored as "none"; the id passed on for the call is the one asked
    // for.
    const QString personality = known.contains(personalityId) ? personalityId : QStringLiteral("none");
    changeSummary("setSummaryPersonality", personalityId,
                           [this, personality] { summaryPersonality = personality; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryCustomInstruction(QString instruction)
{
    // Trimming comes before the cut, so leading spaces do not use up the 200 characters: ten
    // spaces followed by 200 letters keep all the letters.
    changeSummary("setSummaryCustomInstruction", instruction,
                           [this, instruction] { summaryInstruction = instruction.trimmed().left(200); });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummarySpoilerProtectionEnabled(bool enabled)
{
    changeSummary("setSummarySpoilerProtectionEnabled", QString::number(enabled),
                           [this, enabled] { summarySpoilerProtection = enabled; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryExcludeWidgetDisabledUsers(bool exclude)
{
    changeSummary("setSummaryExcludeWidgetDisabledUsers", QString::number(exclude),
                           [this, exclude] { summaryExcludeWidgetDisabled = exclude; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryAddResultToChat(bool add)
{
    changeSummary("setSummaryAddResultToChat", QString::number(add), [this, add] { summaryAddToChat = add; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryVoiceEnabled(bool enabled)
{
    changeSummary("setSummaryVoiceEnabled", QString::number(enabled),
                           [this, enabled] { summaryVoiceOn = enabled; });
    co_return;
}

QString FakeDesktopCore::effectiveSummaryLanguageCode() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return ::effectiveSummaryLanguageCode(summaryLanguage, applicationLanguage);
}

QString FakeDesktopCore::summaryVoiceLabel(const QString &voiceId) const
{
    for (const SummaryVoiceOption &option : summaryVoices)
        if (option.id == voiceId)
            return option.label;
    // A voice id that is no longer in the list still gets a readable label, built from the id
    // itself.
    return voiceId + QStringLiteral(" (unavailable)");
}

QCoro::Task<void> FakeDesktopCore::setSummaryVoice(QString voiceId)
{
    const QString id = voiceId.trimmed();
    // A blank or unknown voice is only recorded, with the id as given: the chosen voice stays and
    // nothing is notified. A known one is stored trimmed.
    if (id.isEmpty() || std::none_of(summaryVoices.begin(), summaryVoices.end(),
                                     [&](const SummaryVoiceOption &option) { return option.id == id; })) {
        calls << QStringLiteral("setSummaryVoice %1").arg(voiceId);
        co_return;
    }
    changeSummary("setSummaryVoice", id, [this, id] { summaryVoice = id; });
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setSummaryVoiceProvider(QString providerId)
{
    calls << QStringLiteral("setSummaryVoiceProvider %1").arg(providerId);
    const bool toGemini = providerId == QStringLiteral("gemini");
    // The request ends here for an unknown provider, for "gemini" without a key, and for the
    // provider already in use.
    if ((!toGemini && providerId != QStringLiteral("lumora-standard")) || (toGemini && !geminiKey) ||
        providerId == summaryVoiceProviderId())
        co_return;
    // Switching provider means choosing its first voice in list order. Going through
    // setSummaryVoice() also moves the summary revisions and notifies. With no voice of that
    // provider in the list, nothing changes.
    for (const SummaryVoiceOption &option : std::as_const(summaryVoices))
        if (summaryVoiceProviderIdFor(option.id) == providerId) {
            co_await setSummaryVoice(option.id);
            co_return;
        }
}

// --- Global hotkeys ------------------------------------------------------------------------------

QList<DesktopCoreFacade::GlobalHotkeyRow> FakeDesktopCore::globalHotkeys() const
{
    QList<GlobalHotkeyRow> rows;
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
        const QString id = lumoraHotkeyActionId(action);
        // An action counts as registered exactly when no error is set for its id, so a test makes
        // a registration fail just by filling `hotkeyErrors`.
        const std::optional<QString> error =
            hotkeyErrors.contains(id) ? std::optional<QString>(hotkeyErrors.value(id)) : std::nullopt;
        // Without a translator the rows carry the text keys themselves.
        const auto worded = [this](const QString &key) { return translator ? translator->text(key) : key; };
        rows.append({.description = worded(lumoraHotkeyActionDescriptionKey(action)),
                     .error = error,
                     .id = id,
                     .label = worded(lumoraHotkeyActionLabelKey(action)),
                     .registered = !error,
                     .shortcut = hotkeyBindings.bindingFor(action).displayLabel()});
    }
    return rows;
}

QCoro::Task<std::optional<QString>> FakeDesktopCore::setGlobalHotkey(QString actionId, GlobalHotkeyKeys keys)
{
    enter(QStringLiteral("setGlobalHotkey"), actionId);
    const std::optional<LumoraHotkeyAction> action = lumoraHotkeyActionFromId(actionId);
    if (!action)
        co_return QStringLiteral("Unknown hotkey action.");
    // A scripted refusal is used up by this attempt, so a second try for the same action goes
    // through. The refused attempt returns before the binding and the recording state are touched,
    // leaving a recording in progress.
    if (hotkeyRefusals.contains(actionId))
        co_return hotkeyRefusals.take(actionId);
    QList<LumoraHotkeyModifier> modifiers;
    if (keys.control)
        modifiers << LumoraHotkeyModifier::control;
    if (keys.alt)
        modifiers << LumoraHotkeyModifier::alt;
    if (keys.shift)
        modifiers << LumoraHotkeyModifier::shift;
    if (keys.meta)
        modifiers << LumoraHotkeyModifier::meta;
    hotkeyBindings = hotkeyBindings.withBinding(*action, LumoraHotkeyBinding(keys.keyCode, keys.keyLabel, modifiers));
    // A stored shortcut ends the recording, whichever action was being recorded.
    recordingHotkey.reset();
    bumpAndNotify(*_hotkeysRevision);
    co_return std::nullopt;
}

QCoro::Task<void> FakeDesktopCore::beginGlobalHotkeyRecording(QString actionId)
{
    enter(QStringLiteral("beginGlobalHotkeyRecording"), actionId);
    // An unknown action leaves any recording in progress as it is and notifies no one.
    if (!lumoraHotkeyActionFromId(actionId))
        co_return;
    recordingHotkey = actionId;
    bumpAndNotify(*_hotkeysRevision);
}

QCoro::Task<void> FakeDesktopCore::cancelGlobalHotkeyRecording()
{
    enter(QStringLiteral("cancelGlobalHotkeyRecording"));
    recordingHotkey.reset();
    bumpAndNotify(*_hotkeysRevision);
    co_return;
}

QCoro::Task<void> FakeDesktopCore::resetGlobalHotkeys()
{
    enter(QStringLiteral("resetGlobalHotkeys"));
    // The default bindings come back and the errors are cleared, whereas refreshGlobalHotkeys()
    // clears the errors but keeps the bindings.
    hotkeyBindings = LumoraHotkeyPreferences::defaults();
    hotkeyErrors.clear();
    bumpAndNotify(*_hotkeysRevision);
    co_return;
}

QCoro::Task<void> FakeDesktopCore::refreshGlobalHotkeys()
{
    enter(QStringLiteral("refreshGlobalHotkeys"));
    hotkeyErrors.clear();
    bumpAndNotify(*_hotkeysRevision);
    co_return;
}

// --- Demo data --------------------------------------------------------------------------------------

QCoro::Task<void> FakeDesktopCore::loadDemoData()
{
    enter(QStringLiteral("loadDemoData"));
    tts.enabled = false;
    tts.items.clear();
    summaryOn = false;
    // The live events are saved only on the first load. Loading again while demo data is shown
    // would otherwise save the demo events over the real ones, and clearDemoData() would bring
    // those back.
    if (!_loadedDemo)
        _liveEventsBeforeDemo = liveEvents;
    _loadedDemo = DemoWorkspaceData::build(markerNow);
    // `demo` points into the optional, so it is set only after the new data is in place, and
    // clearDemoData() nulls it before emptying the optional.
    demo = &*_loadedDemo;
    liveEvents = _loadedDemo->events;
    const QStringList initial = DemoWorkspaceData::initialImportantIds();
    important = QSet<QString>(initial.begin(), initial.end());
    status.reset();
    bumpAndNotify(*_demoDataRevision);
    co_return;
}

void FakeDesktopCore::clearDemoData()
{
    calls << QStringLiteral("clearDemoData");
    // Without loaded demo data the call is only recorded; going on would replace the live events
    // with the empty saved list.
    if (!_loadedDemo)
        return;
    demo = nullptr;
    _loadedDemo.reset();
    // The exchange puts the saved events back and empties the saved list in one step. The
    // important marks are cleared, not restored.
    liveEvents = std::exchange(_liveEventsBeforeDemo, {});
    important.clear();
    bumpAndNotify(*_demoDataRevision);
}

QString FakeDesktopCore::eventSummary(const UnifiedEvent &event) const
{
    // The base class words the summary until a test supplies a translator; from then on the text
    // follows the translator's language.
    if (!translator)
        return FakeStreamWorkspace<DesktopCoreFacade>::eventSummary(event);
    return eventSummaryText(*translator, event);
}

#include "moc_fake_desktop_core.cpp"

QCoro::Task<void> FakeDesktopCore::appendToNote(QString noteId, QString text)
{
    // The base class goes first, and if it throws, the notes controller is not reached. The
    // qualified name is needed, since a plain appendToNote() would call this override again.
    // `notes` may be null, in which case only the base class handles the text.
    co_await FakeStreamWorkspace<DesktopCoreFacade>::appendToNote(noteId, text);
    if (notes)
        notes->append(noteId, text);
}
