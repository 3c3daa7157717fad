#pragma once

#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/chat/chat_message_shared_source.h"
#include "core/events/domain/payloads/lumora_event_payload.h"

#include <optional>

class ChatMessagePayload final : public LumoraEventPayload {
public:
    explicit ChatMessagePayload(QString plainText, ChatFragmentList fragments = {},
                                std::optional<ChatMessageSharedSource> sharedSource = std::nullopt);

    const QString &plainText() const { return _plainText; }
    // May be empty; renderers use effectiveFragments().
    const ChatFragmentList &fragments() const { return _fragments; }
    const std::optional<ChatMessageSharedSource> &sharedSource() const { return _sharedSource; }

    // The fragments, or one text fragment holding the plain text when there
    // are none. Every renderer of chat messages goes through this.
    ChatFragmentList effectiveFragments() const;

    QString summary() const override { return _plainText; }

private:
    QString _plainText;
    ChatFragmentList _fragments;
    std::optional<ChatMessageSharedSource> _sharedSource;
};
