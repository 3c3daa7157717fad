#pragma once

#include "core/common/lumora_exception.h"

#include <optional>

// A refused answer of the product API's YouTube endpoints, or a body the
// client cannot use. The message is the English text shown to the streamer;
// YouTube's error reason arrives in square brackets at its end, which the
// predicates below read. Its text form is the message itself.
class YouTubeApiException : public LumoraException {
public:
    explicit YouTubeApiException(QString message, std::optional<int> status = std::nullopt)
        : LumoraException(std::move(message)), _status(status)
    {
    }

    // The HTTP status; absent for the client's own format errors.
    const std::optional<int> &status() const { return _status; }

    bool isInvalidPageToken() const;
    bool isQuotaLimited() const;
    bool isLiveChatClosed() const;

private:
    std::optional<int> _status;
};
