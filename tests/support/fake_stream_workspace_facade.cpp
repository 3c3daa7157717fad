/*
 * Stands in for the stream workspace facade with plain fields that a test sets and reads. Actions
 * note themselves in calls, change the fields and usually call notify(), while the getters compute
 * their answers from those same fields. Most coroutine actions go through enter(), which can make
 * the next one fail before it changes anything. Message actions then check the event in the live
 * and stored lists. Blacklist edits first wait in storeBlacklist() and touch the fake again only
 * if it still exists. The code is a template over the facade type, instantiated at the end for the
 * two types in use.
 */
#include "support/fake_stream_workspace_facade.h"

#include "support/next_turn.h"

#include "app/runtime/desktop_core_facade.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/policy/domain/blacklist_rule.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

// Records the call first, so a failing action still shows in calls. The failure is looked up by
// the action name alone, without the detail, and is used up: with an entry for "hideMessage" the
// first hideMessage throws and the second works. In a coroutine the exception reaches the caller
// when it awaits the task.
template <class Facade>
void FakeStreamWorkspace<Facade>::enter(const QString &action, const QString &detail)
{
    calls.append(detail.isEmpty() ? action : action + QLatin1Char(' ') + detail);
    const auto failure = failNext.find(action);
    if (failure != failNext.end()) {
        // The text is copied out because erase invalidates the iterator.
        const QString text = failure.value();
        failNext.erase(failure);
        throw StateError(text);
    }
}

