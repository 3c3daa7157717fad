#pragma once

#include "core/common/json.h"

#include <QList>
#include <QString>

#include <chrono>

// The pin dialog's last text and duration, kept so the dialog opens where
// the streamer left it.
struct StreamPinDraft {
    static constexpr qsizetype maxTextLength = 1000;
    static const QList<int> &durationsSeconds(); // 60, 300, 600, 1800, 3600, 7200

    QString text; // as typed, not trimmed
    int durationSeconds = 600;

    // Unknown durations give 600; a longer text is cut to 1000 UTF-16 units.
    static StreamPinDraft fromJson(const Json &json);
    Json toJson() const;
    // "1 minute" … "2 hours" (any other value reads "2 hours").
    static QString durationLabel(int seconds);
};

// The pinned banner's countdown: whole minutes (not capped: two hours read
// 120:00), ":" and two-digit seconds; zero once past.
QString streamPinCountdownText(std::chrono::microseconds remaining);
