/*
 * Stores a chat message as plain text plus optional fragments, and gives renderers a list that has
 * at least one entry.
 */
#include "core/events/domain/payloads/chat_message_payload.h"

#include <utility>

ChatMessagePayload::ChatMessagePayload(QString plainText, ChatFragmentList fragments,
                                       std::optional<ChatMessageSharedSource> sharedSource)
    : _plainText(std::move(plainText)), _fragments(std::move(fragments)), _sharedSource(std::move(sharedSource))
{
}

ChatFragmentList ChatMessagePayload::effectiveFragments() const
{
    if (!_fragments.isEmpty())
        return _fragments;
    // Built anew on each call and not stored, so fragments() stays empty; an empty plain text
    // still yields one fragment.
    return {std::make_shared<const ChatTextFragment>(_plainText)};
}
