#pragma once

#include "core/common/lumora_exception.h"

#include <optional>

// A refused or unusable answer of the product API's Twitch paths, or a
// failure of the Twitch account link. Its text form is the message alone.
class TwitchApiException : public LumoraException {
public:
    explicit TwitchApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : LumoraException(std::move(message)), _statusCode(statusCode)
    {
    }
    // The HTTP status; absent for failures raised before or without a response.
    const std::optional<int> &statusCode() const { return _statusCode; }

private:
    std::optional<int> _statusCode;
};
