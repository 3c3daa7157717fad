/*
 * Decides for each chat event whether it is new or a repeat. An identifier already seen rejects
 * the event at once; otherwise, during a replay window, comments without a native id are checked
 * against counts of recently accepted ones. beginReconnect builds those counts, accept spends
 * them, and finishReconnect starts the grace period after which accept discards them. Accepted
 * comments feed the history from which the next reconnect builds its counts.
 */
#include "features/tiktok/application/tiktok_chat_replay_filter.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/tiktok/domain/tiktok_event_normalizer.h"
#include "features/tiktok/domain/tiktok_json_reads.h"

namespace {

// Sits between the parts of a key so that, for example, "ab" next to "c" differs from "a" next to
// "bc".
const QChar separator(0x1F);

} // namespace

TikTokChatReplayFilter::TikTokChatReplayFilter(Clock &clock) : _clock(clock) {}

QString TikTokChatReplayFilter::ChatKey::encoded() const
{
    // The leading 1 or 0 keeps a missing room apart from a room whose id is empty.
    return (room ? QStringLiteral("1") + *room : QStringLiteral("0")) + separator + text + separator + type + separator
           + user;
}

QString TikTokChatReplayFilter::idKey(const QString &id, const std::optional<QString> &room)
{
    return id + separator + (room ? QStringLiteral("1") + *room : QStringLiteral("0"));
}

QString TikTokChatReplayFilter::timestampKey(const QString &chatKey, const QString &timestamp)
{
    return chatKey + QChar(0x1E) + timestamp;
}

bool TikTokChatReplayFilter::accept(const NormalizedPlatformEvent &event, const Json &envelope)
{
    const EventPayloadPtr payload = event.payload();
    const auto *chat = payloadAs<ChatMessagePayload>(payload);
    if (event.type() != UnifiedEventType::chatMessage || !chat)
        return true;

    std::optional<QString> id;
    if (event.platformEventId())
        id = idKey(*event.platformEventId(), event.platformLiveSessionId());
    const bool seen = id && _seenIds.contains(*id);

    // No timer ends the grace period; it is checked when the next chat message arrives, and the
    // exact end time already counts as over.
    if (_graceEnd && _clock.now() >= *_graceEnd)
        cancelReplay();

    const Json &native = tiktok_json::at(event.metadata(), "tiktokHasNativeMessageId");
    const bool hasNativeId = native.is_boolean() && native.get<bool>();
    // Longer texts are left out of content matching and of the recent history, so they are checked
    // by identifier alone.
    if (!hasNativeId && chat->plainText().size() <= contentTextLimit) {
        const Json &type = tiktok_json::at(envelope, "type");
        const ChatKey key{event.platformLiveSessionId(), chat->plainText(),
                          type.is_null() ? QStringLiteral("chat") : tiktok_json::anyText(type).value_or(QString()),
                          event.user().platformUserId()};
        const QString encoded = key.encoded();
        const bool inReplay = (_replaying || _graceEnd) && event.platformLiveSessionId() == _replayRoom;
        const Json &envelopePayload = tiktok_json::at(envelope, "payload");
        const std::optional<QString> timestamp = envelopePayload.is_object()
                                                     ? TikTokEventNormalizer::providerMessageTimestamp(envelopePayload)
                                                     : std::nullopt;
        if (seen) {
            // A repeat caught by its identifier still uses up one counted occurrence. Otherwise
            // that leftover count could later swallow a new comment with the same text.
            if (inReplay)
                consumeOccurrence(encoded, timestamp);
            return false;
        }
        // When a timestamp is present it alone decides: the same user writing "hi" again at a new
        // time passes, even if the content count is above zero. Content is compared only for
        // comments without a timestamp.
        if (inReplay && timestamp) {
            const QString stamped = timestampKey(encoded, *timestamp);
            if (_timestampCounts && _timestampCounts->value(stamped) > 0) {
                consumeOccurrence(encoded, timestamp);
                return false;
            }
        } else if (inReplay && _contentCounts && _contentCounts->value(encoded) > 0) {
            consumeOccurrence(encoded, std::nullopt);
            return false;
        }
        if (id)
            rememberId(*id);
        _recentChats.push_back(RecentChat{key, timestamp, _clock.now()});
        if (static_cast<qsizetype>(_recentChats.size()) > recentChatCapacity)
            _recentChats.pop_front();
        return true;
    }

    if (seen)
        return false;
    if (id)
        rememberId(*id);
    return true;
}

void TikTokChatReplayFilter::rememberId(const QString &key)
{
    // Adding a known key again would put it in the queue twice, and the set and the queue would no
    // longer match.
    if (_seenIds.contains(key))
        return;
    _seenIds.insert(key, true);
    _seenOrder.push_back(key);
    // The 4,097th identifier pushes out the one remembered first.
    if (static_cast<qsizetype>(_seenOrder.size()) > seenIdCapacity) {
        _seenIds.remove(_seenOrder.front());
        _seenOrder.pop_front();
    }
}

// Lowers both tables, so that a comment matched in one is not available for a second match in the
// other. Counts stop at zero.
void TikTokChatReplayFilter::consumeOccurrence(const QString &chatKey, const std::optional<QString> &timestamp)
{
    if (_contentCounts) {
        auto found = _contentCounts->find(chatKey);
        if (found != _contentCounts->end() && *found > 0)
            --*found;
    }
    if (timestamp && _timestampCounts) {
        auto found = _timestampCounts->find(timestampKey(chatKey, *timestamp));
        if (found != _timestampCounts->end() && *found > 0)
            --*found;
    }
}

void TikTokChatReplayFilter::beginReconnect(const std::optional<QString> &room)
{
    const UtcTime cutOff = _clock.now() - replayLookBack;
    _replaying = true;
    _graceEnd.reset();
    _replayRoom = room;
    _contentCounts.emplace();
    _timestampCounts.emplace();
    // Counts matter, not mere presence: three "hi" accepted from one user without timestamps give
    // 3, so three replayed copies are dropped and a fourth passes. A comment exactly 180 seconds
    // old is still included.
    for (const RecentChat &chat : _recentChats) {
        if (chat.acceptedAt < cutOff || chat.key.room != room)
            continue;
        const QString encoded = chat.key.encoded();
        (*_contentCounts)[encoded] += 1;
        if (chat.timestamp)
            (*_timestampCounts)[timestampKey(encoded, *chat.timestamp)] += 1;
    }
}

void TikTokChatReplayFilter::finishReconnect()
{
    // Without a preceding beginReconnect there are no counts to apply, so no grace period is
    // opened.
    if (!_replaying)
        return;
    _replaying = false;
    _graceEnd = _clock.now() + replayGrace;
}

// Ends the window but leaves the seen identifiers and the recent comments, which later messages
// and reconnects still need.
void TikTokChatReplayFilter::cancelReplay()
{
    _replaying = false;
    _graceEnd.reset();
    _replayRoom.reset();
    _contentCounts.reset();
    _timestampCounts.reset();
}
