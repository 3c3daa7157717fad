#include "support/fake_stream_workspace_facade.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/policy/domain/blacklist_rule.h"

#include <QUrl>

#include <algorithm>

FakeStreamWorkspaceFacade::FakeStreamWorkspaceFacade(QObject *parent) : StreamWorkspaceFacade(parent) {}

FakeStreamWorkspaceFacade::~FakeStreamWorkspaceFacade() = default;

void FakeStreamWorkspaceFacade::enter(const QString &action)
{
    calls.append(action);
    const auto failure = failNext.find(action);
    if (failure != failNext.end()) {
        const QString text = failure.value();
        failNext.erase(failure);
        throw StateError(text);
    }
}

QList<UnifiedEvent> FakeStreamWorkspaceFacade::events() const
{
    return liveEvents;
}

QCoro::Task<QList<UnifiedEvent>> FakeStreamWorkspaceFacade::olderLiveEvents(qint64 beforeSequence)
{
    olderRequests.append(beforeSequence);
    if (olderLiveEventsHandler) {
        auto handler = olderLiveEventsHandler;
        co_return co_await handler(beforeSequence);
    }
    if (demo || !session)
        co_return QList<UnifiedEvent>();
    QList<UnifiedEvent> below;
    for (const UnifiedEvent &event : storedEvents)
        if (event.sequence() < beforeSequence)
            below.append(event);
    std::sort(below.begin(), below.end(),
              [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
    if (below.size() > 120)
        below = below.mid(below.size() - 120);
    co_return below;
}

bool FakeStreamWorkspaceFacade::shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const
{
    if (hiddenFromWorkspace.contains(event.eventId()))
        return false;
    if (!twitchSharedChat && event.platform() == StreamPlatform::twitch) {
        const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
        if (chat && chat->sharedSource())
            return false;
    }
    return true;
}

std::optional<PlatformConnection> FakeStreamWorkspaceFacade::connectionFor(StreamPlatform platform) const
{
    for (const PlatformConnection &connection : platformConnections)
        if (connection.platform() == platform)
            return connection;
    return std::nullopt;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::connectAll()
{
    enter(QStringLiteral("connectAll"));
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::connectPlatform(StreamPlatform)
{
    enter(QStringLiteral("connectPlatform"));
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::startNewWorkspaceSession()
{
    enter(QStringLiteral("startNewWorkspaceSession"));
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::clearWorkspace()
{
    enter(QStringLiteral("clearWorkspace"));
    liveEvents.clear();
    notify();
    co_return;
}

void FakeStreamWorkspaceFacade::setWidth(double &field, double width)
{
    const double clamped = std::clamp(width, 248.0, 720.0);
    if (std::abs(clamped - field) < 0.1)
        return;
    field = clamped;
    ++settingsRevision;
    notify();
}

void FakeStreamWorkspaceFacade::setHeight(std::optional<double> &field, double height)
{
    const double clamped = std::clamp(height, 80.0, 2400.0);
    if (field && *field == clamped)
        return;
    field = clamped;
    ++settingsRevision;
    notify();
}

void FakeStreamWorkspaceFacade::moveStreamWorkspacePanel(StreamWorkspacePanel, StreamWorkspacePanel,
                                                         StreamPanelDropZone)
{
    calls.append(QStringLiteral("moveStreamWorkspacePanel"));
    notify();
}

void FakeStreamWorkspaceFacade::setStreamerImportantMessagesVisible(bool visible)
{
    if (importantVisible == visible)
        return;
    importantVisible = visible;
    notify();
}

PlatformUser FakeStreamWorkspaceFacade::resolveUser(const PlatformUser &user) const
{
    const QString key = user.key();
    const QString name = customNames.value(key, user.displayName());
    std::optional<QString> avatar = user.avatarUrl();
    if (avatarOverrides.contains(key))
        avatar = avatarOverrides.value(key);
    return PlatformUser(user.platform(), user.platformUserId(), name, avatar, user.roles(), user.badges());
}

QString FakeStreamWorkspaceFacade::eventSummary(const UnifiedEvent &event) const
{
    return event.payload()->summary();
}

QString FakeStreamWorkspaceFacade::resolvePlatformMediaUrl(const QString &url) const
{
    const QString trimmed = url.trimmed();
    const QUrl parsed(trimmed);
    if (parsed.scheme() == QLatin1String("https") && parsed.host().endsWith(QLatin1String("static-cdn.jtvnw.net")))
        return QStringLiteral("https://api.example.test/platform-media/image?url=") +
               QString::fromUtf8(QUrl::toPercentEncoding(trimmed));
    return trimmed;
}

const UnifiedEvent *FakeStreamWorkspaceFacade::findEvent(const QString &eventId) const
{
    for (const auto *list : {&liveEvents, &storedEvents})
        for (const UnifiedEvent &event : *list)
            if (event.eventId() == eventId)
                return &event;
    return nullptr;
}

void FakeStreamWorkspaceFacade::requireChatMessage(const QString &eventId, const QString &wrongTypeMessage) const
{
    const UnifiedEvent *event = findEvent(eventId);
    if (!event)
        throw StateError(QStringLiteral("Message ") + eventId + QStringLiteral(" does not exist."));
    if (event->type() != UnifiedEventType::chatMessage)
        throw StateError(wrongTypeMessage);
}

QCoro::Task<void> FakeStreamWorkspaceFacade::setMessageImportant(QString eventId, bool isImportant)
{
    enter(QStringLiteral("setMessageImportant"));
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be marked Important."));
    if (isImportant)
        important.insert(eventId);
    else
        important.remove(eventId);
    notify();
    co_return;
}

QList<UnifiedEvent> FakeStreamWorkspaceFacade::importantMessagesForWorkspace() const
{
    QList<UnifiedEvent> shown;
    for (const UnifiedEvent &event : liveEvents)
        if (important.contains(event.eventId()))
            shown.prepend(event);
    return shown;
}

MessageModerationDisposition FakeStreamWorkspaceFacade::messageModerationFor(const UnifiedEvent &event) const
{
    return moderation.value(event.eventId(), MessageModerationDisposition::visible);
}

void FakeStreamWorkspaceFacade::revealSpoilerForStreamer(const QString &eventId)
{
    calls.append(QStringLiteral("revealSpoilerForStreamer"));
    if (moderation.value(eventId) != MessageModerationDisposition::spoiler || revealed.contains(eventId))
        return;
    revealed.insert(eventId);
    notify();
}

QCoro::Task<void> FakeStreamWorkspaceFacade::hideMessage(QString eventId)
{
    enter(QStringLiteral("hideMessage"));
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
    moderation.insert(eventId, MessageModerationDisposition::hidden);
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::markMessageAsSpoiler(QString eventId)
{
    enter(QStringLiteral("markMessageAsSpoiler"));
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
    moderation.insert(eventId, MessageModerationDisposition::spoiler);
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::restoreMessage(QString eventId)
{
    enter(QStringLiteral("restoreMessage"));
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
    moderation.remove(eventId);
    revealed.remove(eventId);
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::setPinnedMessage(QString text, std::chrono::milliseconds duration)
{
    enter(QStringLiteral("setPinnedMessage"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw FormatException(QStringLiteral("Pinned message text is required."));
    if (trimmed.size() > 1000)
        throw FormatException(QStringLiteral("Pinned message is too long."));
    pinCalls.append({trimmed, duration});
    pinned = PinnedMessageState(QStringLiteral("pin-%1").arg(pinCalls.size()), trimmed,
                                UtcTime::fromMicros(1'700'000'000'000'000) +
                                    std::chrono::duration_cast<UtcTime::Duration>(duration),
                                session ? std::optional<QString>(session->sessionId()) : std::nullopt);
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::clearPinnedMessage()
{
    enter(QStringLiteral("clearPinnedMessage"));
    if (!pinned)
        co_return;
    pinned.reset();
    notify();
}

std::optional<UserOverride> FakeStreamWorkspaceFacade::userOverrideFor(const PlatformUser &user) const
{
    const auto found = overrides.find(user.key());
    if (found == overrides.end())
        return std::nullopt;
    return found.value();
}

bool FakeStreamWorkspaceFacade::isTtsEnabledFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    return !found || found->ttsEnabled().value_or(true);
}

bool FakeStreamWorkspaceFacade::isWidgetMessagesEnabledFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    return !found || found->widgetMessagesEnabled().value_or(true);
}

bool FakeStreamWorkspaceFacade::isMusicRequestsEnabledFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    return !found || found->musicRequestsEnabled().value_or(true);
}

std::optional<QString> FakeStreamWorkspaceFacade::ttsVoiceOverrideFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    if (!found || !found->voiceOverride() || found->voiceOverride()->trimmed().isEmpty())
        return std::nullopt;
    return found->voiceOverride()->trimmed();
}

QCoro::Task<void> FakeStreamWorkspaceFacade::saveUserPreferences(PlatformUser user, std::optional<QString> customName,
                                                                 bool ttsEnabled, bool widgetMessagesEnabled,
                                                                 bool musicRequestsEnabled)
{
    enter(QStringLiteral("saveUserPreferences"));
    std::optional<QString> name = customName ? std::optional<QString>(customName->trimmed()) : std::nullopt;
    if (name && name->isEmpty())
        name.reset();
    const auto current = userOverrideFor(user);
    const std::optional<QString> voice = current ? current->voiceOverride() : std::nullopt;
    const UserOverride next(user.platform(), user.platformUserId(), name,
                            ttsEnabled ? std::nullopt : std::optional<bool>(false),
                            widgetMessagesEnabled ? std::nullopt : std::optional<bool>(false),
                            musicRequestsEnabled ? std::nullopt : std::optional<bool>(false), voice);
    if (!name && ttsEnabled && widgetMessagesEnabled && musicRequestsEnabled && !voice)
        overrides.remove(user.key());
    else
        overrides.insert(user.key(), next);
    if (name)
        customNames.insert(user.key(), *name);
    else
        customNames.remove(user.key());
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId)
{
    enter(QStringLiteral("setUserTtsVoiceOverride"));
    std::optional<QString> voice = voiceId ? std::optional<QString>(voiceId->trimmed()) : std::nullopt;
    if (voice && voice->isEmpty())
        voice.reset();
    if (voice == ttsVoiceOverrideFor(user))
        co_return;
    const auto current = userOverrideFor(user);
    overrides.insert(user.key(), UserOverride(user.platform(), user.platformUserId(),
                                              current ? current->customName() : std::nullopt,
                                              current ? current->ttsEnabled() : std::nullopt,
                                              current ? current->widgetMessagesEnabled() : std::nullopt,
                                              current ? current->musicRequestsEnabled() : std::nullopt, voice));
    notify();
}

QCoro::Task<void> FakeStreamWorkspaceFacade::addBlacklistWord(QString word)
{
    enter(QStringLiteral("addBlacklistWord"));
    const QString entry = BlacklistRule::normalize(word);
    if (blacklist.contains(entry))
        co_return;
    blacklist.append(entry);
    blacklist.sort();
    notify();
}

QCoro::Task<void> FakeStreamWorkspaceFacade::updateBlacklistWord(QString oldWord, QString newWord)
{
    enter(QStringLiteral("updateBlacklistWord"));
    const QString from = BlacklistRule::normalize(oldWord);
    const QString to = BlacklistRule::normalize(newWord);
    if (from == to)
        co_return;
    if (!blacklist.contains(from))
        throw StateError(QStringLiteral("Blacklist word does not exist."));
    blacklist.removeAll(from);
    if (!blacklist.contains(to))
        blacklist.append(to);
    blacklist.sort();
    notify();
}

QCoro::Task<void> FakeStreamWorkspaceFacade::removeBlacklistWord(QString word)
{
    enter(QStringLiteral("removeBlacklistWord"));
    if (blacklist.removeAll(word) > 0)
        notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::setTtsEnabled(bool enabled)
{
    enter(QStringLiteral("setTtsEnabled"));
    ttsEnabledCalls.append(enabled);
    tts.enabled = enabled;
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::clearTtsQueue()
{
    enter(QStringLiteral("clearTtsQueue"));
    tts.items.clear();
    notify();
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::skipCurrentTts()
{
    enter(QStringLiteral("skipCurrentTts"));
    co_return;
}

QString FakeStreamWorkspaceFacade::ttsVoiceLabel(const QString &voiceId) const
{
    for (const auto &[id, label] : voiceOptions)
        if (id == voiceId)
            return label;
    return voiceId + QStringLiteral(" (unavailable)");
}

double FakeStreamWorkspaceFacade::summaryProgress() const
{
    if (summaryMode != QLatin1String("message_count") || summaryThreshold <= 0)
        return 0;
    return std::clamp(static_cast<double>(summaryCollected) / summaryThreshold, 0.0, 1.0);
}

QCoro::Task<void> FakeStreamWorkspaceFacade::generateSummaryNow()
{
    enter(QStringLiteral("generateSummaryNow"));
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::markMainTtsSetupPromptShown()
{
    enter(QStringLiteral("markMainTtsSetupPromptShown"));
    ++ttsSetupPromptMarks;
    promptForTtsSetup = false;
    co_return;
}

QCoro::Task<void> FakeStreamWorkspaceFacade::appendToNote(QString noteId, QString text)
{
    enter(QStringLiteral("appendToNote"));
    noteAppends.append({noteId, text});
    co_return;
}

#include "moc_fake_stream_workspace_facade.cpp"
