/*
 * Compares a URL's parts with the sign-in link; "/callback/" does not match.
 */
#include "core/auth/domain/auth_callback_route.h"

bool AuthCallbackRoute::matches(const QUrl &url)
{
    return url.scheme().toLower() == QLatin1String(scheme) && url.host().toLower() == QLatin1String(host)
           && url.path() == QLatin1String(path);
}
