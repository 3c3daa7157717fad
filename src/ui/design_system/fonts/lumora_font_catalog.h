#pragma once

#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

// The font families installed on the computer, for the font picker.
// load() never fails: a source that cannot be read contributes nothing, and
// the list always holds the built-in families.
class LumoraFontCatalog {
public:
    virtual ~LumoraFontCatalog() = default;

    // The families, sorted by their lower-case forms.
    virtual QCoro::Task<QStringList> load() = 0;

    // The catalog of this platform: the Windows registry on Windows, the
    // system's font database (fontconfig) elsewhere.
    static std::unique_ptr<LumoraFontCatalog> createDefault();

    // Families that are always offered, installed or not.
    static const QStringList &builtInFamilies();

    // A family from a font name as the platform lists it: without a trailing
    // font-kind mark such as "(TrueType)" and one trailing style word (Bold
    // Italic and Bold Oblique count as one); none when empty or longer than
    // 128 characters.
    static std::optional<QString> normalizeFamilyName(const QString &name);

    // The built-in families, then every normalised name of each source in
    // order, without exact repeats, sorted by lower-case form.
    static QStringList buildCatalog(const QList<QStringList> &sources);
};

// The first family of a CSS font-family list ("Montserrat,system-ui,sans-serif"
// gives "Montserrat"), without its quotes.
QString primaryFontFamily(const QString &value);

// Sorts family names by their lower-case forms (names that differ only in
// letter case both stay).
void sortFontFamilies(QStringList &families);
