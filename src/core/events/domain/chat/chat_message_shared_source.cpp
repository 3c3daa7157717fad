/*
 * Stores the source channel's values as given and tidies them only when a label is asked for, so
 * the getters still return the untrimmed text.
 */
#include "core/events/domain/chat/chat_message_shared_source.h"

#include <utility>

ChatMessageSharedSource::ChatMessageSharedSource(QString channelId, std::optional<QString> channelLogin,
                                                 std::optional<QString> channelName,
                                                 std::optional<QString> messageId)
    : _channelId(std::move(channelId)),
      _channelLogin(std::move(channelLogin)),
      _channelName(std::move(channelName)),
      _messageId(std::move(messageId))
{
}

QString ChatMessageSharedSource::displayName() const
{
    // Pointers let the loop try both members in order of preference without copying them. A name
    // of only spaces counts as absent: name "  " with login " ann " gives "ann".
    for (const auto *candidate : {&_channelName, &_channelLogin}) {
        if (*candidate) {
            const QString trimmed = (*candidate)->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    // Returned as it is, so the label is empty when the id is.
    return _channelId;
}
