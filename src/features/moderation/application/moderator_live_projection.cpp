/*
 * Holds the chat messages of the active session in memory and turns them, with the events panel,
 * into entries for moderators. After initialize(), bus events, mark changes and session loads pass
 * through put() and trim(), then leave as a changed signal: an upsert for one message, or a
 * snapshot when the whole list should be read again. _order, _messages and _ordinaryByAge describe
 * the same messages and have to change together. Entries are built only when asked for, so they
 * show names, marks and policies as they are at that moment.
 */
#include "features/moderation/application/moderator_live_projection.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/event_repository.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/unified_event_type_label.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/policy/application/identity_resolver.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// A missing text becomes JSON null, so the key stays in the object.
Json moderatorNullableText(const std::optional<QString> &text) { return text ? Json(*text) : Json(nullptr); }

// The payload's English summary, but a moderation names its target as the
// streamer's feed does: by the name the streamer gave the viewer, with the
// platform's name beside it when that differs ("Banned Nick (Troll)").
QString moderatorEventSummary(const UnifiedEvent &event, const IdentityResolver &identities)
{
    if (!event.payload())
        return QString();
    const auto *moderation = dynamic_cast<const ModerationPayload *>(event.payload().get());
    // Without a target there is no name to replace, so the payload's own summary stands.
    if (!moderation || !moderation->targetUser())
        return event.payload()->summary();
    const ResolvedPlatformUser target = identities.resolve(*moderation->targetUser());
    QString name = target.displayName();
    if (target.hasCustomName())
        name += QStringLiteral(" (") + target.platformDisplayName() + QLatin1Char(')');
    return moderation->summaryForTarget(name);
}

// The kind is found by trying link, image and emote in turn; whatever is left goes out as text.
// Each branch fills "text", also when the address beside it was refused and is null.
Json moderatorFragmentJson(const ChatFragmentPtr &fragment)
{
    Json json = Json::object();
    if (const auto *link = fragmentAs<ChatLinkFragment>(fragment)) {
        json["kind"] = "link";
        json["text"] = link->text();
        json["url"] = moderatorNullableText(ModeratorLiveProjection::safeHttpUrl(link->url()));
    } else if (const auto *image = fragmentAs<ChatImageFragment>(fragment)) {
        json["kind"] = "image";
        json["text"] = image->altText();
        json["imageUrl"] = moderatorNullableText(ModeratorLiveProjection::safeHttpUrl(image->imageUrl()));
        json["animated"] = image->isAnimated();
        // Keeps the size within 0.5 to 3.0: a scale of 5.0 goes out as 3.0, one of 0.1 as 0.5.
        json["scale"] = std::clamp(image->displayScale(), 0.5, 3.0);
    } else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment)) {
        json["kind"] = "emote";
        json["text"] = emote->code();
        json["imageUrl"] = moderatorNullableText(ModeratorLiveProjection::safeHttpUrl(emote->imageUrl()));
        json["animated"] = emote->isAnimated();
        json["scale"] = std::clamp(emote->displayScale(), 0.5, 3.0);
    } else {
        const auto *text = fragmentAs<ChatTextFragment>(fragment);
        json["kind"] = "text";
        // A fragment of none of the four kinds gives an empty text instead of a null dereference.
        json["text"] = text ? text->text() : QString();
    }
    return json;
}

bool moderatorIsDebugEvent(const UnifiedEvent &event)
{
    const Json &metadata = event.metadata();
    const auto flag = metadata.is_object() ? metadata.find("lumoraDebug") : metadata.end();
    // Only a JSON boolean true counts; the text "true" or the number 1 does not. The type is
    // tested before get<bool>(), which throws on other types.
    return metadata.is_object() && flag != metadata.end() && flag->is_boolean() && flag->get<bool>();
}

} // namespace

