/*
 * Reads the connection ticket answer of the API into a value object, refusing it as a whole when a
 * field is unusable. Presence is checked first, then the expiry, then the address, so the
 * exception text names the first stage that failed.
 */
#include "features/tiktok/domain/tiktok_connection_ticket.h"

#include "core/common/lumora_exception.h"
#include "core/storage/serialization/json_field_reads.h"

TikTokConnectionTicket::TikTokConnectionTicket(QUrl connectorUrl, QString ticket, UtcTime expiresAt)
    : _connectorUrl(std::move(connectorUrl)), _ticket(std::move(ticket)), _expiresAt(expiresAt)
{
}

TikTokConnectionTicket TikTokConnectionTicket::fromJson(const Json &object)
{
    // Treats an empty string like a missing field, so the single check below covers both.
    const auto nonEmpty = [&](const char *key) {
        std::optional<QString> text = json_fields::textIfString(object, key);
        return text && !text->isEmpty() ? text : std::nullopt;
    };
    const std::optional<QString> connectorUrl = nonEmpty("connectorUrl");
    const std::optional<QString> ticket = nonEmpty("ticket");
    const std::optional<QString> target = nonEmpty("target");
    const std::optional<QString> expiresAt = json_fields::textIfString(object, "expiresAt");
    if (!connectorUrl || !ticket || !target || !expiresAt)
        throw FormatException(QStringLiteral("Lumora API returned an invalid TikTok connection ticket."));
    const std::optional<UtcTime> expiry = UtcTime::parseIso8601(*expiresAt);
    if (!expiry)
        throw FormatException(QStringLiteral("TikTok connection ticket expiry is invalid."));
    // Strict mode makes malformed characters an error; the default tolerant mode would try to
    // correct them and accept the address.
    const QUrl url(*connectorUrl, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatException(QStringLiteral("TikTok connection ticket has an invalid connector URL."));
    return TikTokConnectionTicket(url, *ticket, *expiry);
}
