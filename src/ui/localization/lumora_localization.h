#pragma once

#include "core/common/json_preference_file.h"
#include "ui/localization/lumora_locale_definition.h"
#include "ui/localization/translator.h"

#include <QHash>
#include <QObject>
#include <QString>

// The localization engine: the texts of the current language from
// ":/lumora/translations/<code>.json", with English as the fallback for any
// key a language lacks. A key "ui.<name>" is the member <name> of the
// asset's "ui" object.
//
// The starting language is the saved choice when there is one, else the
// system's language; either is taken when one of the supported languages
// has its code, else English. A choice is saved (checked, atomically) in
// "locale_preferences.json" in the given folder; given the program's
// FileSaves, a save the disk refused is told once and written again once
// there is room (see JsonPreferenceFile).
class LumoraLocalization final : public QObject, public Translator {
    Q_OBJECT

public:
    static constexpr const char *preferenceFileName = "locale_preferences.json";
    static constexpr const char *fallbackLanguage = "en";

    // `systemLanguageCode` is QLocale::system()'s in the program; tests pass their own.
    LumoraLocalization(QString preferenceDirectory, QString systemLanguageCode, QObject *parent = nullptr,
                       FileSaves *saves = nullptr);

    // Reads the saved choice and loads the starting language.
    void initialize();

    const QString &languageCode() const { return _languageCode; }
    using Translator::text;
    QString text(const QString &key) const override;
    QLocale locale() const override;

    // Switches to the language of `code` when it is supported and differs
    // from the current one, then saves the choice. Returns whether it switched.
    bool setLanguage(const QString &code);

    // Where a damaged choice file was kept when initialize() found one (the
    // program then started in the system's language), for telling the streamer.
    const std::optional<QString> &preferencesSetAside() const { return _preferenceFile.setAside(); }

    // The texts of one asset, "ui." keys flattened; empty when it is missing.
    static QHash<QString, QString> loadAsset(const QString &languageCode);

Q_SIGNALS:
    void changed(const QString &languageCode);

private:
    void load(const QString &languageCode);
    QString savedLanguage() const;
    void saveLanguage();

    JsonPreferenceFile _preferenceFile;
    QString _systemLanguageCode;
    QString _languageCode = QString::fromLatin1(fallbackLanguage);
    QHash<QString, QString> _texts;
    QHash<QString, QString> _fallback;
};
