/*
 * Reads a moderator's enrolled devices and enrollment invitations from JSON. Each fromJson()
 * checks the shape first and then the timestamps, and throws FormatException at the first
 * mismatch, so a caller gets a complete record or none.
 */
#include "features/moderation/domain/moderator_device.h"

#include "core/common/lumora_exception.h"
#include "features/moderation/domain/moderator_user.h"

namespace {

// Absent or null is none, text is itself; anything else fails the record.
bool readModeratorDeviceText(const Json &json, const char *key, std::optional<QString> &into)
{
    // When the key is absent or null, into keeps what it held, so callers pass an empty optional.
    // True therefore means acceptable, not present.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    into = jsonStringValue(*it);
    return true;
}

} // namespace

ModeratorDevice ModeratorDevice::fromJson(const Json &json)
{
    const QString invalid = QStringLiteral("Invalid moderator device response.");
    if (!json.is_object())
        throw FormatException(invalid);
    const auto id = json.find("id");
    const auto created = json.find("createdAt");
    // Each end() test stands before the dereference of the same iterator; short-circuiting relies
    // on that order.
    if (id == json.end() || !id->is_string() || created == json.end() || !created->is_string())
        throw FormatException(invalid);
    ModeratorDevice device;
    device.id = jsonStringValue(*id);
    std::optional<QString> lastUsed;
    std::optional<QString> revoked;
    // The chain stops at the first value of a wrong type. The device may be partly filled by then,
    // but the throw below discards it.
    const bool texts = readModeratorDeviceText(json, "deviceName", device.deviceName)
                       && readModeratorDeviceText(json, "ipAddress", device.ipAddress)
                       && readModeratorDeviceText(json, "userAgent", device.userAgent)
                       && readModeratorDeviceText(json, "acceptLanguage", device.acceptLanguage)
                       && readModeratorDeviceText(json, "clientPlatform", device.clientPlatform)
                       && readModeratorDeviceText(json, "timezone", device.timezone)
                       && readModeratorDeviceText(json, "lastUsedAt", lastUsed)
                       && readModeratorDeviceText(json, "revokedAt", revoked);
    if (!texts)
        throw FormatException(invalid);

    const QString badTime = QStringLiteral("Invalid moderator device timestamp response.");
    const std::optional<UtcTime> createdAt = parseModeratorTime(jsonStringValue(*created));
    if (!createdAt)
        throw FormatException(badTime);
    device.createdAt = *createdAt;
    // A time that is present but unreadable must fail rather than become empty. For revokedAt an
    // empty value means active, so dropping a bad one would show a revoked device as active.
    if (lastUsed) {
        device.lastUsedAt = parseModeratorTime(*lastUsed);
        if (!device.lastUsedAt)
            throw FormatException(badTime);
    }
    if (revoked) {
        device.revokedAt = parseModeratorTime(*revoked);
        if (!device.revokedAt)
            throw FormatException(badTime);
    }
    return device;
}

ModeratorEnrollment ModeratorEnrollment::fromJson(const Json &json)
{
    // For anything but an object both iterators become json.end(), so the single test below covers
    // a wrong shape as well as missing keys.
    const auto token = json.is_object() ? json.find("token") : json.end();
    const auto expires = json.is_object() ? json.find("expiresAt") : json.end();
    if (token == json.end() || !token->is_string() || expires == json.end() || !expires->is_string())
        throw FormatException(QStringLiteral("Invalid moderator enrollment response."));
    const std::optional<UtcTime> expiresAt = parseModeratorTime(jsonStringValue(*expires));
    if (!expiresAt)
        throw FormatException(QStringLiteral("Invalid moderator enrollment expiry."));
    return ModeratorEnrollment{jsonStringValue(*token), *expiresAt};
}
