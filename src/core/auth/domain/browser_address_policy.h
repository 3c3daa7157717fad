#pragma once

#include <QUrl>

// Which addresses from a service may be handed to the desktop's default
// handler. The handler opens whatever it is given (a file, a custom scheme
// that starts a local program), so an address that arrives in an answer is
// checked first.
enum class BrowserAddressPolicy {
    production,  // https with a host only
    development, // also plain http to a loopback host (a local deployment)
};

// The policy of a product API at `apiBaseUrl`: development when that API
// itself is plain http on a loopback host, else production.
BrowserAddressPolicy browserAddressPolicyFor(const QUrl &apiBaseUrl);

// True for "localhost", "127.0.0.1" and "::1" (any case).
bool isLoopbackHost(const QString &host);

// True when `address` is https with a host; under the development policy
// plain http to a loopback host as well. Anything else (file:, javascript:,
// a custom scheme, an address without a host, a relative one) is refused.
bool isOpenableBrowserAddress(const QUrl &address, BrowserAddressPolicy policy);
