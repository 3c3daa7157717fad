#pragma once

#include "core/common/enum_names.h"
#include "core/common/utc_time.h"

#include <QMetaType>
#include <QString>

#include <functional>

// What the public may see of one chat message. Both hidden and spoiler
// withdraw it from the public; the streamer still sees it, marked as hidden
// or covered until revealed. Stored by value name; visible is never stored.
enum class MessageModerationDisposition { visible, hidden, spoiler };

template <>
struct EnumNames<MessageModerationDisposition> {
    static constexpr std::array<std::string_view, 3> names{"visible", "hidden", "spoiler"};
};

// Decides, with the disposition a message has at the moment it is to
// change, whether the change may go on; it throws to leave the message as
// it is.
using MessageDispositionCheck = std::function<void(MessageModerationDisposition current)>;

// The disposition of one message and when it was set.
class MessageModerationState {
public:
    MessageModerationState() = default;
    MessageModerationState(QString eventId, MessageModerationDisposition disposition, UtcTime updatedAt)
        : _eventId(std::move(eventId)), _disposition(disposition), _updatedAt(updatedAt)
    {
    }

    const QString &eventId() const { return _eventId; }
    MessageModerationDisposition disposition() const { return _disposition; }
    UtcTime updatedAt() const { return _updatedAt; }

private:
    QString _eventId;
    MessageModerationDisposition _disposition = MessageModerationDisposition::visible;
    UtcTime _updatedAt;
};

Q_DECLARE_METATYPE(MessageModerationDisposition)
Q_DECLARE_METATYPE(MessageModerationState)
