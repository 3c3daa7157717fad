/*
 * Filters the raw broadcast list by life cycle and age, then settles on one broadcast or asks the
 * streamer to choose. selectYouTubeBroadcast drives this: it offers the connectable broadcasts,
 * falls back to older waiting ones when there are none, honours a saved choice, and otherwise asks
 * or attaches. The filters must get the same time within one discovery, or a broadcast near the
 * age limit could land in both lists or in neither. The signature and log functions turn the same
 * records into text and decide nothing.
 */
#include "features/youtube/data/youtube_broadcast_selector.h"


namespace {

using namespace std::chrono_literals;

// Matching is exact and case-sensitive. A broadcast with a missing or unlisted life cycle is
// neither active nor waiting, so it is never offered.
const QStringList activeStates{QStringLiteral("live"), QStringLiteral("liveStarting"), QStringLiteral("testing"),
                               QStringLiteral("testStarting")};
const QStringList waitingStates{QStringLiteral("ready"), QStringLiteral("created")};

bool isActive(const YouTubeLiveBroadcast &broadcast)
{
    return broadcast.lifeCycleStatus && activeStates.contains(*broadcast.lifeCycleStatus);
}

bool isWaiting(const YouTubeLiveBroadcast &broadcast)
{
    return broadcast.lifeCycleStatus && waitingStates.contains(*broadcast.lifeCycleStatus);
}

QString dashIfAbsent(const std::optional<QString> &text) { return text ? *text : QStringLiteral("-"); }
QString timeOrDash(const std::optional<UtcTime> &time) { return time ? time->toIso8601() : QStringLiteral("-"); }

} // namespace

// Both bounds are exclusive: a start at the epoch itself counts as unscheduled, while one exactly
// 24 hours after it counts as a real schedule.
bool isUnscheduledYouTubeEpoch(UtcTime time)
{
    const std::int64_t dayMicros = 86'400'000'000;
    return time.micros() > -dayMicros && time.micros() < dayMicros;
}

bool isConnectableYouTubeBroadcast(const YouTubeLiveBroadcast &broadcast, UtcTime now)
{
    // Active broadcasts skip the time checks, so a stream that has been live for three days stays
    // connectable.
    if (isActive(broadcast))
        return true;
    if (!isWaiting(broadcast))
        return false;
    const UtcTime reference = now;
    UtcTime since;
    // A real schedule takes precedence, and the publish time is then not consulted. A missing or
    // near-epoch schedule falls through to the publish time.
    if (broadcast.scheduledStartTime && !isUnscheduledYouTubeEpoch(*broadcast.scheduledStartTime)) {
        // There is no upper limit: a start months ahead is as connectable as one in an hour.
        if (*broadcast.scheduledStartTime > reference)
            return true;
        since = *broadcast.scheduledStartTime;
    } else {
        // Unlike a future schedule, a future publish time rejects the broadcast, as does having no
        // publish time at all.
        if (!broadcast.publishedAt || *broadcast.publishedAt > reference)
            return false;
        since = *broadcast.publishedAt;
    }
    // The limit is inclusive. With now at noon on the 2nd, a start at noon on the 1st passes and
    // one a microsecond earlier fails.
    return reference - since <= std::chrono::microseconds(86'400'000'000);
}

QList<YouTubeLiveBroadcast> connectableYouTubeBroadcasts(const QList<YouTubeLiveBroadcast> &broadcasts,
                                                         UtcTime now)
{
    const UtcTime reference = now;
    QList<YouTubeLiveBroadcast> result;
    for (const auto &broadcast : broadcasts)
        if (isConnectableYouTubeBroadcast(broadcast, reference))
            result.append(broadcast);
    return result;
}

// Being the waiting broadcasts the other filter refused, these share no entry with the connectable
// list when both use the same time. A broadcast in another state, such as "complete", appears in
// neither.
QList<YouTubeLiveBroadcast> olderWaitingYouTubeBroadcasts(const QList<YouTubeLiveBroadcast> &broadcasts,
                                                          UtcTime now)
{
    const UtcTime reference = now;
    QList<YouTubeLiveBroadcast> result;
    for (const auto &broadcast : broadcasts)
        if (isWaiting(broadcast) && !isConnectableYouTubeBroadcast(broadcast, reference))
            result.append(broadcast);
    return result;
}

std::optional<YouTubeLiveBroadcast> findYouTubeBroadcast(const QList<YouTubeLiveBroadcast> &broadcasts,
                                                         const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const auto &broadcast : broadcasts)
        if (broadcast.id == *id)
            return broadcast;
    return std::nullopt;
}

