#pragma once

// The deployments of the TikTok connector service are the application
// environment's `TikTokConnectorEnvironment`. The application always selects
// `production`; the developer tools list both. The selection never changes
// the address that is opened: that comes from the connection ticket.
#include "core/config/app_environment.h"

#include <QString>

#include <functional>

// "Local connector" / "Production connector", for the developer tools.
QString displayLabel(TikTokConnectorEnvironment environment);

// The getter of the selected deployment that the application hands to the connector.
using TikTokConnectorEnvironmentGetter = std::function<TikTokConnectorEnvironment()>;

// The application's getter: `production`, every time.
TikTokConnectorEnvironmentGetter productionTikTokConnectorEnvironment();
