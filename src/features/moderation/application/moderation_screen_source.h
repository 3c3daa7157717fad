#pragma once

#include "features/moderation/application/moderation_relay_runtime.h"

#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class ModerationManagementController;
class QObject;

// What the moderation screen reads of the account's runtime: the relay's
// status and error, the moderator management controller and the moderator
// web address. The application controller implements it.
class ModerationScreenSource {
public:
    virtual ~ModerationScreenSource() = default;

    virtual ModerationManagementController &moderationManagement() const = 0;
    // stopped while no relay runs.
    virtual ModerationRelayStatus moderationRelayStatus() const = 0;
    virtual std::optional<QString> moderationRelayError() const = 0;
    // Calls `listener` (in `context`) whenever the relay's state may have
    // changed.
    virtual QMetaObject::Connection onRelayChanged(QObject *context, std::function<void()> listener) const = 0;
    // The moderator web base of the active server profile; throws
    // FormatException or StateError when it is not configured properly.
    virtual QUrl moderatorWebBaseUri() const = 0;
};
