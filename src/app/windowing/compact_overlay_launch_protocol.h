#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one argument with which the overlay window is started:
// "lumora_compact_overlay|<port>|<token>". The token is a one-time secret,
// handed to the overlay's window tree in memory; it never goes on a command
// line, where other users' processes could read it.
class CompactOverlayLaunchProtocol {
public:
    static constexpr const char *launchWord = "lumora_compact_overlay";

    struct Decoded {
        int port = 0;
        QString token;
        bool operator==(const Decoded &) const = default;
    };

    // Throws ArgumentError for a port below 1 or a token that is empty or holds "|".
    static QString encode(int port, const QString &token);
    // Nothing unless the argument is exactly the launch word, a port above 0
    // and a token that is not empty. Never throws.
    static std::optional<Decoded> decode(const QString &argument);
    // 16 random bytes from the system's secure source, in URL-safe base64
    // without padding: 22 characters of [A-Za-z0-9_-].
    static QString newToken();
};

// The overlay window's start: the window id, then the launch argument.
struct CompactOverlayWindowLaunch {
    int port = 0;
    QString token;
    int windowId = 0;
    bool operator==(const CompactOverlayWindowLaunch &) const = default;
};

// Nothing for fewer than two arguments, a window id that is not a decimal
// above 0, or a launch argument that does not decode; later arguments are ignored.
std::optional<CompactOverlayWindowLaunch> parseCompactOverlayWindowLaunch(const QStringList &arguments);
