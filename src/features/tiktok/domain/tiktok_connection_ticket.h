#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QUrl>

// The admission to the TikTok connector service: where its WebSocket is and
// the credential it takes. The ticket is a secret: it is sent only as the
// socket's bearer credential and never logged or shown.
class TikTokConnectionTicket {
public:
    TikTokConnectionTicket(QUrl connectorUrl, QString ticket, UtcTime expiresAt);

    // Reads the ticket answer; a missing, empty or unreadable field throws
    // FormatException ("target" must be present too, though it is not kept).
    static TikTokConnectionTicket fromJson(const Json &object);

    const QUrl &connectorUrl() const { return _connectorUrl; }
    const QString &ticket() const { return _ticket; }
    UtcTime expiresAt() const { return _expiresAt; }

private:
    QUrl _connectorUrl;
    QString _ticket;
    UtcTime _expiresAt;
};
