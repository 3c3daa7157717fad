#pragma once

#include "core/common/json.h"
#include "core/events/domain/chat/chat_message_fragment.h"

// The list of fragment objects embedded in a chat payload, in message order:
// {"kind": "text"|"emote"|"image"|"link", ...}. A fragment of another type
// throws UnsupportedError "Unsupported chat fragment type: <type>".
Json encodeChatMessageFragments(const ChatFragmentList &fragments);

// Fragments from a decoded value: a value that is not a list gives none;
// items that are not objects or of another kind are skipped; missing texts
// read as "", "isAnimated" is true only for JSON true, "displayScale" is any
// number as a real, else 1.0.
ChatFragmentList decodeChatMessageFragments(const Json &value);