// Only stores what it is given; nothing is subscribed or read before initialize(). The objects
// passed by reference are kept as references and must outlive this one.
ModeratorLiveProjection::ModeratorLiveProjection(ActiveSessionIdGetter activeSessionId,
                                                 WorkspaceFilter belongsToWorkspace, UnifiedEventBus &bus,
                                                 EventsPanelProjection eventsPanel, EventRepository &events,
                                                 IdentityResolver &identities, LiveEventsGetter liveEvents,
                                                 MessageImportanceController &importance,
                                                 MessageModerationController &moderation,
                                                 ActiveSessionIdStream activeSessionIds, Clock &clock, QObject *parent)
    : QObject(parent),
      _activeSessionId(std::move(activeSessionId)),
      _belongsToWorkspace(std::move(belongsToWorkspace)),
      _bus(bus),
      _eventsPanel(std::move(eventsPanel)),
      _events(events),
      _identities(identities),
      _liveEvents(std::move(liveEvents)),
      _importance(importance),
      _moderation(moderation),
      _activeSessionIds(std::move(activeSessionIds)),
      _clock(clock)
{
}

ModeratorLiveProjection::~ModeratorLiveProjection()
{
    // Goes first, so that a loadSession() still waiting for the repository finds its token dead
    // and returns without touching members.
    _lifetime.dispose();
    for (const QMetaObject::Connection &connection : std::as_const(_subscriptions))
        QObject::disconnect(connection);
}

QCoro::Task<void> ModeratorLiveProjection::initialize()
{
    // Subscribes before the first load, so changes are already announced while the stored page is
    // being read. To be called once: a second call would add a second set of subscriptions and
    // announce each change twice.
    _subscriptions.append(_bus.subscribe(this, [this](const UnifiedEvent &event) { handleEvent(event); }));
    _subscriptions.append(connect(&_moderation, &MessageModerationController::changed, this,
                                  [this](const MessageModerationChange &change) { handleMarkChange(change.event); }));
    _subscriptions.append(connect(&_importance, &MessageImportanceController::changed, this,
                                  [this](const UnifiedEvent &event) { handleMarkChange(event); }));
    _subscriptions.append(connect(&_identities, &IdentityResolver::overrideChanged, this,
                                  [this](const UserOverrideChange &change) { handleOverride(change); }));
    if (_activeSessionIds) {
        _subscriptions.append(_activeSessionIds(this, [this](const std::optional<QString> &sessionId) {
            // Not awaited: a newer load makes an older one drop its result.
            loadSession(sessionId);
        }));
    }
    // Without a getter, or without an active session, the load still runs: it skips the repository
    // and fills the list from live events and important messages.
    const std::optional<QString> current = _activeSessionId ? _activeSessionId() : std::nullopt;
    co_await loadSession(current);
}

bool ModeratorLiveProjection::belongsToWorkspace(const UnifiedEvent &event) const
{
    // Debug events pass before the filter is asked, so they also show when no filter was given;
    // all others then stay out.
    if (moderatorIsDebugEvent(event))
        return true;
    return _belongsToWorkspace && _belongsToWorkspace(event);
}

