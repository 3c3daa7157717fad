#pragma once

#include "core/common/lumora_exception.h"

#include <QString>

#include <optional>

// A failed call to the Yandex Music service or its OAuth service: the message
// to show, the HTTP status when an answer came and the service's own error
// code ("authorization_pending", "invalid_grant", ...). Its text form is the
// message alone.
class YandexMusicApiException : public LumoraException {
public:
    explicit YandexMusicApiException(QString message, std::optional<int> statusCode = std::nullopt,
                                     std::optional<QString> error = std::nullopt)
        : LumoraException(std::move(message)), _statusCode(statusCode), _error(std::move(error))
    {
    }
    std::optional<int> statusCode() const { return _statusCode; }
    const std::optional<QString> &error() const { return _error; }
    QString toString() const override { return message(); }

private:
    std::optional<int> _statusCode;
    std::optional<QString> _error;
};
