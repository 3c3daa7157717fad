/*
 * Builds the EventSub socket address once and shares it by reference.
 */
#include "features/twitch/domain/twitch_endpoints.h"

const QUrl &TwitchEndpoints::eventSubWebSocket()
{
    static const QUrl address(QStringLiteral("wss://eventsub.wss.twitch.tv/ws"));
    return address;
}
