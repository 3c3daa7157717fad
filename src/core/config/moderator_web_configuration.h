#pragma once

#include <QString>
#include <QUrl>

// The base address of the moderator web site, where invited moderators act
// on the live chat.
class ModeratorWebConfiguration {
public:
    // The moderator web base URL without a trailing "/" (an empty path for
    // a bare origin). Production requires it, over HTTPS; outside production
    // an empty one falls back to the API address plus "/moderator", and
    // plain HTTP is allowed on loopback hosts.
    // Throws FormatException for a malformed address and StateError when
    // production has none.
    static QUrl resolve(const QString &apiBaseUrl, const QString &moderatorWebBaseUrl, bool isProduction);

    // The address an invited moderator opens: the web base's path plus
    // "/join", no query, and the fragment "code=<token>" (query-encoded).
    // The code travels in the fragment, which browsers keep to themselves.
    // Throws FormatException for a blank token.
    static QUrl invitationUri(const QUrl &webBase, const QString &token);
};
