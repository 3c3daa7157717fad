/*
 * Adds up likes or coins per viewer for one widget instance in one session and turns the totals
 * into a ranked snapshot. valueOf gives the worth of an event, add() books a worth under the
 * viewer's key, and snapshot() sorts the entries, resolves the viewers shown and writes the JSON.
 * add() does not call valueOf, so the caller passes the value in.
 */
#include "features/widgets/domain/widget_ranking.h"

#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/widget_public_event_serializer.h"

#include <QCryptographicHash>

#include <algorithm>

namespace WidgetRanking {

std::optional<WidgetRankingKind> kindForWidgetType(const QString &widgetType)
{
    if (widgetType == QStringLiteral("topLikers"))
        return WidgetRankingKind::likes;
    if (widgetType == QStringLiteral("topDonators"))
        return WidgetRankingKind::coins;
    return std::nullopt;
}

QString widgetType(WidgetRankingKind kind)
{
    return kind == WidgetRankingKind::likes ? QStringLiteral("topLikers") : QStringLiteral("topDonators");
}

const char *totalKey(WidgetRankingKind kind) { return kind == WidgetRankingKind::likes ? "totalLikes" : "totalCoins"; }

qint64 valueOf(WidgetRankingKind kind, const UnifiedEvent &event)
{
    if (event.platform() != StreamPlatform::tiktok)
        return 0;
    const EventPayloadPtr &payload = event.payload();
    if (kind == WidgetRankingKind::likes) {
        const auto *likes = payloadAs<LikeBatchPayload>(payload);
        return event.type() == UnifiedEventType::likeBatch && likes ? likes->count() : 0;
    }
    const auto *gift = payloadAs<GiftPayload>(payload);
    // An unfinished combo counts as 0, so its coins are booked once. If updates carry 5 and 10
    // coins and the ended one carries 15, the viewer gains 15 and not 30.
    if (event.type() != UnifiedEventType::gift || !gift || (gift->isCombo() && !gift->comboEnded()))
        return 0;
    return gift->coins().value_or(0);
}

QString entryId(const QString &instanceId, const QString &sessionId, const QString &userKey)
{
    // The NUL bytes mark where each part ends. Without them, the parts "ab" and "c" would hash the
    // same as "a" and "bc". The same three inputs always give the same id.
    QByteArray source = instanceId.toUtf8();
    source.append('\0');
    source.append(sessionId.toUtf8());
    source.append('\0');
    source.append(userKey.toUtf8());
    const QByteArray digest = QCryptographicHash::hash(source, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(22));
}

} // namespace WidgetRanking

// Even a value of 0 creates an entry and so raises totalContributors. An existing entry takes the
// newest user data but keeps its firstSequence, which later breaks ties.
void WidgetRankingAccumulator::add(const UnifiedEvent &event, qint64 value)
{
    const QString key = event.user().key();
    auto found = _entries.find(key);
    if (found == _entries.end()) {
        _entries.insert(key, Entry{event.user(), value, event.sequence()});
    } else {
        PlatformUser user = event.user();
        // An event without an avatar must not wipe one learned earlier, so the known address is
        // carried over before the user is replaced.
        if (!user.avatarUrl() && found->user.avatarUrl())
            user = user.copyWith({.avatarUrl = found->user.avatarUrl()});
        found->user = std::move(user);
        found->total += value;
    }
    _lastSequence = std::max(_lastSequence, event.sequence());
}

WidgetStateSnapshot WidgetRankingAccumulator::snapshot(
    WidgetRankingKind kind, const QString &instanceId, const QString &sessionId, int visibleCount,
    const std::function<ResolvedPlatformUser(const PlatformUser &)> &resolve) const
{
    QList<std::pair<QString, const Entry *>> ordered;
    ordered.reserve(_entries.size());
    for (auto it = _entries.cbegin(); it != _entries.cend(); ++it)
        ordered.append({it.key(), &it.value()});
    // Hash order is arbitrary, so the comparison must settle every tie to give a stable ranking.
    // With totals of 50 and 50, a first sequence of 3 goes before 7; the unique key decides the
    // rest.
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        if (a.second->total != b.second->total)
            return a.second->total > b.second->total;
        if (a.second->firstSequence != b.second->firstSequence)
            return a.second->firstSequence < b.second->firstSequence;
        return a.first < b.first;
    });
    Json entries = Json::array();
    // A negative visibleCount counts as 0. The cut affects only the entries: with 12 viewers and a
    // visibleCount of 5, five are listed and totalContributors is still 12.
    const qsizetype shown = std::min<qsizetype>(ordered.size(), std::max(visibleCount, 0));
    for (qsizetype i = 0; i < shown; ++i) {
        const auto &[key, entry] = ordered[i];
        const ResolvedPlatformUser resolved = resolve(entry->user);
        const QString name = resolved.displayName().trimmed();
        const std::optional<QString> avatar = WidgetPublicEventSerializer::publicMediaUrl(resolved.avatarUrl());
        Json object = Json::object();
        object["entryId"] = WidgetRanking::entryId(instanceId, sessionId, key);
        object["rank"] = i + 1;
        object["displayName"] = name.isEmpty() ? QStringLiteral("Viewer") : name;
        object["avatarUrl"] = avatar ? Json(*avatar) : Json(nullptr);
        object[WidgetRanking::totalKey(kind)] = entry->total;
        entries.push_back(std::move(object));
    }
    Json state = Json::object();
    state["entries"] = std::move(entries);
    state["totalContributors"] = ordered.size();
    return WidgetStateSnapshot{WidgetRanking::widgetType(kind), 1, std::move(state)};
}

WidgetStateSnapshot WidgetRankingAccumulator::empty(WidgetRankingKind kind)
{
    Json state = Json::object();
    state["entries"] = Json::array();
    state["totalContributors"] = 0;
    return WidgetStateSnapshot{WidgetRanking::widgetType(kind), 1, std::move(state)};
}
