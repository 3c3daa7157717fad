#pragma once

#include "core/common/lumora_exception.h"

#include <optional>

class Translator;

// A failure of a TikTok LIVE connection: the service's error code (or one of
// the client's own: "TIKTOK_TRANSPORT_CLOSED", "TIKTOK_TRANSPORT_ERROR",
// "TIKTOK_PROVIDER_DISCONNECTED", "TIKTOK_ROOM_ID_MISSING",
// "TIKTOK_INSECURE_CONNECTOR_URL") and the text shown to the streamer.
class TikTokConnectionException : public LumoraException {
public:
    TikTokConnectionException(QString code, QString message)
        : LumoraException(std::move(message)), _code(std::move(code))
    {
    }

    const QString &code() const { return _code; }

    // Maps an "error" message of the connector service to the code and text
    // the streamer sees; localized texts are looked up when it is built.
    static TikTokConnectionException fromConnector(const QString &code, const std::optional<QString> &debugMessage,
                                                   const QString &message, const Translator &translator);

private:
    QString _code;
};
