#pragma once

#include <QUrl>

// The one Twitch address that is not on the product API.
struct TwitchEndpoints {
    // Twitch's public EventSub WebSocket endpoint. A fixed constant of the
    // program; the connector takes another address only in tests.
    static const QUrl &eventSubWebSocket();
};