// Rebuilds the list from four sources: the stored page, held messages without a session, live
// events and important messages. A message found in several is held once: put() keeps the place of
// the first and the content of the last.
QCoro::Task<void> ModeratorLiveProjection::loadSession(std::optional<QString> sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    // Numbers this load. If load 1 is still waiting when load 2 starts, load 1 resumes with 1
    // against a counter of 2 and drops its result.
    const quint64 generation = ++_loadGeneration;
    QList<UnifiedEvent> unstored;
    for (const auto &[arrival, id] : _order) {
        const UnifiedEvent &event = heldEvent(id);
        // A message without a session id cannot come back with a session's page, so it is carried
        // over by hand. Debug messages are not carried over; they stay only if another source
        // still has them.
        if (!event.sessionId() && !moderatorIsDebugEvent(event) && belongsToWorkspace(event))
            unstored.append(event);
    }
    QList<UnifiedEvent> workspace;
    if (_liveEvents) {
        for (const UnifiedEvent &event : _liveEvents()) {
            // Only chat is held here; other events are read from the events panel when a snapshot
            // is built.
            if (event.type() == UnifiedEventType::chatMessage && belongsToWorkspace(event))
                workspace.append(event);
        }
    }
    QList<UnifiedEvent> stored;
    if (sessionId) {
        const QList<UnifiedEventType> chatOnly{UnifiedEventType::chatMessage};
        stored = co_await _events.pageForSession(*sessionId, int(messageLimit), std::nullopt, chatOnly);
        // The object may have been destroyed during the wait, so the token is checked before any
        // member is read.
        if (!alive)
            co_return;
    }
    const std::optional<QString> current = _activeSessionId ? _activeSessionId() : std::nullopt;
    // The result is out of date after dispose(), after a newer load, or when the active session
    // moved on without one. The old list is still whole at this point and stays in use.
    if (_disposed || generation != _loadGeneration || current != sessionId)
        co_return;
    // All three are emptied together, because each entry of one refers to the others. _arrivals
    // runs on, so an arrival number is not used twice.
    _order.clear();
    _messages.clear();
    _ordinaryByAge.clear();
    for (const UnifiedEvent &event : std::as_const(stored)) {
        if (belongsToWorkspace(event))
            put(event);
    }
    for (const UnifiedEvent &event : std::as_const(unstored))
        put(event);
    for (const UnifiedEvent &event : std::as_const(workspace))
        put(event);
    // Important messages may be older than the stored page, so they are added separately; trim()
    // does not count them.
    for (const UnifiedEvent &event : _importance.importantEvents()) {
        if (belongsToWorkspace(event))
            put(event);
    }
    trim();
    // One snapshot stands for the whole rebuild instead of an upsert for each message.
    emitChange(ModeratorLiveProjectionChange::snapshot());
    scheduleRefresh();
}

void ModeratorLiveProjection::put(const UnifiedEvent &event)
{
    const auto held = _messages.find(event.eventId());
    if (held != _messages.end()) {
        // It keeps its arrival; its age follows its sequence.
        const MessageAge age{held->event.sequence(), held->arrival};
        // Only a message that was in the index is entered again under its new age: with arrival 3,
        // a sequence going from 0 to 57 turns (0, 3) into (57, 3). For an important message
        // erase() removes nothing, so it stays out.
        if (event.sequence() != age.first && _ordinaryByAge.erase(age))
            _ordinaryByAge.emplace(event.sequence(), held->arrival);
        held->event = event;
        return;
    }
    // The counter only grows, so the number is unique and the order of _order is the order of
    // arrival.
    const quint64 arrival = ++_arrivals;
    _order.emplace(arrival, event.eventId());
    _messages.insert(event.eventId(), HeldMessage{event, arrival});
    // What is not in this index is neither counted nor dropped by trim().
    if (!_importance.isImportant(event.eventId()))
        _ordinaryByAge.emplace(event.sequence(), arrival);
}

// The limit is on ordinary messages alone: with 5 important ones held, up to messageLimit + 5
// remain. Has to run after put(), which does not limit anything itself.
void ModeratorLiveProjection::trim()
{
    // Marks change seldom, and not always announced one by one (clear()
    // takes them all first): after any change the index is built anew.
    if (_indexedMarksRevision != _importance.marksRevision())
        indexOrdinaryMessages();
    // A chat over the limit drops one message for each that arrives: the
    // index's first, without a look at the others.
    while (qsizetype(_ordinaryByAge.size()) > messageLimit) {
        // The lowest sequence goes first; among equal sequences, the earliest arrival.
        const auto oldest = _ordinaryByAge.begin();
        // Each arrival in the index also has an entry in _order, so the result is used without a
        // check.
        const auto held = _order.find(oldest->second);
        // The id is read from the _order entry, so the message is removed before that entry is
        // erased.
        _messages.remove(held->second);
        _order.erase(held);
        _ordinaryByAge.erase(oldest);
    }
}

