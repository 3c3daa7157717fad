#pragma once

#include "core/common/lumora_exception.h"

#include <optional>

// A refused or unreadable answer of the product API's TikTok endpoints. The
// status code is present only when the error was built from an HTTP answer.
class TikTokApiException : public LumoraException {
public:
    explicit TikTokApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : LumoraException(std::move(message)), _statusCode(statusCode)
    {
    }
    const std::optional<int> &statusCode() const { return _statusCode; }

private:
    std::optional<int> _statusCode;
};
