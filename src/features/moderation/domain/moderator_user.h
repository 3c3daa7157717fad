#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "features/moderation/domain/moderator_scope.h"

#include <QList>
#include <QString>

#include <optional>

// One moderator of the streamer's room as the management service keeps it.
struct ModeratorUser {
    QString id;
    QString name;
    ModeratorScopeSet scopes; // as the service sent them, repeats collapsed
    bool active = true;
    int deviceCount = 0; // devices that are not revoked
    UtcTime createdAt;
    UtcTime updatedAt;

    bool holds(ModeratorScope scope) const { return scopes.contains(scope); }
    // Reads one moderator object; FormatException with the record's text.
    static ModeratorUser fromJson(const Json &json);
};

// The streamer's moderation room: its moderators in the service's order.
struct ModeratorRoomSnapshot {
    QString id;
    QList<ModeratorUser> moderators;

    std::optional<ModeratorUser> moderator(const QString &moderatorId) const;
    static ModeratorRoomSnapshot fromJson(const Json &json);
};

// A time of the management service: ISO 8601, a date or a date and time;
// without a zone it is local time. None when the text is no such time.
std::optional<UtcTime> parseModeratorTime(const QString &text);
