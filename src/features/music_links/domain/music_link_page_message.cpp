/*
 * Turns one stamped text into a message and tells which script sent it. The stamp is checked
 * before the JSON is parsed, so unstamped text costs no parsing. The result records which of the
 * two secrets matched and keeps the whole body, from which the player state is read later on
 * demand.
 */
#include "features/music_links/domain/music_link_page_message.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

std::optional<MusicLinkPageMessage> MusicLinkPageMessage::parse(const QString &text, const QString &secret,
                                                                const QString &defaultProvider,
                                                                const QString &vkBridgeSecret)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // Refuses a text with no space as well as one that starts with a space, whose stamp would be
    // empty.
    if (space <= 0)
        return std::nullopt;
    const QString stamp = text.left(space);
    // An empty secret matches nothing, here or in the next test.
    const bool fromVkBridge = !vkBridgeSecret.isEmpty() && stamp == vkBridgeSecret;
    if (!fromVkBridge && (secret.isEmpty() || stamp != secret))
        return std::nullopt;
    Json body;
    try {
        // Malformed JSON counts as no message; the exception does not reach the caller.
        body = parseJson(text.mid(space + 1));
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!body.is_object())
        return std::nullopt;
    // A missing key and a value that is not a string both give none, so a numeric "provider" falls
    // back to the default too.
    const auto textOf = [&body](const char *key) -> std::optional<QString> {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    // An empty optional differs from any text, so a missing type is refused here as well.
    if (textOf("type") != QStringLiteral("musicLink"))
        return std::nullopt;
    MusicLinkPageMessage message;
    message.fromVkBridge = fromVkBridge;
    message.provider = textOf("provider").value_or(defaultProvider);
    message.source = textOf("source").value_or(QString());
    message.event = textOf("event").value_or(QString());
    // The move must come after the textOf calls, because the lambda reads the local body by
    // reference.
    message.body = std::move(body);
    return message;
}

bool MusicLinkPageMessage::isTrustedYouTube() const
{
    return provider == QStringLiteral("youtube")
           && (source == QLatin1String(youtubeBridgeSource) || source == QLatin1String(youtubeWrapperSource));
}

bool MusicLinkPageMessage::isBoundVk() const
{
    return fromVkBridge && provider == QStringLiteral("vk") && source == QLatin1String(vkBridgeSource);
}

std::optional<qint64> MusicLinkPageMessage::playerState() const
{
    const auto it = body.find("state");
    if (it == body.end())
        return std::nullopt;
    return jsonInteger(*it, -1, 5, OutOfRange::refuse);
}
