/*
 * Turns raw font names into a sorted family list, chooses the platform's catalog and reads the
 * first family of a CSS list. buildCatalog() is the common last step for the platform sources: it
 * starts with the built-in families, passes each listed name through normalizeFamilyName(), drops
 * exact repeats and sorts at the end. A name that normalises to nothing is skipped without
 * affecting the rest.
 */
#include "ui/design_system/fonts/lumora_font_catalog.h"

#include "ui/design_system/fonts/system_font_catalog.h"
#ifdef Q_OS_WIN
#include "ui/design_system/fonts/windows_font_catalog.h"
#endif

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {
// Counted in QString's UTF-16 units, after the marks and the style word have been cut off.
constexpr qsizetype maxFamilyLength = 128;
}

std::unique_ptr<LumoraFontCatalog> LumoraFontCatalog::createDefault()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsFontCatalog>(WindowsFontCatalog::systemRegistry());
#else
    return std::make_unique<SystemFontCatalog>();
#endif
}

const QStringList &LumoraFontCatalog::builtInFamilies()
{
    static const QStringList families{
        QStringLiteral("Arial"),       QStringLiteral("Calibri"),         QStringLiteral("Cambria"),
        QStringLiteral("Consolas"),    QStringLiteral("Georgia"),         QStringLiteral("Montserrat"),
        QStringLiteral("Segoe UI"),    QStringLiteral("Tahoma"),          QStringLiteral("Times New Roman"),
        QStringLiteral("Trebuchet MS"), QStringLiteral("Verdana"),
    };
    return families;
}

std::optional<QString> LumoraFontCatalog::normalizeFamilyName(const QString &name)
{
    static const QRegularExpression kindMark(
        QStringLiteral(R"(\s+\((?:TrueType|OpenType|PostScript|Raster|All res)\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    // The search takes the leftmost match that reaches the end of the name, so "Bold Italic" goes
    // as a whole. The leading space is required: a family called just "Black" keeps its name.
    static const QRegularExpression styleWord(
        QStringLiteral(R"(\s+(?:Regular|Roman|Book|Normal|Medium|SemiBold|DemiBold|Bold|ExtraBold|UltraBold|Light|)"
                       R"(ExtraLight|Thin|Black|Heavy|Italic|Oblique|Bold Italic|Bold Oblique)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);

    QString family = name.trimmed();
    if (family.isEmpty())
        return std::nullopt;
    // The kind mark has to go first, since the style pattern only matches at the end: "Segoe UI
    // Bold (TrueType)" becomes "Segoe UI Bold", then "Segoe UI".
    if (const auto mark = kindMark.match(family); mark.hasMatch())
        family.truncate(mark.capturedStart());
    if (const auto style = styleWord.match(family); style.hasMatch())
        family.truncate(style.capturedStart());
    family = family.trimmed();
    if (family.isEmpty() || family.size() > maxFamilyLength)
        return std::nullopt;
    return family;
}

void sortFontFamilies(QStringList &families)
{
    // Each lower-case key is computed once instead of in every comparison. The stable sort keeps
    // names with equal keys, such as "Arial" and "arial", in the order they came in.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(families.size()));
    for (const QString &family : families)
        keyed.emplace_back(family.toLower(), family);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    families.clear();
    for (auto &[lower, family] : keyed)
        families.append(std::move(family));
}

QStringList LumoraFontCatalog::buildCatalog(const QList<QStringList> &sources)
{
    QStringList families;
    QSet<QString> seen;
    const auto add = [&](const QString &family) {
        if (family.trimmed().isEmpty() || seen.contains(family))
            return;
        seen.insert(family);
        families.append(family);
    };
    // Added as written: normalizeFamilyName() would cut "Times New Roman" to "Times New".
    for (const QString &family : builtInFamilies())
        add(family);
    for (const QStringList &source : sources) {
        for (const QString &name : source) {
            if (const auto family = normalizeFamilyName(name))
                add(*family);
        }
    }
    sortFontFamilies(families);
    return families;
}

QString primaryFontFamily(const QString &value)
{
    const QString first = value.section(QLatin1Char(','), 0, 0).trimmed();
    // A lone quote character both starts and ends with itself, so anything shorter than two
    // characters is returned before the quote check.
    if (first.size() < 2)
        return first;
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        if (first.startsWith(quote) && first.endsWith(quote))
            return first.mid(1, first.size() - 2).trimmed();
    }
    return first;
}
