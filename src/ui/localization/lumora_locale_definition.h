#pragma once

#include <QList>
#include <QString>

#include <optional>

// One language of the interface: its code and its name in that language.
class LumoraLocaleDefinition {
public:
    LumoraLocaleDefinition(QString languageCode, QString nativeName)
        : _languageCode(std::move(languageCode)), _nativeName(std::move(nativeName))
    {
    }

    const QString &languageCode() const { return _languageCode; }
    const QString &nativeName() const { return _nativeName; }

    // English, Russian, Ukrainian, Japanese and Korean, in this order.
    static const QList<LumoraLocaleDefinition> &supportedLocales();
    // The code is trimmed and lower-cased; none for an empty or unknown code.
    static std::optional<LumoraLocaleDefinition> byLanguageCode(const QString &code);
    // The native name of that language, or the code itself when it is unknown.
    static QString nativeNameFor(const QString &code);

private:
    QString _languageCode;
    QString _nativeName;
};
