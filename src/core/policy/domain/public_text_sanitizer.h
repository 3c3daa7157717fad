#pragma once

#include <QString>

#include <utility>

// Removes web addresses from chat and alert texts before they are spoken or
// sent to overlay pages: every "http://", "https://" or "www." (any case)
// followed by characters up to the next white space or one of < > { } [ ]
// becomes the placeholder, "[ссылка]" unless the streamer's language gives
// another.
class PublicTextSanitizer {
public:
    static QString defaultPlaceholder() { return QStringLiteral("[ссылка]"); }

    PublicTextSanitizer() = default;
    explicit PublicTextSanitizer(QString placeholder) : _placeholder(std::move(placeholder)) {}

    // The repaired text with its addresses replaced.
    QString sanitize(const QString &text) const;
    const QString &placeholder() const { return _placeholder; }

private:
    QString _placeholder = defaultPlaceholder();
};
