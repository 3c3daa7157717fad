#pragma once

#include "core/common/utc_time.h"

#include <QMetaType>
#include <QString>

#include <algorithm>
#include <optional>

// The one short text the streamer pinned for a limited time.
class PinnedMessageState {
public:
    PinnedMessageState() = default;
    PinnedMessageState(QString id, QString text, UtcTime expiresAt, std::optional<QString> sessionId)
        : _id(std::move(id)), _text(std::move(text)), _expiresAt(expiresAt), _sessionId(std::move(sessionId))
    {
    }

    const QString &id() const { return _id; }
    const QString &text() const { return _text; }
    UtcTime expiresAt() const { return _expiresAt; }
    // The live session that was active when the pin was set.
    const std::optional<QString> &sessionId() const { return _sessionId; }

    // Time left until the pin ends, zero once it has passed.
    UtcTime::Duration remaining(UtcTime now) const { return std::max(_expiresAt - now, UtcTime::Duration{0}); }

private:
    QString _id;
    QString _text;
    UtcTime _expiresAt;
    std::optional<QString> _sessionId;
};

Q_DECLARE_METATYPE(PinnedMessageState)
