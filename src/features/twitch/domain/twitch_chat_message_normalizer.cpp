/*
 * Turns the JSON of one chat message event into a payload of plain text, display fragments and
 * shared-chat origin. normalize walks the "fragments" list in order and appends one fragment per
 * entry, so an entry that cannot become an image still appears as text. Image addresses pass
 * through resolve, which hands them to the media resolver when there is one. The object keeps a
 * plain pointer to that resolver without owning it, so the resolver must outlive the object and
 * its copies.
 */
#include "features/twitch/domain/twitch_chat_message_normalizer.h"

#include "core/platform/domain/platform_media_url_resolver.h"
#include "features/twitch/domain/twitch_json.h"

#include <QUrl>

#include <array>

using namespace twitch_json;

namespace {

// Endings of an emote's text that normalize carries over to an emote id lacking them.
constexpr std::array<QLatin1StringView, 5> modifierSuffixes{
    QLatin1StringView("_TK"), QLatin1StringView("_SG"), QLatin1StringView("_BW"), QLatin1StringView("_HF"),
    QLatin1StringView("_SQ")};

// Exact, case-sensitive search. A value that is not a list gives false, and entries that are not
// text are skipped rather than raising an error.
bool listHoldsText(const Json &list, std::string_view text)
{
    if (!list.is_array())
        return false;
    for (const Json &item : list) {
        if (item.is_string() && item.get_ref<const std::string &>() == text)
            return true;
    }
    return false;
}

// The channel id alone decides whether there is a shared source: when it is absent, null or blank
// the result is none, even if the other fields are filled.
std::optional<ChatMessageSharedSource> sharedSource(const Json &event)
{
    const std::optional<QString> channelId = nonBlankTextAt(event, "source_broadcaster_user_id");
    if (!channelId)
        return std::nullopt;
    return ChatMessageSharedSource(*channelId, nonBlankTextAt(event, "source_broadcaster_user_login"),
                                   nonBlankTextAt(event, "source_broadcaster_user_name"),
                                   nonBlankTextAt(event, "source_message_id"));
}

} // namespace

TwitchChatMessageNormalizer::TwitchChatMessageNormalizer(const PlatformMediaUrlResolver *mediaUrlResolver)
    : _mediaUrlResolver(mediaUrlResolver)
{
}

QString TwitchChatMessageNormalizer::resolve(const QString &url) const
{
    return _mediaUrlResolver ? _mediaUrlResolver->resolve(url) : url;
}

QString TwitchChatMessageNormalizer::emoteImageUrl(const QString &emoteId, const QString &format)
{
    // Both values go into one arg call because an encoded id can contain text such as "%2F"; with
    // chained calls the second would take that "%2" for its own place marker.
    return QStringLiteral("https://static-cdn.jtvnw.net/emoticons/v2/%1/%2/dark/2.0")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(emoteId)), format);
}

std::shared_ptr<const ChatMessagePayload> TwitchChatMessageNormalizer::normalize(const Json &event) const
{
    const Json &message = objectAt(event, "message");
    const QString plainText = textAt(message, "text").value_or(QString());
    // The factor applies to each gif and emote of the message; an absent message type gives 1.0.
    const double scale = textAt(event, "message_type") == QStringLiteral("power_ups_gigantified_emote") ? 1.6 : 1.0;

    ChatFragmentList fragments;
    const auto list = message.find("fragments");
    if (list != message.end() && list->is_array() && !list->empty()) {
        for (const Json &item : *list) {
            static const Json empty = Json::object();
            // An entry that is not an object is read as an empty one, so it ends as an empty text
            // fragment instead of stopping the message.
            const Json &element = item.is_object() ? item : empty;
            const QString type = textAt(element, "type").value_or(QStringLiteral("text"));
            const QString text = textAt(element, "text").value_or(QString());
            if (type == QLatin1String("gif")) {
                const Json &gif = objectAt(element, "gif");
                if (const auto url = nonEmptyTextAt(gif, "url")) {
                    // Without a "gif_id" the address as received, before resolve, serves as the
                    // id.
                    const QString id = nonEmptyTextAt(gif, "gif_id").value_or(*url);
                    fragments.append(std::make_shared<ChatImageFragment>(id, text, resolve(*url), true, scale));
                    continue;
                }
            } else if (type == QLatin1String("emote")) {
                const Json &emote = objectAt(element, "emote");
                if (auto id = nonEmptyTextAt(emote, "id")) {
                    for (const QLatin1StringView suffix : modifierSuffixes) {
                        // Text "Kappa_BW" with id "25" gives "25_BW"; an id already ending in
                        // "_BW" is left alone, so the suffix is not doubled. At most one suffix is
                        // added.
                        if (text.endsWith(suffix) && !id->endsWith(suffix)) {
                            id->append(suffix);
                            break;
                        }
                    }
                    const auto formats = emote.find("format");
                    const Json &formatList = formats == emote.end() ? empty : *formats;
                    // The animated form wins when both are listed; a missing or unusable list
                    // gives "default".
                    const QString format = listHoldsText(formatList, "animated") ? QStringLiteral("animated")
                                           : listHoldsText(formatList, "static") ? QStringLiteral("static")
                                                                                 : QStringLiteral("default");
                    fragments.append(std::make_shared<ChatEmoteFragment>(
                        *id, text, resolve(emoteImageUrl(*id, format)), format == QLatin1String("animated"), scale));
                    continue;
                }
            }
            // Also reached by a gif without an address and an emote without an id, since only a
            // finished image fragment skips this line.
            fragments.append(std::make_shared<ChatTextFragment>(text));
        }
    } else {
        // With no usable list the whole text becomes one fragment, so a payload has at least one
        // fragment even for an empty message.
        fragments.append(std::make_shared<ChatTextFragment>(plainText));
    }
    return std::make_shared<ChatMessagePayload>(plainText, fragments, sharedSource(event));
}
