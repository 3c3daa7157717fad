#include "fake_desktop_core.h"

#include "core/common/lumora_exception.h"

#include <QDateTime>

#include <algorithm>

void FakeDesktopCore::act(const QString &call)
{
    calls << call;
    if (failNextAction) {
        const QString text = *failNextAction;
        failNextAction.reset();
        throw StateError(text);
    }
}

void FakeDesktopCore::clearStatusMessage()
{
    if (!status)
        return;
    status.reset();
    Q_EMIT changed();
}

QCoro::Task<void> FakeDesktopCore::shutdown()
{
    ++shutdowns;
    co_return;
}

QList<UnifiedEvent> FakeDesktopCore::events() const { return demo ? demo->events : liveEvents; }

QCoro::Task<QList<UnifiedEvent>> FakeDesktopCore::olderLiveEvents(qint64 beforeSequence)
{
    calls << QStringLiteral("olderLiveEvents %1").arg(beforeSequence);
    QList<UnifiedEvent> older;
    for (const UnifiedEvent &event : storedOlderEvents)
        if (event.sequence() < beforeSequence)
            older << event;
    std::sort(older.begin(), older.end(),
              [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
    if (older.size() > 120)
        older = older.mid(older.size() - 120);
    co_return older;
}

bool FakeDesktopCore::shouldShowEventInStreamWorkspace(const UnifiedEvent &) const { return true; }

std::optional<PlatformConnection> FakeDesktopCore::connectionFor(StreamPlatform platform) const
{
    for (const PlatformConnection &connection : platformConnections)
        if (connection.platform() == platform)
            return connection;
    return std::nullopt;
}

QCoro::Task<void> FakeDesktopCore::connectAll()
{
    act(QStringLiteral("connectAll"));
    co_return;
}

QCoro::Task<void> FakeDesktopCore::connectPlatform(StreamPlatform platform)
{
    act(QStringLiteral("connectPlatform %1").arg(toName(platform)));
    co_return;
}

QCoro::Task<void> FakeDesktopCore::startNewWorkspaceSession()
{
    act(QStringLiteral("startNewWorkspaceSession"));
    co_return;
}

QCoro::Task<void> FakeDesktopCore::clearWorkspace()
{
    act(QStringLiteral("clearWorkspace"));
    workspace.reset();
    liveEvents.clear();
    clearAllowed = false;
    Q_EMIT changed();
    co_return;
}

void FakeDesktopCore::storeWidth(double &field, double width, const char *call)
{
    calls << QStringLiteral("%1 %2").arg(QString::fromLatin1(call)).arg(width);
    field = std::clamp(width, 248.0, 720.0);
    ++settingsRevision;
    Q_EMIT changed();
}

void FakeDesktopCore::setFlag(bool &field, bool value, const char *call)
{
    calls << QStringLiteral("%1 %2").arg(QString::fromLatin1(call)).arg(value);
    if (field == value)
        return;
    field = value;
    ++settingsRevision;
    Q_EMIT changed();
}

QCoro::Task<void> FakeDesktopCore::setShowMusicWorkspacePanel(bool show)
{
    act(QStringLiteral("setShowMusicWorkspacePanel %1").arg(show));
    musicPanelShown = show;
    ++settingsRevision;
    Q_EMIT changed();
    co_return;
}

void FakeDesktopCore::setStreamLeftColumnTopHeight(double height)
{
    calls << QStringLiteral("setStreamLeftColumnTopHeight %1").arg(height);
    leftTopHeight = std::clamp(height, 80.0, 2400.0);
    ++settingsRevision;
    Q_EMIT changed();
}

void FakeDesktopCore::setStreamRightColumnTopHeight(double height)
{
    calls << QStringLiteral("setStreamRightColumnTopHeight %1").arg(height);
    rightTopHeight = std::clamp(height, 80.0, 2400.0);
    ++settingsRevision;
    Q_EMIT changed();
}

void FakeDesktopCore::moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                               StreamPanelDropZone zone)
{
    calls << QStringLiteral("moveStreamWorkspacePanel %1 %2 %3")
                 .arg(toName(dragged), toName(target), toName(zone));
    Q_EMIT changed();
}

void FakeDesktopCore::setStreamerImportantMessagesVisible(bool visible)
{
    calls << QStringLiteral("setStreamerImportantMessagesVisible %1").arg(visible);
    if (importantVisible == visible)
        return;
    importantVisible = visible;
    Q_EMIT changed();
}

PlatformUser FakeDesktopCore::resolveUser(const PlatformUser &user) const { return user; }

QString FakeDesktopCore::eventSummary(const UnifiedEvent &event) const
{
    return event.payload() ? event.payload()->summary() : QString();
}

std::optional<UnifiedEvent> FakeDesktopCore::findEvent(const QString &eventId) const
{
    for (const UnifiedEvent &event : events())
        if (event.eventId() == eventId)
            return event;
    return std::nullopt;
}

bool FakeDesktopCore::isMessageImportant(const UnifiedEvent &event) const
{
    return importantIds.contains(event.eventId());
}

QCoro::Task<void> FakeDesktopCore::setMessageImportant(QString eventId, bool important)
{
    act(QStringLiteral("setMessageImportant %1 %2").arg(eventId).arg(important));
    if (important)
        importantIds.insert(eventId);
    else
        importantIds.remove(eventId);
    Q_EMIT changed();
    co_return;
}

QList<UnifiedEvent> FakeDesktopCore::importantMessagesForWorkspace() const
{
    QList<UnifiedEvent> important;
    for (const UnifiedEvent &event : events())
        if (importantIds.contains(event.eventId()))
            important.prepend(event);
    return important;
}

MessageModerationDisposition FakeDesktopCore::messageModerationFor(const UnifiedEvent &event) const
{
    return dispositions.value(event.eventId(), MessageModerationDisposition::visible);
}

bool FakeDesktopCore::isSpoilerRevealedForStreamer(const UnifiedEvent &event) const
{
    return revealedIds.contains(event.eventId());
}

void FakeDesktopCore::revealSpoilerForStreamer(const QString &eventId)
{
    calls << QStringLiteral("revealSpoilerForStreamer %1").arg(eventId);
    if (dispositions.value(eventId) != MessageModerationDisposition::spoiler || revealedIds.contains(eventId))
        return;
    revealedIds.insert(eventId);
    Q_EMIT changed();
}

QCoro::Task<void> FakeDesktopCore::hideMessage(QString eventId)
{
    act(QStringLiteral("hideMessage %1").arg(eventId));
    dispositions.insert(eventId, MessageModerationDisposition::hidden);
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::markMessageAsSpoiler(QString eventId)
{
    act(QStringLiteral("markMessageAsSpoiler %1").arg(eventId));
    dispositions.insert(eventId, MessageModerationDisposition::spoiler);
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::restoreMessage(QString eventId)
{
    act(QStringLiteral("restoreMessage %1").arg(eventId));
    dispositions.remove(eventId);
    revealedIds.remove(eventId);
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setPinnedMessage(QString text, std::chrono::milliseconds duration)
{
    act(QStringLiteral("setPinnedMessage %1 %2").arg(text).arg(duration.count()));
    const UtcTime expires = UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch() + duration.count());
    pin = PinnedMessageState(QStringLiteral("pin-%1").arg(calls.size()), text.trimmed(), expires,
                             active ? std::optional<QString>(active->sessionId()) : std::nullopt);
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::clearPinnedMessage()
{
    act(QStringLiteral("clearPinnedMessage"));
    pin.reset();
    Q_EMIT changed();
    co_return;
}

std::optional<UserOverride> FakeDesktopCore::userOverrideFor(const PlatformUser &user) const
{
    const auto found = overrides.constFind(user.key());
    if (found == overrides.constEnd())
        return std::nullopt;
    return *found;
}

bool FakeDesktopCore::isTtsEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->ttsEnabled().value_or(true);
}

bool FakeDesktopCore::isWidgetMessagesEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->widgetMessagesEnabled().value_or(true);
}

bool FakeDesktopCore::isMusicRequestsEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->musicRequestsEnabled().value_or(true);
}

std::optional<QString> FakeDesktopCore::ttsVoiceOverrideFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return found ? found->voiceOverride() : std::nullopt;
}

