#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"
#include "features/widgets/domain/widget_state_snapshot.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class ResolvedPlatformUser;
class UnifiedEvent;

// The two session rankings: likes from TikTok like batches ("topLikers")
// and coins from TikTok gifts ("topDonators").
enum class WidgetRankingKind { likes, coins };

namespace WidgetRanking {

std::optional<WidgetRankingKind> kindForWidgetType(const QString &widgetType);
QString widgetType(WidgetRankingKind kind);
// "totalLikes" or "totalCoins".
const char *totalKey(WidgetRankingKind kind);
// What the event adds to the ranking: a TikTok like batch's count, a
// TikTok gift's coins (a combo only once it ended); 0 for anything else.
qint64 valueOf(WidgetRankingKind kind, const UnifiedEvent &event);
// The first 22 characters of the unpadded base64url SHA-256 of
// instance id, NUL, session id, NUL, user key.
QString entryId(const QString &instanceId, const QString &sessionId, const QString &userKey);

} // namespace WidgetRanking

// The ranking of one instance in one session: one entry per viewer and the
// highest sequence counted (starting at the reset point).
class WidgetRankingAccumulator {
public:
    struct Entry {
        PlatformUser user;
        qint64 total = 0;
        qint64 firstSequence = 0;
    };

    explicit WidgetRankingAccumulator(qint64 lastSequence = 0) : _lastSequence(lastSequence) {}

    void add(const UnifiedEvent &event, qint64 value);
    qint64 lastSequence() const { return _lastSequence; }
    const QHash<QString, Entry> &entries() const { return _entries; }

    // The "widgetState" snapshot: the first visibleCount entries, best
    // first (higher total, then earlier first event, then user key).
    WidgetStateSnapshot snapshot(WidgetRankingKind kind, const QString &instanceId, const QString &sessionId,
                                 int visibleCount,
                                 const std::function<ResolvedPlatformUser(const PlatformUser &)> &resolve) const;
    // The snapshot of a ranking without a session.
    static WidgetStateSnapshot empty(WidgetRankingKind kind);

private:
    QHash<QString, Entry> _entries;
    qint64 _lastSequence = 0;
};
