#pragma once

#include <QString>

#include <optional>

// Decides whether a theme's style sheet (or one value written into a rule)
// may reach the overlay pages. Two checks, the first hit wins:
//  - the plain text, lower-cased, must not hold "@import", "url(",
//    "expression(", "javascript:", "-moz-binding" or "behavior:" anywhere,
//    comments and strings included;
//  - the text is read as the browser tokenizes CSS (comments, strings,
//    escapes, identifiers, at-rules, functions), so escaped or split forms
//    are seen for what they are: no @import, no function that loads a
//    resource (url, src, image, image-set, element), no expression(), no
//    javascript: in an identifier or a string, no -moz-binding or behavior.
// The token reported is the plain form ("@import", "url(", …).
class WidgetThemeCssGuard {
public:
    static std::optional<QString> forbiddenToken(const QString &css);
    // The first token of `tokens` found in the lower-cased text.
    static std::optional<QString> firstPlainToken(const QString &text, std::initializer_list<const char *> tokens);
};
