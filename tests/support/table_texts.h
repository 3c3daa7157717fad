#pragma once

#include "ui/localization/lumora_localization.h"
#include "ui/localization/translator.h"

#include <QHash>
#include <QString>

// The texts of one interface language as the program ships them, without a
// preference file: for tests of views that only read texts. An unknown key
// comes back as itself, as in the program. setLanguage() stands in for a
// change of language while views are open.
class TableTexts final : public Translator {
public:
    explicit TableTexts(const QString &languageCode = QStringLiteral("en")) { setLanguage(languageCode); }
    QString text(const QString &key) const override { return _texts.value(key, key); }
    using Translator::text;
    QLocale locale() const override
    {
        return _languageCode == QLatin1String("en") ? Translator::locale() : QLocale(_languageCode);
    }

    void setLanguage(const QString &languageCode)
    {
        _languageCode = languageCode;
        _texts = LumoraLocalization::loadAsset(languageCode);
    }

private:
    QString _languageCode;
    QHash<QString, QString> _texts;
};
