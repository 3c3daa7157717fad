/*
 * Builds the JSON frames sent to a widget runtime and reads the HELLO message that a runtime
 * sends. The frame functions start from one helper that sets the type and protocol version, then
 * add their own fields; the welcome message sets both itself. The welcome carries the settings,
 * theme and renderer together, and later update frames repeat the settings or the theme under the
 * same keys. Decoding checks only the shape of HELLO, so comparing the version and the access key
 * is left to the caller.
 */
#include "features/widgets/domain/widget_runtime_protocol.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "core/live/domain/pinned_message_state.h"
#include "features/widgets/domain/widget_runtime_theme_serializer.h"

#include <QCryptographicHash>

#include <algorithm>

namespace WidgetRuntimeProtocol {

namespace {

Json runtimeFrame(const char *type)
{
    Json json = Json::object();
    json["type"] = type;
    json["protocolVersion"] = version;
    return json;
}

} // namespace

Json errorFrame(const QString &code, const QString &message)
{
    Json json = runtimeFrame("error");
    json["code"] = code;
    json["message"] = message;
    return json;
}

Json unsupportedProtocolFrame()
{
    return errorFrame(QStringLiteral("unsupported_protocol"), QStringLiteral("Unsupported protocol version."));
}

Json authenticationFailedFrame()
{
    return errorFrame(QStringLiteral("authentication_failed"), QStringLiteral("Widget authentication failed."));
}

Json helloTimeoutFrame()
{
    return errorFrame(QStringLiteral("hello_timeout"), QStringLiteral("HELLO was not received in time."));
}

Json invalidMessageFrame()
{
    return errorFrame(QStringLiteral("invalid_message"), QStringLiteral("Invalid runtime message."));
}

Json widgetUnavailableFrame()
{
    return errorFrame(QStringLiteral("widget_unavailable"),
                      QStringLiteral("Widget is unavailable: its stored settings could not be loaded."));
}

// The event is embedded as given, with no filtering here, so the caller must pass JSON that is
// already in its public form.
Json eventFrame(Json publicEvent)
{
    Json json = runtimeFrame("event");
    json["event"] = std::move(publicEvent);
    return json;
}

Json eventRemovedFrame(const QString &eventId)
{
    Json json = runtimeFrame("eventRemoved");
    json["eventId"] = eventId;
    return json;
}

// Sends the complete settings, not just what changed, along with their schema version. The
// instance's settings pointer must not be null.
Json settingsUpdateFrame(const WidgetInstance &instance)
{
    Json json = runtimeFrame("settingsUpdate");
    json["settingsSchemaVersion"] = instance.settingsSchemaVersion();
    json["settings"] = instance.settings()->toJson();
    return json;
}

Json themeUpdateFrame(const WidgetInstance &instance)
{
    Json json = runtimeFrame("themeUpdate");
    json["theme"] = WidgetRuntimeThemeSerializer::serialize(instance.theme(), instance.widgetType());
    return json;
}

Json pinnedMessageFrame(const std::optional<PinnedMessageState> &pin)
{
    Json json = runtimeFrame("pinnedMessage");
    if (pin) {
        Json value = Json::object();
        value["id"] = pin->id();
        value["text"] = pin->text();
        value["expiresAt"] = pin->expiresAt().toIso8601();
        json["pin"] = std::move(value);
    } else {
        // An explicit null says that nothing is pinned. The key is present in both cases, so a
        // receiver can tell this from a malformed frame.
        json["pin"] = nullptr;
    }
    return json;
}

Json resetFrame() { return runtimeFrame("reset"); }

Json userAvatarUpdateFrame(const QStringList &eventIds, const QString &avatarUrl)
{
    // Starting from an array makes an empty id list go out as [] and not as null.
    Json ids = Json::array();
    for (const QString &id : eventIds)
        ids.push_back(id);
    Json json = runtimeFrame("userAvatarUpdate");
    json["eventIds"] = std::move(ids);
    json["avatarUrl"] = avatarUrl;
    return json;
}

// Hashing gives both sides 32 bytes whatever the length of the keys, and the loop runs to the end
// without stopping at the first difference. The time of the comparison therefore does not show how
// much of a key matched.
bool accessKeysMatch(const QString &stored, const QString &presented)
{
    const QByteArray a = QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(presented.toUtf8(), QCryptographicHash::Sha256);
    unsigned difference = static_cast<unsigned>(a.size() ^ b.size());
    const qsizetype length = std::min(a.size(), b.size());
    // OR keeps any difference once it is found: 0x0f against 0x0d sets 0x02, and later equal bytes
    // cannot clear it. The casts to unsigned char prevent sign extension where char is signed.
    for (qsizetype i = 0; i < length; ++i)
        difference |= static_cast<unsigned>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return difference == 0;
}

} // namespace WidgetRuntimeProtocol

// Throws FormatException when the JSON is not an object, or when a field is missing or has the
// wrong type. A version number other than ours is not an error here; it is returned for the caller
// to judge.
WidgetHelloMessage WidgetHelloMessage::decode(const QString &text)
{
    const Json json = parseJson(text);
    if (!json.is_object())
        throw FormatException(QStringLiteral("HELLO must be an object."));
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid HELLO message.")); };
    const auto type = json.find("type");
    const auto version = json.find("protocolVersion");
    const auto instanceId = json.find("instanceId");
    const auto accessKey = json.find("accessKey");
    // The order of the tests matters: the iterator may be read only after the end check, and
    // get_ref needs a value already known to be a string.
    if (type == json.end() || !type->is_string() || type->get_ref<const std::string &>() != "hello")
        throw invalid();
    if (version == json.end() || !version->is_number())
        throw invalid();
    if (instanceId == json.end() || !instanceId->is_string() || accessKey == json.end() || !accessKey->is_string())
        throw invalid();
    WidgetHelloMessage hello;
    // A real counts as its whole part; a version beyond any int is still
    // some other version, never ours.
    hello.protocolVersion = jsonIntegerAs<int>(*version, OutOfRange::clamp).value_or(0);
    hello.instanceId = jsonStringValue(*instanceId);
    hello.accessKey = jsonStringValue(*accessKey);
    return hello;
}

Json WidgetWelcomeMessage::toJson() const
{
    Json json = Json::object();
    json["type"] = "welcome";
    json["protocolVersion"] = WidgetRuntimeProtocol::version;
    json["runtimeVersion"] = WidgetRuntimeProtocol::runtimeVersion;
    json["instanceId"] = instance.id();
    json["widgetType"] = instance.widgetType();
    json["settingsSchemaVersion"] = instance.settingsSchemaVersion();
    json["settings"] = instance.settings()->toJson();
    // A theme set on the message takes the place of the instance's own for this welcome only; the
    // instance is left unchanged.
    json["theme"] = WidgetRuntimeThemeSerializer::serialize(theme.value_or(instance.theme()), instance.widgetType());
    json["renderer"] = renderer.toJson();
    return json;
}