// The first time present wins, even if a later field holds a newer one. Without any time the
// result is the epoch, which ranks the broadcast behind those with present-day times but does not
// exclude it.
UtcTime youtubeBroadcastRecency(const YouTubeLiveBroadcast &broadcast)
{
    if (broadcast.publishedAt)
        return *broadcast.publishedAt;
    if (broadcast.scheduledStartTime)
        return *broadcast.scheduledStartTime;
    if (broadcast.actualStartTime)
        return *broadcast.actualStartTime;
    return UtcTime::fromMicros(0);
}

std::optional<YouTubeLiveBroadcast> mostRecentYouTubeBroadcast(const QList<YouTubeLiveBroadcast> &broadcasts)
{
    std::optional<YouTubeLiveBroadcast> best;
    // The first broadcast is taken whatever its time, so a non-empty list always yields a result.
    // The strict comparison is what keeps the earlier entry on a tie.
    for (const auto &broadcast : broadcasts)
        if (!best || youtubeBroadcastRecency(broadcast) > youtubeBroadcastRecency(*best))
            best = broadcast;
    return best;
}

// A single offer never needs a choice, even when the saved id names another broadcast. With two or
// more, a saved id that is no longer offered counts as no choice.
bool requiresYouTubeBroadcastSelection(const QList<YouTubeLiveBroadcast> &offered,
                                       const std::optional<QString> &selectedId)
{
    if (offered.size() < 2)
        return false;
    if (!selectedId)
        return true;
    return !findYouTubeBroadcast(offered, selectedId).has_value();
}

// The filter is asked first, so the logged reason agrees with the decision made for the same time.
QString youtubeBroadcastRejectionReason(const YouTubeLiveBroadcast &broadcast, UtcTime now)
{
    if (isConnectableYouTubeBroadcast(broadcast, now))
        return QStringLiteral("eligible");
    if (isWaiting(broadcast))
        return QStringLiteral("old-or-missing-schedule");
    return QStringLiteral("lifecycle=") + broadcast.lifeCycleStatus.value_or(QStringLiteral("missing"));
}

