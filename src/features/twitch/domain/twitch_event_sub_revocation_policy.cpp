/*
 * Decides from a revoked subscription's type and status how the connector reacts, and separately
 * whether the account link must be read again.
 */
#include "features/twitch/domain/twitch_event_sub_revocation_policy.h"

QString toString(TwitchEventSubRevocationAction action)
{
    return QStringLiteral("TwitchEventSubRevocationAction.") + toName(action);
}

TwitchEventSubRevocationAction TwitchEventSubRevocationPolicy::resolve(const QString &status,
                                                                       const QString &subscriptionType)
{
    // Tested before the status, so a follow subscription with "authorization_revoked" keeps the
    // transport, although shouldRefreshAuthorization still answers true for it.
    if (subscriptionType != QLatin1String("channel.chat.message"))
        return TwitchEventSubRevocationAction::keepTransport;
    if (status == QLatin1String("authorization_revoked") || status == QLatin1String("user_removed"))
        return TwitchEventSubRevocationAction::relinkAccount;
    if (status == QLatin1String("version_removed"))
        return TwitchEventSubRevocationAction::updateRequired;
    // Any other status, including an unknown one, leads to a reconnect.
    return TwitchEventSubRevocationAction::reconnectTransport;
}

bool TwitchEventSubRevocationPolicy::shouldRefreshAuthorization(const QString &status)
{
    return status == QLatin1String("authorization_revoked") || status == QLatin1String("user_removed");
}
