/*
 * Cuts a chat message into ordered text, link and emote fragments and pairs them with the plain
 * text in one payload. A single pattern finds possible links and shortcodes from left to right.
 * Whatever lies between them gathers in a pending text, which is flushed just before a link or
 * emote is appended, so neighbouring plain text ends up in one fragment.
 */
#include "features/youtube/data/youtube_chat_message_normalizer.h"

#include "core/platform/domain/platform_media_url_resolver.h"
#include "features/youtube/data/youtube_built_in_emote_catalog.h"
#include "features/youtube/domain/youtube_json_reading.h"

#include <QRegularExpression>

using namespace youtube_json;

ChatFragmentList YouTubeChatMessageNormalizer::fragments(const QString &message) const
{
    ChatFragmentList result;
    if (message.isEmpty())
        return result;
    QString pendingText;
    const auto flushText = [&] {
        if (!pendingText.isEmpty())
            result.append(std::make_shared<ChatTextFragment>(pendingText));
        pendingText.clear();
    };
    // A link runs to the next whitespace, so punctuation or a ":name:" inside it belongs to the
    // link.
    static const QRegularExpression pattern(QStringLiteral("https?://[^\\s]+|:[A-Za-z0-9_-]+:"));
    qsizetype position = 0;
    auto matches = pattern.globalMatch(message);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        pendingText += message.mid(position, match.capturedStart() - position);
        position = match.capturedEnd();
        const QString token = match.captured();
        if (token.startsWith(QStringLiteral("http://")) || token.startsWith(QStringLiteral("https://"))) {
            flushText();
            result.append(std::make_shared<ChatLinkFragment>(token, token));
        } else if (const std::optional<QString> asset = YouTubeBuiltInEmoteCatalog::assetIdFor(token)) {
            flushText();
            const QString url = YouTubeBuiltInEmoteCatalog::imageUrlFor(*asset);
            // The catalog's asset id serves as the emote's id, and the typed shortcode is kept
            // beside it.
            result.append(std::make_shared<ChatEmoteFragment>(*asset, token,
                                                              _resolver ? _resolver->resolve(url) : url, false, 1.0));
        } else {
            // An unknown shortcode rejoins the pending text: "hi :nope: there" becomes one text
            // fragment, not three.
            pendingText += token;
        }
    }
    pendingText += message.mid(position);
    flushText();
    if (result.isEmpty())
        result.append(std::make_shared<ChatTextFragment>(message));
    return result;
}

std::shared_ptr<const ChatMessagePayload> YouTubeChatMessageNormalizer::normalize(const Json &item) const
{
    const Json &snippet = object(item, "snippet");
    const Json &details = object(snippet, "textMessageDetails");
    // A messageText that is present wins even when empty; displayMessage stands in only when it is
    // absent.
    const QString plain = optionalText(details, "messageText").value_or(text(snippet, "displayMessage", {}));
    return std::make_shared<ChatMessagePayload>(plain, fragments(plain));
}