YouTubeBroadcastSelection selectYouTubeBroadcast(const QList<YouTubeLiveBroadcast> &all,
                                                 const std::optional<QString> &selectedId, UtcTime now)
{
    const QList<YouTubeLiveBroadcast> connectable = connectableYouTubeBroadcasts(all, now);
    const QList<YouTubeLiveBroadcast> older = olderWaitingYouTubeBroadcasts(all, now);
    YouTubeBroadcastSelection selection;
    // This affects only the wording of the message; both kinds of offer go through the same steps.
    const bool olderMode = connectable.isEmpty() && !older.isEmpty();
    selection.offered = connectable.isEmpty() ? older : connectable;
    selection.selectedBroadcastId = selectedId;
    // With nothing to offer the saved id is dropped and attach stays absent. The message separates
    // an empty answer from a list in which no entry qualified.
    if (selection.offered.isEmpty()) {
        selection.selectedBroadcastId.reset();
        selection.message = all.isEmpty()
                                ? QStringLiteral("No upcoming or active YouTube broadcasts were found. Check that Lumora "
                                                 "is linked to the channel that owns the stream.")
                                : QStringLiteral("YouTube returned broadcasts, but none is currently active or waiting. "
                                                 "Check the stream status in YouTube Studio.");
        return selection;
    }
    // A saved choice that is still offered wins outright, even over another broadcast that is
    // already live.
    if (const auto selected = findYouTubeBroadcast(selection.offered, selectedId)) {
        selection.attach = selected;
        return selection;
    }
    // From here on the saved id is absent or not offered. Two or more offers stop here and clear
    // it; a single offer goes on to be attached without asking.
    if (requiresYouTubeBroadcastSelection(selection.offered, selectedId)) {
        selection.selectedBroadcastId.reset();
        selection.needsBroadcastSelection = true;
        selection.message = olderMode
                                ? QStringLiteral("Several older YouTube broadcasts are waiting. Choose the stream in "
                                                 "YouTube details.")
                                : QStringLiteral("Multiple YouTube broadcasts found. Choose one in YouTube details.");
        return selection;
    }
    QList<YouTubeLiveBroadcast> active;
    QList<YouTubeLiveBroadcast> withChat;
    for (const auto &broadcast : selection.offered) {
        if (isActive(broadcast))
            active.append(broadcast);
        if (broadcast.hasLiveChat())
            withChat.append(broadcast);
    }
    if (active.size() == 1)
        selection.attach = active.first();
    else if (!withChat.isEmpty())
        selection.attach = mostRecentYouTubeBroadcast(withChat);
    else
        selection.attach = mostRecentYouTubeBroadcast(selection.offered);
    // attach has a value here because the offer list is not empty. Storing its id replaces a stale
    // saved choice, so the result names the broadcast being attached.
    selection.selectedBroadcastId = selection.attach->id;
    return selection;
}

// Fields are joined with '|' and broadcasts with ';', as in "abc|live|public|true|-|-". The dash
// keeps absent fields in place. List order counts, so the same broadcasts in another order give a
// different signature, and an empty list gives an empty one.
QString youtubeDiscoverySignature(const QList<YouTubeLiveBroadcast> &all)
{
    QStringList parts;
    for (const auto &broadcast : all)
        parts.append(QStringList{broadcast.id, dashIfAbsent(broadcast.lifeCycleStatus), dashIfAbsent(broadcast.privacyStatus),
                                 broadcast.hasLiveChat() ? QStringLiteral("true") : QStringLiteral("false"),
                                 timeOrDash(broadcast.scheduledStartTime), timeOrDash(broadcast.publishedAt)}
                         .join(QLatin1Char('|')));
    return parts.join(QLatin1Char(';'));
}

// The two counts are printed as passed in and not worked out again. The time should be the one
// used for the selection, or the filter text may disagree with them.
QStringList youtubeDiscoveryLogLines(const QList<YouTubeLiveBroadcast> &all, qsizetype connectable,
                                     qsizetype olderWaiting, const std::optional<QString> &selectedId, UtcTime now)
{
    QStringList lines{QStringLiteral("[YouTubeFlow] discovery raw=%1 connectable=%2 olderWaiting=%3 selected=%4")
                          .arg(all.size())
                          .arg(connectable)
                          .arg(olderWaiting)
                          .arg(dashIfAbsent(selectedId))};
    // Passing all the strings in one arg() call fills the places in a single pass, so a "%2"
    // inside an id would not be taken for a placeholder.
    for (const auto &broadcast : all)
        lines.append(QStringLiteral("[YouTubeFlow] candidate id=%1 lifecycle=%2 privacy=%3 chat=%4 scheduled=%5 "
                                    "published=%6 filter=%7")
                         .arg(broadcast.id, dashIfAbsent(broadcast.lifeCycleStatus), dashIfAbsent(broadcast.privacyStatus),
                              broadcast.hasLiveChat() ? QStringLiteral("true") : QStringLiteral("false"),
                              timeOrDash(broadcast.scheduledStartTime), timeOrDash(broadcast.publishedAt),
                              youtubeBroadcastRejectionReason(broadcast, now)));
    return lines;
}
