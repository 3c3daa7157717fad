#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

// YouTube's built-in emoji shortcodes ("…" with colons) and the image asset
// of each on YouTube's emoji image host, as YouTube's live chat data names
// them. Any other shortcode stays plain text.
class YouTubeBuiltInEmoteCatalog {
public:
    struct Entry {
        QStringView shortcode;
        QStringView assetId;
    };

    static inline const QString imageHost = QStringLiteral("yt3.ggpht.com");
    // Exact, case-sensitive, colons included.
    static std::optional<QString> assetIdFor(const QString &shortcode);
    // "https://<host>/<asset>=s48-c".
    static QString imageUrlFor(const QString &assetId);
    // Every row, in the order YouTube's emoji picker lists them.
    static std::span<const Entry> entries();
};
