#pragma once

#include <QString>

#include <optional>

// YouTube's built-in emoji shortcodes ("…" with colons) and the image asset
// of each on YouTube's emoji image host. Only the assets we know for certain
// are listed; any other shortcode stays plain text.
class YouTubeBuiltInEmoteCatalog {
public:
    static inline const QString imageHost = QStringLiteral("yt3.ggpht.com");
    // Exact, case-sensitive, colons included.
    static std::optional<QString> assetIdFor(const QString &shortcode);
    // "https://<host>/<asset>=s48-c".
    static QString imageUrlFor(const QString &assetId);
};