void ModeratorLiveProjection::indexOrdinaryMessages()
{
    _ordinaryByAge.clear();
    for (const auto &[arrival, id] : _order) {
        if (!_importance.isImportant(id))
            _ordinaryByAge.emplace(heldEvent(id).sequence(), arrival);
    }
    // Noted once the index is complete, so trim() uses it as it is until the marks change again.
    _indexedMarksRevision = _importance.marksRevision();
}

void ModeratorLiveProjection::emitChange(const ModeratorLiveProjectionChange &change)
{
    // The one gate for all announcements: after dispose() a timer or a late call no longer reaches
    // any listener.
    if (!_disposed)
        emit changed(change);
}

void ModeratorLiveProjection::scheduleRefresh()
{
    // The earlier timer is dropped first, so at most one is held, and none when the panel expects
    // no further change.
    _refresh.reset();
    if (_disposed || !_eventsPanel)
        return;
    const std::optional<UtcTime> next = _eventsPanel().nextChangeAt;
    if (!next)
        return;
    // A time already past gives a delay of zero: a change due 3 s ago is announced at once, not
    // after -3 s.
    const Clock::Duration delay = std::max(Clock::Duration(0), *next - _clock.now());
    // Each firing asks the panel for the next time, so the chain goes on by itself. It ends when
    // the panel names none, until an event or a load starts it again.
    _refresh = _clock.singleShot(delay, [this] {
        emitChange(ModeratorLiveProjectionChange::snapshot());
        scheduleRefresh();
    });
}

void ModeratorLiveProjection::handleEvent(const UnifiedEvent &event)
{
    // Like batches are ignored altogether: they cause neither an upsert nor a snapshot.
    if (_disposed || event.type() == UnifiedEventType::likeBatch || !belongsToWorkspace(event))
        return;
    if (event.type() == UnifiedEventType::chatMessage) {
        put(event);
        trim();
        emitChange(ModeratorLiveProjectionChange::upsert(event));
        return;
    }
    // What the panel shows after this event is the panel's decision, so the whole list is
    // announced and its next change time is read again.
    emitChange(ModeratorLiveProjectionChange::snapshot());
    scheduleRefresh();
}

void ModeratorLiveProjection::handleMarkChange(const UnifiedEvent &event)
{
    if (_disposed || event.type() != UnifiedEventType::chatMessage || !belongsToWorkspace(event))
        return;
    // The message may have been dropped earlier; this takes it back, so a newly marked old message
    // is held again.
    put(event);
    // After a change of importance the marks revision differs and the index is rebuilt here. A
    // message that lost its mark then counts as ordinary and may be dropped at once.
    trim();
    emitChange(ModeratorLiveProjectionChange::upsert(event));
}

void ModeratorLiveProjection::handleOverride(const UserOverrideChange &change)
{
    if (_disposed)
        return;
    for (const auto &[arrival, id] : _order) {
        const UnifiedEvent &event = heldEvent(id);
        // The event itself did not change; it is announced again because its entry takes the name
        // and the user policy from the override.
        if (event.user().key() == change.key)
            emitChange(ModeratorLiveProjectionChange::upsert(event));
    }
    // Needed besides the upserts: panel entries show user names too, and a moderation's summary
    // names its target, who is not the user compared above.
    emitChange(ModeratorLiveProjectionChange::snapshot());
}

QList<ModeratorLiveEntry> ModeratorLiveProjection::snapshot() const
{
    QList<ModeratorLiveEntry> entries;
    for (const auto &[arrival, id] : _order)
        entries.append(messageEntry(heldEvent(id)));
    if (_eventsPanel) {
        for (const UnifiedEvent &event : _eventsPanel().events)
            entries.append(eventEntry(event));
    }
    // Stable, so equal sequences keep the order they were added in: of a message and a panel event
    // both at 5, the message comes first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ModeratorLiveEntry &a, const ModeratorLiveEntry &b) { return a.sequence < b.sequence; });
    return entries;
}

