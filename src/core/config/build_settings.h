#pragma once

#include <QString>

// Addresses of the production deployment, fixed when the application is
// built (CMake cache variables of the same names, checked at configure time).
namespace BuildSettings {
// LUMORA_API_BASE_URL: the product API, HTTPS, path ending in "/api/v1".
QString apiBaseUrl();
// LUMORA_LOCAL_API_BASE_URL: the product API on this machine for the
// developer tools' environment switch; a loopback host, path ending in
// "/api/v1".
QString localApiBaseUrl();
// LUMORA_MODERATOR_WEB_BASE_URL: the moderator web site, HTTPS.
QString moderatorWebBaseUrl();
// LUMORA_WIDGET_WEB_BASE_URL: the widget bootstrap page, HTTPS.
QString widgetWebBaseUrl();
// The project version (project() in CMakeLists.txt) and LUMORA_BUILD_NUMBER
// (its default in cmake/LumoraServerSettings.cmake).
QString version();
int buildNumber();
// LUMORA_INSTALL_SOURCE: where this build is delivered; blank means direct.
QString installSource();
// LUMORA_WEBSITE_URL: the product web site, the update destination of
// builds that do not update themselves.
QString websiteUrl();
} // namespace BuildSettings
