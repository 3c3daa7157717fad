/*
 * Converts chat fragments to JSON objects and back, with a "kind" text that tells the types apart.
 * Encoding is strict: a null or unknown fragment throws, so nothing is dropped silently on
 * writing. Decoding is lenient: an item it cannot use is skipped and the rest of the message is
 * kept. The order of the list is preserved both ways.
 */
#include "core/storage/serialization/chat_message_fragment_codec.h"

#include "core/common/lumora_exception.h"
#include "core/storage/serialization/json_field_reads.h"

using namespace json_fields;

namespace {

// Finds the concrete type by dynamic_cast and writes its fields. The kind texts and keys must
// match those in decodeFragment: a type added only here would be written, then skipped on reading.
Json encodeFragment(const ChatMessageFragment &fragment)
{
    if (const auto *text = dynamic_cast<const ChatTextFragment *>(&fragment))
        return Json{{"kind", "text"}, {"text", text->text()}};
    if (const auto *emote = dynamic_cast<const ChatEmoteFragment *>(&fragment)) {
        return Json{{"kind", "emote"},
                    {"id", emote->id()},
                    {"code", emote->code()},
                    {"imageUrl", emote->imageUrl()},
                    {"isAnimated", emote->isAnimated()},
                    {"displayScale", emote->displayScale()}};
    }
    if (const auto *image = dynamic_cast<const ChatImageFragment *>(&fragment)) {
        return Json{{"kind", "image"},
                    {"id", image->id()},
                    {"altText", image->altText()},
                    {"imageUrl", image->imageUrl()},
                    {"isAnimated", image->isAnimated()},
                    {"displayScale", image->displayScale()}};
    }
    if (const auto *link = dynamic_cast<const ChatLinkFragment *>(&fragment))
        return Json{{"kind", "link"}, {"text", link->text()}, {"url", link->url()}};
    throw UnsupportedError(QStringLiteral("Unsupported chat fragment type: ") + typeNameOf(typeid(fragment)));
}

ChatFragmentPtr decodeFragment(const Json &item)
{
    // A kind that matches none of the branches below, the empty text included, falls through to
    // the null result.
    const QString kind = textOrEmpty(item, "kind");
    if (kind == QLatin1String("text"))
        return std::make_shared<const ChatTextFragment>(textOrEmpty(item, "text"));
    const bool isAnimated = isTrue(item, "isAnimated");
    // Fragments stored without a scale are shown at their natural factor of 1.0.
    const double displayScale = optionalReal(item, "displayScale").value_or(1.0);
    if (kind == QLatin1String("emote")) {
        return std::make_shared<const ChatEmoteFragment>(textOrEmpty(item, "id"), textOrEmpty(item, "code"),
                                                         textOrEmpty(item, "imageUrl"), isAnimated, displayScale);
    }
    if (kind == QLatin1String("image")) {
        return std::make_shared<const ChatImageFragment>(textOrEmpty(item, "id"), textOrEmpty(item, "altText"),
                                                         textOrEmpty(item, "imageUrl"), isAnimated, displayScale);
    }
    if (kind == QLatin1String("link"))
        return std::make_shared<const ChatLinkFragment>(textOrEmpty(item, "text"), textOrEmpty(item, "url"));
    // Null means an unknown kind; decodeChatMessageFragments tests for it and never puts it in the
    // list.
    return nullptr;
}

} // namespace

Json encodeChatMessageFragments(const ChatFragmentList &fragments)
{
    // Made an array explicitly, since a default Json is null: a message without fragments is
    // written as [].
    Json list = Json::array();
    for (const ChatFragmentPtr &fragment : fragments) {
        // Must come before the dereference below, which a null pointer would not survive.
        if (!fragment)
            throw UnsupportedError(QStringLiteral("Unsupported chat fragment type: null"));
        list.push_back(encodeFragment(*fragment));
    }
    return list;
}

ChatFragmentList decodeChatMessageFragments(const Json &value)
{
    ChatFragmentList fragments;
    if (!value.is_array())
        return fragments;
    // For example, a list of a text fragment, the number 5 and an object of kind "sticker" gives
    // one fragment.
    for (const Json &item : value) {
        if (!item.is_object())
            continue;
        if (ChatFragmentPtr fragment = decodeFragment(item))
            fragments.append(std::move(fragment));
    }
    return fragments;
}
