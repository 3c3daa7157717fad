/*
 * Builds the chat fragments by moving the by-value arguments into their fields, so a caller that
 * passes temporaries pays for no deep string copy. Values are stored as given.
 */
#include "core/events/domain/chat/chat_message_fragment.h"

#include <utility>

// Defined out of line so that the vtable is emitted in this one place; being virtual, it also
// makes the type polymorphic, which the dynamic_cast in fragmentAs needs.
ChatMessageFragment::~ChatMessageFragment() = default;

ChatTextFragment::ChatTextFragment(QString text) : _text(std::move(text)) {}

ChatEmoteFragment::ChatEmoteFragment(QString id, QString code, QString imageUrl, bool isAnimated, double displayScale)
    : _id(std::move(id)),
      _code(std::move(code)),
      _imageUrl(std::move(imageUrl)),
      _isAnimated(isAnimated),
      _displayScale(displayScale)
{
}

ChatImageFragment::ChatImageFragment(QString id, QString altText, QString imageUrl, bool isAnimated,
                                     double displayScale)
    : _id(std::move(id)),
      _altText(std::move(altText)),
      _imageUrl(std::move(imageUrl)),
      _isAnimated(isAnimated),
      _displayScale(displayScale)
{
}

ChatLinkFragment::ChatLinkFragment(QString text, QString url) : _text(std::move(text)), _url(std::move(url)) {}
