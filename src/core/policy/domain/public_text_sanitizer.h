#pragma once

#include <QString>

// Removes web addresses from chat and alert texts before they are spoken or
// sent to overlay pages: every "http://", "https://" or "www." (any case)
// followed by characters up to the next white space or one of < > { } [ ]
// becomes "[ссылка]".
class PublicTextSanitizer {
public:
    constexpr PublicTextSanitizer() = default;

    // The repaired text with its addresses replaced.
    QString sanitize(const QString &text) const;
};
