/*
 * Supplies the connector deployments' display names and the getter that selects production.
 */
#include "features/tiktok/domain/tiktok_connector_environment.h"

QString displayLabel(TikTokConnectorEnvironment environment)
{
    switch (environment) {
    case TikTokConnectorEnvironment::local:
        return QStringLiteral("Local connector");
    case TikTokConnectorEnvironment::production:
        return QStringLiteral("Production connector");
    }
    // Reached only by a value outside the enumerators; gives a null string.
    return {};
}

TikTokConnectorEnvironmentGetter productionTikTokConnectorEnvironment()
{
    return [] { return TikTokConnectorEnvironment::production; };
}