QCoro::Task<void> ModeratorLiveProjection::dispose()
{
    // Set before anything is taken down, so nothing is announced from here on and a load still
    // waiting gives up when it resumes.
    _disposed = true;
    _refresh.reset();
    // Leaves the member empty, so a second call and the destructor find nothing to disconnect.
    const QList<QMetaObject::Connection> subscriptions = std::exchange(_subscriptions, {});
    for (const QMetaObject::Connection &connection : subscriptions)
        QObject::disconnect(connection);
    co_return;
}

Json ModeratorLiveProjection::userJson(const UnifiedEvent &event, bool withRolesAndBadges) const
{
    const ResolvedPlatformUser user = _identities.resolve(event.user());
    Json json = Json::object();
    json["displayName"] = user.displayName();
    json["originalDisplayName"] = user.platformDisplayName();
    // Avatars and badges pass the same address filter as message images.
    json["avatarUrl"] = moderatorNullableText(user.avatarUrl() ? safeHttpUrl(*user.avatarUrl()) : std::nullopt);
    // Both arrays are written even when not asked for; a panel event then carries them empty, not
    // missing.
    Json roles = Json::array();
    Json badges = Json::array();
    if (withRolesAndBadges) {
        for (const PlatformUserRole role : user.roles())
            roles.push_back(role);
        for (const PlatformUserBadge &badge : user.badges()) {
            Json item = Json::object();
            item["id"] = badge.id();
            item["label"] = moderatorNullableText(badge.label());
            item["imageUrl"] = moderatorNullableText(badge.imageUrl() ? safeHttpUrl(*badge.imageUrl()) : std::nullopt);
            badges.push_back(std::move(item));
        }
    }
    json["roles"] = std::move(roles);
    json["badges"] = std::move(badges);
    return json;
}

ModeratorLiveEntry ModeratorLiveProjection::messageEntry(const UnifiedEvent &event) const
{
    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
    // Also refuses an event of the chat type whose payload is something else, since everything
    // below reads that payload.
    if (event.type() != UnifiedEventType::chatMessage || !chat)
        throw StateError(QStringLiteral("Moderator live projection only accepts chat messages."));
    ModeratorLiveEntry entry;
    entry.eventId = event.eventId();
    entry.sequence = event.sequence();
    entry.platform = toName(event.platform());
    entry.receivedAt = event.receivedAt();
    entry.kind = QStringLiteral("message");
    entry.user = userJson(event, true);

    Json fragments = Json::array();
    for (const ChatFragmentPtr &fragment : chat->effectiveFragments())
        fragments.push_back(moderatorFragmentJson(fragment));
    entry.message = Json::object();
    entry.message["text"] = chat->plainText();
    entry.message["fragments"] = std::move(fragments);

    const bool important = _importance.isImportant(event.eventId());
    // The order is asked for only when the message is marked; otherwise it goes out as null.
    const std::optional<qint64> order = important ? _importance.importantOrder(event.eventId()) : std::nullopt;
    entry.moderation = Json::object();
    entry.moderation["disposition"] = _moderation.dispositionFor(event.eventId());
    entry.moderation["important"] = important;
    entry.moderation["importantOrder"] = order ? Json(*order) : Json(nullptr);

    const std::optional<UserOverride> preferences = _identities.overrideFor(event.user());
    // No override and an override that leaves the value unset both mean enabled; only an explicit
    // false switches it off. The next policies follow the same rule.
    const bool ttsEnabled = !preferences || preferences->ttsEnabled().value_or(true);
    const bool widgetEnabled = !preferences || preferences->widgetMessagesEnabled().value_or(true);
    entry.userPolicy = Json::object();
    entry.userPolicy["ttsEnabled"] = ttsEnabled;
    entry.userPolicy["widgetMessagesEnabled"] = widgetEnabled;
    entry.userPolicy["musicRequestsEnabled"] = !preferences || preferences->musicRequestsEnabled().value_or(true);
    entry.userPolicy["voiceOverride"] = moderatorNullableText(preferences ? preferences->voiceOverride() : std::nullopt);

    const EventPolicyDecision &policy = event.policy();
    entry.eventPolicy = Json::object();
    entry.eventPolicy["spam"] = policy.flaggedAsSpam;
    entry.eventPolicy["blacklisted"] = policy.blacklistedWord;
    // Reports a block only when the event's own policy caused it. If speech is off for the user,
    // ttsEnabled is false and ttsBlocked stays false, so the two reasons are not mixed up. The
    // widget works alike.
    entry.eventPolicy["ttsBlocked"] = !policy.ttsAllowed && ttsEnabled;
    entry.eventPolicy["widgetBlocked"] = !policy.visibleInChatWidget && widgetEnabled;
    return entry;
}