QCoro::Task<void> FakeDesktopCore::saveUserPreferences(PlatformUser user, std::optional<QString> customName,
                                                       bool ttsEnabled, bool widgetMessagesEnabled,
                                                       bool musicRequestsEnabled)
{
    act(QStringLiteral("saveUserPreferences %1").arg(user.key()));
    const std::optional<UserOverride> current = userOverrideFor(user);
    overrides.insert(user.key(),
                     UserOverride(user.platform(), user.platformUserId(), customName,
                                  ttsEnabled ? std::nullopt : std::optional<bool>(false),
                                  widgetMessagesEnabled ? std::nullopt : std::optional<bool>(false),
                                  musicRequestsEnabled ? std::nullopt : std::optional<bool>(false),
                                  current ? current->voiceOverride() : std::nullopt));
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId)
{
    act(QStringLiteral("setUserTtsVoiceOverride %1 %2").arg(user.key(), voiceId.value_or(QString())));
    const std::optional<UserOverride> current = userOverrideFor(user);
    UserOverride base = current ? *current : UserOverride(user.platform(), user.platformUserId());
    overrides.insert(user.key(), base.copyWith({.voiceOverride = voiceId}));
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::addBlacklistWord(QString word)
{
    act(QStringLiteral("addBlacklistWord %1").arg(word));
    const QString normalized = word.trimmed().toLower();
    if (!blacklist.contains(normalized)) {
        blacklist << normalized;
        blacklist.sort();
    }
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::updateBlacklistWord(QString oldWord, QString newWord)
{
    act(QStringLiteral("updateBlacklistWord %1 %2").arg(oldWord, newWord));
    const qsizetype index = blacklist.indexOf(oldWord.trimmed().toLower());
    if (index < 0)
        throw StateError(QStringLiteral("Blacklist word does not exist."));
    blacklist[index] = newWord.trimmed().toLower();
    blacklist.sort();
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::removeBlacklistWord(QString word)
{
    act(QStringLiteral("removeBlacklistWord %1").arg(word));
    blacklist.removeAll(word.trimmed().toLower());
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setTtsEnabled(bool enabled)
{
    act(QStringLiteral("setTtsEnabled %1").arg(enabled));
    speech.enabled = enabled;
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::clearTtsQueue()
{
    act(QStringLiteral("clearTtsQueue"));
    speech.items.clear();
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> FakeDesktopCore::skipCurrentTts()
{
    act(QStringLiteral("skipCurrentTts"));
    if (!speech.items.isEmpty())
        speech.items.removeFirst();
    Q_EMIT changed();
    co_return;
}

QString FakeDesktopCore::ttsVoiceLabel(const QString &voiceId) const
{
    for (const auto &[id, label] : voices)
        if (id == voiceId)
            return label;
    return voiceId + QStringLiteral(" (unavailable)");
}

QCoro::Task<void> FakeDesktopCore::markMainTtsSetupPromptShown()
{
    act(QStringLiteral("markMainTtsSetupPromptShown"));
    promptForTtsSetup = false;
    co_return;
}

QCoro::Task<void> FakeDesktopCore::appendToNote(QString noteId, QString text)
{
    act(QStringLiteral("appendToNote %1").arg(noteId));
    noteAppends[noteId] += text;
    co_return;
}

double FakeDesktopCore::summaryProgress() const
{
    if (summaryMode != QStringLiteral("message_count") || summaryThreshold <= 0)
        return 0;
    return std::clamp(static_cast<double>(summaryCollected) / summaryThreshold, 0.0, 1.0);
}

QCoro::Task<void> FakeDesktopCore::generateSummaryNow()
{
    act(QStringLiteral("generateSummaryNow"));
    co_return;
}

QCoro::Task<QList<StreamMarker>> FakeDesktopCore::streamMarkersForSession(QString sessionId)
{
    QList<StreamMarker> result;
    for (const StreamMarker &marker : std::as_const(markers))
        if (marker.sessionId() == sessionId)
            result.append(marker);
    std::stable_sort(result.begin(), result.end(), [](const StreamMarker &a, const StreamMarker &b) {
        return a.markedAt() != b.markedAt() ? a.markedAt() < b.markedAt() : a.createdAt() < b.createdAt();
    });
    co_return result;
}

QCoro::Task<StreamMarker> FakeDesktopCore::createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                              std::optional<QString> description, QString sessionId,
                                                              StreamMarkerAuthor createdBy)
{
    act(QStringLiteral("createStreamMarker ") + sessionId);
    StreamMarker marker(QStringLiteral("marker-%1").arg(markers.size() + 1), sessionId, capturedAt,
                        capturedAt + adjustment, std::move(description), markerNow, markerNow, std::move(createdBy),
                        {});
    markers.append(marker);
    Q_EMIT changed();
    co_return marker;
}

QCoro::Task<StreamMarker> FakeDesktopCore::updateStreamMarker(std::chrono::microseconds adjustment,
                                                              std::optional<QString> description, StreamMarker marker)
{
    act(QStringLiteral("updateStreamMarker ") + marker.markerId());
    StreamMarker updated(marker.markerId(), marker.sessionId(), marker.capturedAt(), marker.capturedAt() + adjustment,
                         std::move(description), marker.createdAt(), markerNow, marker.createdBy(),
                         marker.platformTimestamps());
    for (StreamMarker &stored : markers)
        if (stored.markerId() == updated.markerId())
            stored = updated;
    Q_EMIT changed();
    co_return updated;
}

QCoro::Task<void> FakeDesktopCore::deleteStreamMarker(StreamMarker marker)
{
    act(QStringLiteral("deleteStreamMarker ") + marker.markerId());
    markers.removeIf([&](const StreamMarker &stored) { return stored.markerId() == marker.markerId(); });
    Q_EMIT changed();
    co_return;
}

void FakeDesktopCore::requestQuickMarker(const QString &sessionId, UtcTime capturedAt)
{
    quickMarker = StreamMarkerQuickAddRequest{quickMarker ? quickMarker->sequence + 1 : 1, sessionId, capturedAt};
    Q_EMIT changed();
}

#include "moc_fake_desktop_core.cpp"
