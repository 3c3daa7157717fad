#pragma once

#include "core/sessions/domain/platform_stream.h"

#include <QList>
#include <QMetaType>

// The workspace's unit of one broadcast: everything from going live until the
// broadcast ends, across platforms and reconnects.
class LumoraSession {
public:
    // The fields copyWith may change; an absent field keeps its value,
    // clearEndedAt reopens the session whatever endedAt says.
    struct Changes {
        std::optional<UtcTime> endedAt = std::nullopt;
        bool clearEndedAt = false;
        std::optional<bool> autoResumeAllowed = std::nullopt;
        std::optional<QList<PlatformStream>> platformStreams = std::nullopt;
    };

    LumoraSession() = default;
    LumoraSession(QString sessionId, UtcTime startedAt, std::optional<UtcTime> endedAt = std::nullopt,
                  bool autoResumeAllowed = true, QList<PlatformStream> platformStreams = {});

    // "session-<microseconds>-<counter>".
    const QString &sessionId() const { return _sessionId; }
    UtcTime startedAt() const { return _startedAt; }
    // Absent while the session is open.
    const std::optional<UtcTime> &endedAt() const { return _endedAt; }
    bool isOpen() const { return !_endedAt.has_value(); }
    // Whether a later connection change may reopen this closed session by itself.
    bool autoResumeAllowed() const { return _autoResumeAllowed; }
    // In the order they joined the session.
    const QList<PlatformStream> &platformStreams() const { return _platformStreams; }

    // Keeps the id and the start.
    LumoraSession copyWith(const Changes &changes) const;

private:
    QString _sessionId;
    UtcTime _startedAt;
    std::optional<UtcTime> _endedAt;
    bool _autoResumeAllowed = true;
    QList<PlatformStream> _platformStreams;
};

Q_DECLARE_METATYPE(LumoraSession)
