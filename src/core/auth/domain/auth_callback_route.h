#pragma once

#include <QUrl>

// The deep link through which the browser sign-in returns:
// "lumora://auth/callback" with the query parameter "code" on success or
// "error" on failure.
class AuthCallbackRoute {
public:
    static constexpr const char *scheme = "lumora";
    static constexpr const char *host = "auth";
    static constexpr const char *path = "/callback";

    // Scheme and host compared case-insensitively, the path exactly; the
    // query is not looked at.
    static bool matches(const QUrl &url);
};
