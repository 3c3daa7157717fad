#pragma once

#include "core/common/enum_names.h"

#include <QString>

// What a revoked EventSub subscription means for the connector.
enum class TwitchEventSubRevocationAction { keepTransport, reconnectTransport, relinkAccount, updateRequired };

template<>
struct EnumNames<TwitchEventSubRevocationAction> {
    static constexpr std::array<std::string_view, 4> names{"keepTransport", "reconnectTransport", "relinkAccount",
                                                           "updateRequired"};
};

// "TwitchEventSubRevocationAction.<value>".
QString toString(TwitchEventSubRevocationAction action);

// Only the chat message subscription is critical: losing it stops chat, so
// its revocation reconnects, asks for a relink or for an update; any other
// revocation keeps the transport.
struct TwitchEventSubRevocationPolicy {
    static TwitchEventSubRevocationAction resolve(const QString &status, const QString &subscriptionType);
    // A revoked or removed authorization behind any subscription: the link
    // state is read again.
    static bool shouldRefreshAuthorization(const QString &status);
};
