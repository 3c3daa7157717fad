#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The connector service's message types (protocol version 1).
enum class TikTokConnectorMessageType { status, event, diagnostic, providerError, error, pong, unknown };

template <>
struct EnumNames<TikTokConnectorMessageType> {
    static constexpr std::array<std::string_view, 7> names{"status", "event", "diagnostic", "providerError",
                                                           "error",  "pong",  "unknown"};
};

// One decoded server message of the TikTok connector service.
class TikTokConnectorMessage {
public:
    // The newest protocol version this build speaks.
    static constexpr int protocolVersion = 1;

    TikTokConnectorMessage() = default;

    // Reads a decoded JSON object. Texts are repaired to well-formed Unicode
    // first; a "protocolVersion" above 1 throws FormatException.
    static TikTokConnectorMessage fromMap(const Json &object);

    TikTokConnectorMessageType type() const { return _type; }
    const std::optional<QString> &state() const { return _state; }
    const std::optional<QString> &roomId() const { return _roomId; }
    const std::optional<QString> &code() const { return _code; }
    const std::optional<QString> &message() const { return _message; }
    const std::optional<QString> &reason() const { return _reason; }
    const std::optional<QString> &debugMessage() const { return _debugMessage; }
    const std::optional<bool> &retryable() const { return _retryable; }
    // A JSON object, possibly empty.
    const Json &event() const { return _event; }
    const Json &diagnostic() const { return _diagnostic; }

private:
    TikTokConnectorMessageType _type = TikTokConnectorMessageType::unknown;
    std::optional<QString> _state;
    std::optional<QString> _roomId;
    std::optional<QString> _code;
    std::optional<QString> _message;
    std::optional<QString> _reason;
    std::optional<QString> _debugMessage;
    std::optional<bool> _retryable;
    Json _event = Json::object();
    Json _diagnostic = Json::object();
};

// A close of the connector socket that the application did not ask for.
struct TikTokTransportClosed {
    std::optional<int> closeCode;
    std::optional<QString> closeReason;
};

Q_DECLARE_METATYPE(TikTokConnectorMessage)
Q_DECLARE_METATYPE(TikTokTransportClosed)