template <class Facade>
QCoro::Task<QList<UnifiedEvent>> FakeStreamWorkspace<Facade>::olderLiveEvents(qint64 beforeSequence)
{
    olderRequests.append(beforeSequence);
    if (olderLiveEventsHandler) {
        // The copy keeps the callable alive during the await, even if the test replaces the field
        // meanwhile. A handler also bypasses the demo and session checks below.
        auto handler = olderLiveEventsHandler;
        co_return co_await handler(beforeSequence);
    }
    if (demo || !session)
        co_return QList<UnifiedEvent>();
    QList<UnifiedEvent> below;
    for (const UnifiedEvent &event : storedEvents)
        if (event.sequence() < beforeSequence)
            below.append(event);
    // The stored events may be in any order, so they are sorted before the cut. Callers get
    // ascending sequences.
    std::sort(below.begin(), below.end(),
              [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
    // Keeps the newest 120, those nearest to beforeSequence: of 300 older events the first 180 are
    // dropped.
    if (below.size() > 120)
        below = below.mid(below.size() - 120);
    co_return below;
}

template <class Facade>
bool FakeStreamWorkspace<Facade>::shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const
{
    if (hiddenFromWorkspace.contains(event.eventId()))
        return false;
    // A shared message is dropped only on Twitch and only while twitchSharedChat is off. Events
    // without a chat payload pass.
    if (!twitchSharedChat && event.platform() == StreamPlatform::twitch) {
        const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
        if (chat && chat->sharedSource())
            return false;
    }
    return true;
}

template <class Facade>
std::optional<PlatformConnection> FakeStreamWorkspace<Facade>::connectionFor(StreamPlatform platform) const
{
    // The first match wins if a platform is listed twice, and the caller gets a copy.
    for (const PlatformConnection &connection : platformConnections)
        if (connection.platform() == platform)
            return connection;
    return std::nullopt;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::connectAll()
{
    enter(QStringLiteral("connectAll"));
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::connectPlatform(StreamPlatform platform)
{
    enter(QStringLiteral("connectPlatform"), toName(platform));
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::startNewWorkspaceSession()
{
    enter(QStringLiteral("startNewWorkspaceSession"));
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::clearWorkspace()
{
    enter(QStringLiteral("clearWorkspace"));
    // Without a session olderLiveEvents() answers an empty list unless a handler is set, so
    // storedEvents can stay filled.
    session.reset();
    liveEvents.clear();
    clearAllowed = false;
    notify();
    co_return;
}

template <class Facade>
void FakeStreamWorkspace<Facade>::setWidth(double &field, double width, const char *action)
{
    // The requested width is recorded before clamping, so a call with 100 shows as 100 while the
    // field becomes 248.
    calls.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(action)).arg(width));
    const double clamped = std::clamp(width, 248.0, 720.0);
    // Compares the clamped value, so dragging on past a limit changes nothing. A step from 300 to
    // 300.05 is also ignored: no new revision and no notification.
    if (std::abs(clamped - field) < 0.1)
        return;
    field = clamped;
    ++settingsRevision;
    notify();
}

template <class Facade>
void FakeStreamWorkspace<Facade>::setHeight(std::optional<double> &field, double height, const char *action)
{
    calls.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(action)).arg(height));
    const double clamped = std::clamp(height, 80.0, 2400.0);
    // An unset height takes any value, even one equal to a default the view shows. Once set, only
    // an exactly equal clamped height is skipped: after 2400, a request for 3000 does nothing.
    if (field && *field == clamped)
        return;
    field = clamped;
    ++settingsRevision;
    notify();
}

template <class Facade>
void FakeStreamWorkspace<Facade>::moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                                           StreamPanelDropZone zone)
{
    // Only the call is recorded; no layout field changes here, yet listeners are notified.
    calls.append(QStringLiteral("moveStreamWorkspacePanel %1 %2 %3")
                     .arg(toName(dragged), toName(target), toName(zone)));
    notify();
}

template <class Facade>
void FakeStreamWorkspace<Facade>::setStreamerImportantMessagesVisible(bool visible)
{
    calls.append(QStringLiteral("setStreamerImportantMessagesVisible %1").arg(visible));
    // A repeated value is recorded but does not notify.
    if (importantVisible == visible)
        return;
    importantVisible = visible;
    notify();
}

template <class Facade>
PlatformUser FakeStreamWorkspace<Facade>::resolveUser(const PlatformUser &user) const
{
    // The key comes from the user as passed in, and the name and avatar are looked up separately,
    // so either can be overridden alone. Roles and badges are kept.
    const QString key = user.key();
    const QString name = customNames.value(key, user.displayName());
    std::optional<QString> avatar = user.avatarUrl();
    // The presence of an entry decides, not its value, so an override can also stand for an empty
    // avatar.
    if (avatarOverrides.contains(key))
        avatar = avatarOverrides.value(key);
    return PlatformUser(user.platform(), user.platformUserId(), name, avatar, user.roles(), user.badges());
}

template <class Facade>
QString FakeStreamWorkspace<Facade>::eventSummary(const UnifiedEvent &event) const
{
    return event.payload() ? event.payload()->summary() : QString();
}

template <class Facade>
QString FakeStreamWorkspace<Facade>::resolvePlatformMediaUrl(const QString &url) const
{
    const QString trimmed = url.trimmed();
    const QUrl parsed(trimmed);
    if (parsed.scheme() == QLatin1String("https") && parsed.host().endsWith(QLatin1String("static-cdn.jtvnw.net")))
        return QStringLiteral("https://api.example.test/platform-media/image?url=") +
               QString::fromUtf8(QUrl::toPercentEncoding(trimmed));
    return trimmed;
}

template <class Facade>
const UnifiedEvent *FakeStreamWorkspace<Facade>::findEvent(const QString &eventId) const
{
    // Live events are searched first, so they win over a stored event with the same id. The
    // pointer leads into the list and holds only until that list changes.
    for (const auto *list : {&liveEvents, &storedEvents})
        for (const UnifiedEvent &event : *list)
            if (event.eventId() == eventId)
                return &event;
    return nullptr;
}

// Tells an unknown id from an event of another type by the message of the StateError. Callers run
// it after enter() and before their change, so a rejected action is recorded but leaves the state
// as it was.
template <class Facade>
void FakeStreamWorkspace<Facade>::requireChatMessage(const QString &eventId, const QString &wrongTypeMessage) const
{
    const UnifiedEvent *event = findEvent(eventId);
    if (!event)
        throw StateError(QStringLiteral("Message ") + eventId + QStringLiteral(" does not exist."));
    if (event->type() != UnifiedEventType::chatMessage)
        throw StateError(wrongTypeMessage);
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::setMessageImportant(QString eventId, bool isImportant)
{
    enter(QStringLiteral("setMessageImportant"), QStringLiteral("%1 %2").arg(eventId).arg(isImportant));
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be marked Important."));
    if (isImportant)
        important.insert(eventId);
    else
        important.remove(eventId);
    notify();
    co_return;
}

template <class Facade>
QList<UnifiedEvent> FakeStreamWorkspace<Facade>::importantMessagesForWorkspace() const
{
    QList<UnifiedEvent> shown;
    // Prepending reverses the live order: with a, b, c live and a and c important, the result is
    // c, a. A message found only in storedEvents can be marked, but does not appear here.
    for (const UnifiedEvent &event : liveEvents)
        if (important.contains(event.eventId()))
            shown.prepend(event);
    return shown;
}

template <class Facade>
MessageModerationDisposition FakeStreamWorkspace<Facade>::messageModerationFor(const UnifiedEvent &event) const
{
    // Messages without an entry count as visible, which is why restoreMessage() removes the entry
    // instead of storing one.
    return moderation.value(event.eventId(), MessageModerationDisposition::visible);
}

template <class Facade>
void FakeStreamWorkspace<Facade>::revealSpoilerForStreamer(const QString &eventId)
{
    calls.append(QStringLiteral("revealSpoilerForStreamer ") + eventId);
    // Only a message now marked as a spoiler can be revealed, and a second reveal does not notify
    // again.
    if (moderation.value(eventId) != MessageModerationDisposition::spoiler || revealed.contains(eventId))
        return;
    revealed.insert(eventId);
    notify();
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::hideMessage(QString eventId)
{
    enter(QStringLiteral("hideMessage"), eventId);
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
    // One disposition is kept per message, so hiding replaces an earlier spoiler mark.
    moderation.insert(eventId, MessageModerationDisposition::hidden);
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::markMessageAsSpoiler(QString eventId)
{
    enter(QStringLiteral("markMessageAsSpoiler"), eventId);
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
    moderation.insert(eventId, MessageModerationDisposition::spoiler);
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::restoreMessage(QString eventId)
{
    enter(QStringLiteral("restoreMessage"), eventId);
    requireChatMessage(eventId, QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
    moderation.remove(eventId);
    // Forgets the reveal too; otherwise a message marked as a spoiler again later would already
    // count as revealed.
    revealed.remove(eventId);
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::setPinnedMessage(QString text, std::chrono::milliseconds duration)
{
    enter(QStringLiteral("setPinnedMessage"), QStringLiteral("%1 %2").arg(text).arg(duration.count()));
    // Trimming comes before both checks, so a text of blanks is refused as empty and outer blanks
    // do not count towards the limit. Exactly 1000 UTF-16 units pass, 1001 do not.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw FormatException(QStringLiteral("Pinned message text is required."));
    if (trimmed.size() > 1000)
        throw FormatException(QStringLiteral("Pinned message is too long."));
    // Appended only after the checks, so refused texts use up no id. The first accepted pin is
    // "pin-1".
    pinCalls.append({trimmed, duration});
    // The time is a fixed instant plus the duration, independent of any clock, so a test can
    // compute the expected value. Without a session the pin carries no session id.
    pinned = PinnedMessageState(QStringLiteral("pin-%1").arg(pinCalls.size()), trimmed,
                                UtcTime::fromMicros(1'700'000'000'000'000) +
                                    std::chrono::duration_cast<UtcTime::Duration>(duration),
                                session ? std::optional<QString>(session->sessionId()) : std::nullopt);
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::clearPinnedMessage()
{
    enter(QStringLiteral("clearPinnedMessage"));
    // With nothing pinned the call is recorded but nobody is notified.
    if (!pinned)
        co_return;
    pinned.reset();
    notify();
}

template <class Facade>
std::optional<UserOverride> FakeStreamWorkspace<Facade>::userOverrideFor(const PlatformUser &user) const
{
    const auto found = overrides.find(user.key());
    if (found == overrides.end())
        return std::nullopt;
    return found.value();
}

// A flag has three states: no override and an unset flag both mean enabled, and only a stored
// false disables. The widget message and music request getters follow the same rule.
template <class Facade>
bool FakeStreamWorkspace<Facade>::isTtsEnabledFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    return !found || found->ttsEnabled().value_or(true);
}

template <class Facade>
bool FakeStreamWorkspace<Facade>::isWidgetMessagesEnabledFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    return !found || found->widgetMessagesEnabled().value_or(true);
}

template <class Facade>
bool FakeStreamWorkspace<Facade>::isMusicRequestsEnabledFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    return !found || found->musicRequestsEnabled().value_or(true);
}

template <class Facade>
std::optional<QString> FakeStreamWorkspace<Facade>::ttsVoiceOverrideFor(const PlatformUser &user) const
{
    const auto found = userOverrideFor(user);
    // A blank voice counts as no override, so callers never get an empty id.
    if (!found || !found->voiceOverride() || found->voiceOverride()->trimmed().isEmpty())
        return std::nullopt;
    return found->voiceOverride()->trimmed();
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::saveUserPreferences(PlatformUser user, std::optional<QString> customName,
                                                                 bool ttsEnabled, bool widgetMessagesEnabled,
                                                                 bool musicRequestsEnabled)
{
    enter(QStringLiteral("saveUserPreferences"), user.key());
    std::optional<QString> name = customName ? std::optional<QString>(customName->trimmed()) : std::nullopt;
    if (name && name->isEmpty())
        name.reset();
    // The voice is not among the arguments, so it is carried over from the current override;
    // building the new one without it would drop the user's voice.
    const auto current = userOverrideFor(user);
    const std::optional<QString> voice = current ? current->voiceOverride() : std::nullopt;
    // An enabled flag is stored as unset, not as true. Turning only TTS off thus gives false for
    // TTS and leaves the other two unset.
    const UserOverride next(user.platform(), user.platformUserId(), name,
                            ttsEnabled ? std::nullopt : std::optional<bool>(false),
                            widgetMessagesEnabled ? std::nullopt : std::optional<bool>(false),
                            musicRequestsEnabled ? std::nullopt : std::optional<bool>(false), voice);
    // An override that holds nothing but defaults is removed, so userOverrideFor() answers none
    // for that user again.
    if (!name && ttsEnabled && widgetMessagesEnabled && musicRequestsEnabled && !voice)
        overrides.remove(user.key());
    else
        overrides.insert(user.key(), next);
    // resolveUser() reads customNames and not the overrides, so both must be updated together.
    if (name)
        customNames.insert(user.key(), *name);
    else
        customNames.remove(user.key());
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId)
{
    enter(QStringLiteral("setUserTtsVoiceOverride"), voiceId ? user.key() + QLatin1Char(' ') + *voiceId : user.key());
    std::optional<QString> voice = voiceId ? std::optional<QString>(voiceId->trimmed()) : std::nullopt;
    if (voice && voice->isEmpty())
        voice.reset();
    // Compared after trimming, so setting the same voice again, or clearing one that is not set,
    // changes nothing and does not notify.
    if (voice == ttsVoiceOverrideFor(user))
        co_return;
    const auto current = userOverrideFor(user);
    // The other settings are copied from the current override, because the insert replaces the
    // whole entry.
    overrides.insert(user.key(), UserOverride(user.platform(), user.platformUserId(),
                                              current ? current->customName() : std::nullopt,
                                              current ? current->ttsEnabled() : std::nullopt,
                                              current ? current->widgetMessagesEnabled() : std::nullopt,
                                              current ? current->musicRequestsEnabled() : std::nullopt, voice));
    notify();
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::storeBlacklist()
{
    // The local copy stays usable if the field is reset or the fake destroyed during the wait.
    // After either wait no member is read, so the coroutine can finish without the fake.
    const std::optional<Completion> storage = blacklistStorage;
    if (storage) {
        co_await storage->wait();
        co_return;
    }
    NextTurn stored;
    co_await stored;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::addBlacklistWord(QString word)
{
    enter(QStringLiteral("addBlacklistWord"), word);
    // A fake gone meanwhile stored nothing.
    const QPointer<QObject> alive(this);
    // A failure set for this action throws above, before the wait. The word is a by-value
    // parameter, so it survives the suspension.
    co_await storeBlacklist();
    if (!alive)
        co_return;
    // Duplicates are judged on the normalized form, and adding a listed word neither changes the
    // list nor notifies.
    const QString entry = BlacklistRule::normalize(word);
    if (blacklist.contains(entry))
        co_return;
    blacklist.append(entry);
    blacklist.sort();
    notify();
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::updateBlacklistWord(QString oldWord, QString newWord)
{
    enter(QStringLiteral("updateBlacklistWord"), oldWord + QLatin1Char(' ') + newWord);
    // Taken before the wait, since afterwards `this` may no longer be valid.
    const QPointer<QObject> alive(this);
    co_await storeBlacklist();
    if (!alive)
        co_return;
    const QString from = BlacklistRule::normalize(oldWord);
    const QString to = BlacklistRule::normalize(newWord);
    // Comes before the existence check, so renaming a word to itself succeeds even if it is not
    // listed.
    if (from == to)
        co_return;
    if (!blacklist.contains(from))
        throw StateError(QStringLiteral("Blacklist word does not exist."));
    blacklist.removeAll(from);
    // Renaming to a word already listed merges the two: with a and b, changing a to b leaves just
    // b.
    if (!blacklist.contains(to))
        blacklist.append(to);
    blacklist.sort();
    notify();
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::removeBlacklistWord(QString word)
{
    enter(QStringLiteral("removeBlacklistWord"), word);
    const QPointer<QObject> alive(this);
    co_await storeBlacklist();
    if (!alive)
        co_return;
    // The word is compared as given, while adding and updating store normalized entries, so
    // callers pass the entry as it stands in the list. An unknown word does not notify.
    if (blacklist.removeAll(word) > 0)
        notify();
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::setTtsEnabled(bool enabled)
{
    enter(QStringLiteral("setTtsEnabled"), QString::number(enabled));
    ttsEnabledCalls.append(enabled);
    tts.enabled = enabled;
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::clearTtsQueue()
{
    enter(QStringLiteral("clearTtsQueue"));
    tts.items.clear();
    notify();
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::skipCurrentTts()
{
    enter(QStringLiteral("skipCurrentTts"));
    // The first item is taken as the current one. An empty queue is no error and still notifies.
    if (!tts.items.isEmpty())
        tts.items.removeFirst();
    notify();
    co_return;
}

template <class Facade>
QString FakeStreamWorkspace<Facade>::ttsVoiceLabel(const QString &voiceId) const
{
    for (const auto &[id, label] : voiceOptions)
        if (id == voiceId)
            return label;
    // An id missing from voiceOptions stays readable: "x" gives "x (unavailable)".
    return voiceId + QStringLiteral(" (unavailable)");
}

template <class Facade>
double FakeStreamWorkspace<Facade>::summaryProgress() const
{
    // The threshold check also keeps the division below from dividing by zero.
    if (summaryMode != QLatin1String("message_count") || summaryThreshold <= 0)
        return 0;
    // The cast avoids integer division: 30 of 120 gives 0.25, and 150 of 120 is capped at 1.
    return std::clamp(static_cast<double>(summaryCollected) / summaryThreshold, 0.0, 1.0);
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::generateSummaryNow()
{
    enter(QStringLiteral("generateSummaryNow"));
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::markMainTtsSetupPromptShown()
{
    enter(QStringLiteral("markMainTtsSetupPromptShown"));
    ++ttsSetupPromptMarks;
    // Turns the prompt off without notifying, so a view sees it only when it reads the field
    // again.
    promptForTtsSetup = false;
    co_return;
}

template <class Facade>
QCoro::Task<void> FakeStreamWorkspace<Facade>::appendToNote(QString noteId, QString text)
{
    // The calls entry holds just the note id; the text goes to noteAppends, which a failed append
    // leaves untouched.
    enter(QStringLiteral("appendToNote"), noteId);
    noteAppends.append({noteId, text});
    co_return;
}

// The member definitions live in this source file, so a further facade type needs its own line
// here or its users will not link.
template class FakeStreamWorkspace<StreamWorkspaceFacade>;
template class FakeStreamWorkspace<DesktopCoreFacade>;
