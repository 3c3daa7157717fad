#pragma once

#include "core/common/lumora_exception.h"

#include <optional>

// A refused answer of the product API's sign-in endpoints, and the failure
// of the access-token provider. Status 401 means the account session is no
// longer valid and the streamer must sign in again. Its text form is the
// message, which is English and shown to the streamer as it is.
class AuthApiException : public LumoraException {
public:
    explicit AuthApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : LumoraException(std::move(message)), _statusCode(statusCode)
    {
    }
    std::optional<int> statusCode() const { return _statusCode; }
    bool isUnauthorized() const { return _statusCode == 401; }

private:
    std::optional<int> _statusCode;
};
