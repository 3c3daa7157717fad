#pragma once

#include <QString>

// Resolves a user-facing text from its localization key ("ui." plus a
// camel-case phrase, "_" and six hexadecimal digits) in the current
// language. The application's localization implements it; code that shows
// texts takes one by reference and never looks the language up itself.
class Translator {
public:
    virtual ~Translator() = default;
    // The text of `key`; the key itself when the language has none.
    virtual QString translate(const QString &key) const = 0;
};
