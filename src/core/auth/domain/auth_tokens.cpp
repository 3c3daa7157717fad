/*
 * Turns parsed JSON answers into AuthUser and AuthTokens, throwing TypeError at the first field
 * that does not fit. AuthTokens::fromJson reads its own fields and hands the nested "user" object
 * to AuthUser::fromJson, so one bad user field fails the whole answer. Each field goes through a
 * helper that checks its kind before the value is taken.
 */
#include "core/auth/domain/auth_tokens.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

namespace {

// The kind test is passed as a Json member function. A null value fails it and so counts as a
// wrong type, not as missing. The result refers into `json`, which must outlive it.
const Json &requiredField(const Json &json, const char *key, bool (Json::*isKind)() const noexcept,
                          const char *kind)
{
    const auto it = json.find(key);
    if (it == json.end())
        throw TypeError(QStringLiteral("Missing required key \"%1\".").arg(QLatin1String(key)));
    if (!((*it).*isKind)())
        throw TypeError(QStringLiteral("\"%1\" is not %2.").arg(QLatin1String(key), QLatin1String(kind)));
    return *it;
}

std::optional<QString> optionalText(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TypeError(QStringLiteral("\"%1\" is not a text.").arg(QLatin1String(key)));
    return fromJsonString(it->get_ref<const std::string &>());
}

QString requiredAuthText(const Json &json, const char *key)
{
    return fromJsonString(requiredField(json, key, &Json::is_string, "a text").get_ref<const std::string &>());
}

void requireObject(const Json &json, const char *what)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object.").arg(QLatin1String(what)));
}

} // namespace

QString AuthUser::bestName() const
{
    const QString name = displayName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    const QString mail = email.value_or(QString()).trimmed();
    if (!mail.isEmpty())
        return mail;
    return QStringLiteral("Streamer");
}

AuthUser AuthUser::fromJson(const Json &json)
{
    requireObject(json, "The user");
    // The values are matched to AuthUser's fields by position, so this order must follow the
    // declaration.
    return AuthUser{requiredAuthText(json, "id"), optionalText(json, "email"), optionalText(json, "displayName"),
                    optionalText(json, "avatarUrl")};
}

AuthTokens AuthTokens::fromJson(const Json &json)
{
    requireObject(json, "The token answer");
    AuthTokens tokens;
    tokens.accessToken = requiredAuthText(json, "accessToken");
    tokens.refreshToken = requiredAuthText(json, "refreshToken");
    // A number written as 3600.0 is refused by the kind check, while -5 is held to 0.
    tokens.expiresIn = *jsonInteger(requiredField(json, "expiresIn", &Json::is_number_integer, "an integer"), 0,
                                    maxExpiresInSeconds, OutOfRange::clamp);
    tokens.user = AuthUser::fromJson(requiredField(json, "user", &Json::is_object, "an object"));
    return tokens;
}