// Has the same keys as a message entry, filled with neutral values, so both kinds can be read
// alike; what is particular to the event is in "event".
ModeratorLiveEntry ModeratorLiveProjection::eventEntry(const UnifiedEvent &event) const
{
    ModeratorLiveEntry entry;
    entry.eventId = event.eventId();
    entry.sequence = event.sequence();
    entry.platform = toName(event.platform());
    entry.receivedAt = event.receivedAt();
    entry.kind = QStringLiteral("event");
    entry.user = userJson(event, false);
    entry.message = Json::object();
    entry.message["text"] = "";
    entry.message["fragments"] = Json::array();
    entry.moderation = Json::object();
    entry.moderation["disposition"] = "visible";
    entry.moderation["important"] = false;
    entry.moderation["importantOrder"] = nullptr;
    entry.userPolicy = Json::object();
    entry.userPolicy["ttsEnabled"] = true;
    entry.userPolicy["widgetMessagesEnabled"] = true;
    entry.userPolicy["musicRequestsEnabled"] = true;
    entry.userPolicy["voiceOverride"] = nullptr;
    entry.eventPolicy = Json::object();
    entry.eventPolicy["spam"] = false;
    entry.eventPolicy["blacklisted"] = false;
    entry.eventPolicy["ttsBlocked"] = false;
    entry.eventPolicy["widgetBlocked"] = false;

    entry.event = Json::object();
    entry.event["type"] = event.type();
    entry.event["label"] = unifiedEventTypeLabel(event.type());
    entry.event["summary"] = moderatorEventSummary(event, _identities);
    if (const auto *gift = payloadAs<GiftPayload>(event.payload())) {
        entry.event["giftName"] = gift->giftName();
        entry.event["count"] = gift->count();
        // Left out when unknown, so a missing number of coins is not taken for zero.
        if (gift->coins())
            entry.event["coins"] = *gift->coins();
        // A gift without an image has no such key; one whose address is refused has it as null.
        if (gift->imageUrl())
            entry.event["imageUrl"] = moderatorNullableText(safeHttpUrl(*gift->imageUrl()));
    }
    return entry;
}

// Lets only absolute http and https addresses through; the others become none, which the callers
// write as null.
std::optional<QString> ModeratorLiveProjection::safeHttpUrl(const QString &text)
{
    // Strict mode makes a malformed address invalid instead of having QUrl repair it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A relative address such as "img/a.png" has an empty scheme and is refused here too.
    if (scheme != u"https" && scheme != u"http")
        return std::nullopt;
    // This is QUrl's rendering of the address, so it can differ from the text passed in, for one
    // by the spaces trimmed around it.
    return url.toString();
}

#include "moc_moderator_live_projection.cpp"
