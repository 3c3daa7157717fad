#pragma once

#include "core/common/utc_time.h"
#include "features/youtube/domain/youtube_records.h"

#include <QList>
#include <QString>

#include <optional>

// Which of the channel's broadcasts the connector may attach to, which it
// attaches to by itself, and when the streamer must choose. Pure functions;
// `now` is the caller's Clock time, taken once per list.

// Active broadcasts ("live", "liveStarting", "testing", "testStarting") are
// connectable; waiting ones ("ready", "created") when scheduled in the future
// or scheduled (else published) at most 24 hours ago.
bool isConnectableYouTubeBroadcast(const YouTubeLiveBroadcast &broadcast, UtcTime now);
// A scheduled start within a day of the epoch means no schedule.
bool isUnscheduledYouTubeEpoch(UtcTime time);
QList<YouTubeLiveBroadcast> connectableYouTubeBroadcasts(const QList<YouTubeLiveBroadcast> &broadcasts,
                                                         UtcTime now);
// The waiting broadcasts that are not connectable.
QList<YouTubeLiveBroadcast> olderWaitingYouTubeBroadcasts(const QList<YouTubeLiveBroadcast> &broadcasts,
                                                          UtcTime now);
std::optional<YouTubeLiveBroadcast> findYouTubeBroadcast(const QList<YouTubeLiveBroadcast> &broadcasts,
                                                         const std::optional<QString> &id);
// Latest publish (else scheduled, else actual start) time; ties keep list order.
std::optional<YouTubeLiveBroadcast> mostRecentYouTubeBroadcast(const QList<YouTubeLiveBroadcast> &broadcasts);
UtcTime youtubeBroadcastRecency(const YouTubeLiveBroadcast &broadcast);
bool requiresYouTubeBroadcastSelection(const QList<YouTubeLiveBroadcast> &offered,
                                       const std::optional<QString> &selectedId);
// "eligible", "old-or-missing-schedule" or "lifecycle=<value|missing>".
QString youtubeBroadcastRejectionReason(const YouTubeLiveBroadcast &broadcast, UtcTime now);

// The outcome of one discovery.
struct YouTubeBroadcastSelection {
    QList<YouTubeLiveBroadcast> offered;
    std::optional<QString> selectedBroadcastId;
    bool needsBroadcastSelection = false;
    // The broadcast to attach, or absent with the message for the streamer.
    std::optional<YouTubeLiveBroadcast> attach;
    QString message;
};

// The selection procedure run on every discovery with the raw list.
YouTubeBroadcastSelection selectYouTubeBroadcast(const QList<YouTubeLiveBroadcast> &all,
                                                 const std::optional<QString> &selectedId, UtcTime now);

// The discovery signature (ids, life cycles, privacy, chat, times) and its log lines.
QString youtubeDiscoverySignature(const QList<YouTubeLiveBroadcast> &all);
QStringList youtubeDiscoveryLogLines(const QList<YouTubeLiveBroadcast> &all, qsizetype connectable,
                                     qsizetype olderWaiting, const std::optional<QString> &selectedId, UtcTime now);
