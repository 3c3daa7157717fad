#pragma once

#include "core/common/enum_names.h"

#include <QString>

#include <functional>

// The deployments of the TikTok connector service. The application always
// selects `production`; the developer tools list both. The selection never
// changes the address that is opened: that comes from the connection ticket.
enum class TikTokConnectorEnvironment { local, production };

template <>
struct EnumNames<TikTokConnectorEnvironment> {
    static constexpr std::array<std::string_view, 2> names{"local", "production"};
};

// "Local connector" / "Production connector", for the developer tools.
QString displayLabel(TikTokConnectorEnvironment environment);

// The getter of the selected deployment that the application hands to the connector.
using TikTokConnectorEnvironmentGetter = std::function<TikTokConnectorEnvironment()>;

// The application's getter: `production`, every time.
TikTokConnectorEnvironmentGetter productionTikTokConnectorEnvironment();
