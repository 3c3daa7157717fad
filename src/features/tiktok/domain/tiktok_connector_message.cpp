/*
 * Decodes one server message of the connector into typed fields. The protocol version is checked
 * before any other field is read, and a field that is missing or of the wrong kind leaves its
 * member unset instead of failing the message.
 */
#include "features/tiktok/domain/tiktok_connector_message.h"

#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"
#include "features/tiktok/domain/tiktok_json_reads.h"

TikTokConnectorMessage TikTokConnectorMessage::fromMap(const Json &raw)
{
    using namespace tiktok_json;
    // Must stay a named local: the references taken below point into this repaired copy.
    const Json object = ensureWellFormedJsonUnicode(raw);
    const Json &version = at(object, "protocolVersion");
    // A missing or unreadable version counts as 1, so only a readable number such as 2 is refused.
    const qint64 protocol = integerValue(version).value_or(1);
    if (protocol > protocolVersion) {
        throw FormatException(
            QStringLiteral("TikTok connector protocol v%1 is newer than this Lumora build supports.").arg(protocol));
    }

    TikTokConnectorMessage message;
    const Json &type = at(object, "type");
    if (type.is_string()) {
        // Unrecognised names leave the type at its default, unknown.
        const auto parsed = fromName<TikTokConnectorMessageType>(type.get_ref<const std::string &>());
        if (parsed && *parsed != TikTokConnectorMessageType::unknown)
            message._type = *parsed;
    }
    message._state = textAt(object, "state");
    message._roomId = textAt(object, "roomId");
    message._code = textAt(object, "code");
    message._message = textAt(object, "message");
    message._reason = textAt(object, "reason");
    message._debugMessage = textAt(object, "debugMessage");
    const Json &retryable = at(object, "retryable");
    if (retryable.is_boolean())
        message._retryable = retryable.get<bool>();
    message._event = mapAt(object, "event");
    message._diagnostic = mapAt(object, "diagnostic");
    return message;
}
