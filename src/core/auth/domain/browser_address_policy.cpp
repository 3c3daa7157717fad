/*
 * Decides which addresses may go to the browser, with the API's own address fixing how strict the
 * check is. An API on plain http at localhost gives development, one on https at localhost gives
 * production.
 */
#include "core/auth/domain/browser_address_policy.h"

BrowserAddressPolicy browserAddressPolicyFor(const QUrl &apiBaseUrl)
{
    const bool loopbackHttp = apiBaseUrl.isValid() && apiBaseUrl.scheme().compare(u"http", Qt::CaseInsensitive) == 0
                              && isLoopbackHost(apiBaseUrl.host());
    return loopbackHttp ? BrowserAddressPolicy::development : BrowserAddressPolicy::production;
}

bool isLoopbackHost(const QString &host)
{
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"127.0.0.1" || host == u"::1";
}

bool isOpenableBrowserAddress(const QUrl &address, BrowserAddressPolicy policy)
{
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        return false;
    // QUrl keeps the scheme in lower case.
    const QString scheme = address.scheme();
    if (scheme == u"https")
        return true;
    // Policy and host must both agree: under development, plain http to another machine is still
    // refused.
    return scheme == u"http" && policy == BrowserAddressPolicy::development && isLoopbackHost(address.host());
}
