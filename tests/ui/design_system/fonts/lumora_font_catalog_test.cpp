/*
 * Checks how font family lists are built: registry value names are normalised to families, merged
 * with the bundled families, and sorted. The normalisation and CSS-like value parsing are driven
 * by parameter tables, while the catalogs are run whole through load(), which turns their
 * asynchronous result into a plain list. The Windows catalog reads from an in-memory registry, so
 * its results are exact; one system catalog test reads the host's real fonts and can only assert
 * bounds.
 */
#include "ui/design_system/fonts/system_font_catalog.h"
#include "ui/design_system/fonts/windows_font_catalog.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

struct NameCase {
    // Becomes the suffix of the generated test name, so it must be unique within its table and
    // hold only letters, digits or underscores, as GoogleTest requires.
    const char *name;
    QString registryName;
    // nullopt means the registry name yields no family at all, which is distinct from an empty
    // family.
    std::optional<QString> family;
};

class FontNameNormalization : public ::testing::TestWithParam<NameCase> {};

TEST_P(FontNameNormalization, KeepsTheFamilyOfARegistryName)
{
    EXPECT_EQ(LumoraFontCatalog::normalizeFamilyName(GetParam().registryName), GetParam().family);
}

// At most one trailing style goes, after the parenthesised mark: "Segoe UI Light Italic" loses
// Italic but keeps Light, whereas "Bold Italic" counts as a single style. The 128 limit applies to
// the result, not the input: 128 letters plus " Bold" is 133 characters and still passes.
INSTANTIATE_TEST_SUITE_P(
    Names, FontNameNormalization,
    ::testing::Values(
        NameCase{"boldItalicAndMark", QStringLiteral("Arial Bold Italic (TrueType)"), QStringLiteral("Arial")},
        NameCase{"markInAnyCase", QStringLiteral("  Georgia (opentype)  "), QStringLiteral("Georgia")},
        NameCase{"twoFamiliesStayWhole", QStringLiteral("Cambria & Cambria Math (TrueType)"),
                 QStringLiteral("Cambria & Cambria Math")},
        NameCase{"twoOtherStylesLoseTheLast", QStringLiteral("Segoe UI Light Italic (TrueType)"),
                 QStringLiteral("Segoe UI Light")},
        NameCase{"boldObliqueIsOneStyle", QStringLiteral("Verdana Bold Oblique"), QStringLiteral("Verdana")},
        NameCase{"allResMark", QStringLiteral("Modern (All res)"), QStringLiteral("Modern")},
        NameCase{"styleInsideTheNameStays", QStringLiteral("Bold Sans Pro"), QStringLiteral("Bold Sans Pro")},
        NameCase{"onlyAStyleWordIsAFamily", QStringLiteral("Regular"), QStringLiteral("Regular")},
        NameCase{"blank", QStringLiteral("   "), std::nullopt},
        NameCase{"limit128", QString(128, QLatin1Char('x')) + QStringLiteral(" Bold"), QString(128, QLatin1Char('x'))},
        NameCase{"over128", QString(129, QLatin1Char('x')) + QStringLiteral(" (TrueType)"), std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

class FakeRegistry final : public FontRegistry {
public:
    // Left empty by default, which is how a test stands in for hives that give no values.
    QStringList machine;
    QStringList user;
    QStringList fontValueNames(Hive hive) const override { return hive == Hive::localMachine ? machine : user; }
};

// Takes the base class, so both catalogs share it. waitFor blocks the test, running a local event
// loop if the task has not finished yet.
QStringList load(LumoraFontCatalog &catalog)
{
    return QCoro::waitFor(catalog.load());
}

TEST(WindowsFontCatalog, WithoutReadableHivesListsTheBuiltInFamilies)
{
    WindowsFontCatalog catalog(std::make_unique<FakeRegistry>());
    // List equality includes order, so the bundled list must already be in the order the catalog
    // sorts into.
    EXPECT_EQ(load(catalog), LumoraFontCatalog::builtInFamilies());
    // Pins the count that the size check in the merge test builds on.
    EXPECT_EQ(LumoraFontCatalog::builtInFamilies().size(), 11);
}

TEST(WindowsFontCatalog, MergesBothHivesSortedWithoutRepeatsAndKeepsCaseVariants)
{
    auto registry = std::make_unique<FakeRegistry>();
    registry->machine = {QStringLiteral("Zed Mono Bold (TrueType)"), QStringLiteral("Arial (TrueType)"),
                         QStringLiteral("Inter Regular (OpenType)"), QStringLiteral("inter (TrueType)")};
    registry->user = {QStringLiteral("Zed Mono (TrueType)"), QStringLiteral("aptos Light (TrueType)"),
                      QStringLiteral("   ")};
    // Fill both hives before this line: the move hands the registry to the catalog and leaves the
    // local pointer null.
    WindowsFontCatalog catalog(std::move(registry));
    const QStringList families = load(catalog);
    EXPECT_EQ(families.count(QStringLiteral("Arial")), 1);
    EXPECT_EQ(families.count(QStringLiteral("Zed Mono")), 1);
    EXPECT_TRUE(families.contains(QStringLiteral("Inter")));
    EXPECT_TRUE(families.contains(QStringLiteral("inter")));
    // The hives give five distinct families (Zed Mono, Arial, Inter, inter, aptos) and the blank
    // name gives none. Only four are added, because one of the five is already bundled.
    EXPECT_EQ(families.size(), 11 + 4);
    EXPECT_EQ(families.first(), QStringLiteral("aptos"));
    EXPECT_EQ(families.last(), QStringLiteral("Zed Mono"));
    // Compares lowercased neighbours without demanding strict growth, since Inter and inter become
    // equal.
    for (qsizetype i = 1; i < families.size(); ++i)
        EXPECT_LE(families[i - 1].toLower(), families[i].toLower()) << families[i].toStdString();
}

TEST(SystemFontCatalog, DropsFoundrySuffixesAndNormalisesNames)
{
    const QStringList families = SystemFontCatalog::fromDatabaseFamilies(
        {QStringLiteral("DejaVu Sans [Bitstream]"), QStringLiteral("DejaVu Sans [Other]"),
         QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Roboto Medium")});
    EXPECT_EQ(families.count(QStringLiteral("DejaVu Sans")), 1);
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans CJK JP")));
    EXPECT_TRUE(families.contains(QStringLiteral("Roboto")));
    // Not among the names passed in, so it can only come from the bundled families.
    EXPECT_TRUE(families.contains(QStringLiteral("Segoe UI")));
}

TEST(SystemFontCatalog, ListsTheFamiliesOfThisSystem)
{
    SystemFontCatalog catalog;
    const QStringList families = load(catalog);
    // Needs a host with at least one installed family outside the bundled list.
    EXPECT_GT(families.size(), LumoraFontCatalog::builtInFamilies().size());
    for (const QString &family : LumoraFontCatalog::builtInFamilies())
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
}

struct PrimaryCase {
    const char *name;
    QString value;
    QString family;
};

class PrimaryFontFamily : public ::testing::TestWithParam<PrimaryCase> {};

TEST_P(PrimaryFontFamily, TakesTheFirstFamilyWithoutQuotes)
{
    EXPECT_EQ(primaryFontFamily(GetParam().value), GetParam().family);
}

// The value is cut at the first comma and trimmed before a matching pair of quotes is removed. The
// one-character and mismatched rows show that text without such a pair is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, PrimaryFontFamily,
    ::testing::Values(PrimaryCase{"plainList", QStringLiteral("Montserrat,system-ui,sans-serif"), QStringLiteral("Montserrat")},
                      PrimaryCase{"doubleQuoted", QStringLiteral(R"( "Segoe UI" , Arial)"), QStringLiteral("Segoe UI")},
                      PrimaryCase{"singleLetterQuoted", QStringLiteral("'A'"), QStringLiteral("A")},
                      PrimaryCase{"oneCharacter", QStringLiteral("x"), QStringLiteral("x")},
                      PrimaryCase{"empty", QString(), QString()},
                      PrimaryCase{"mismatchedQuotes", QStringLiteral(R"("Inter')"), QStringLiteral(R"("Inter')")}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
