/*
 * Checks how a LumoraLinksDraft is read from stored JSON, encoded again and restyled by a preset.
 * A table pairs each document with a check on the draft it yields, and one parameterized test runs
 * every row; a second list holds documents whose read must throw. Both go through readDraft, which
 * parses the text and hands the value to LumoraLinksDraft::fromJson. The plain tests at the end
 * pin the encoded text, send drafts through a round trip and apply a preset.
 */
#include "core/common/lumora_exception.h"
#include "features/links/domain/lumora_links_draft.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

LumoraLinksDraft readDraft(const char *text) { return LumoraLinksDraft::fromJson(parseJson(QByteArray(text))); }

// Comparing the whole id list at once checks the number of blocks and their order together.
QStringList blockIds(const LumoraLinksDraft &draft)
{
    QStringList ids;
    for (const LumoraLinksBlock &block : draft.blocks)
        ids << block.id;
    return ids;
}

// One stored document and what reading it must give.
struct DraftReadCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    const char *document;
    std::function<void(const LumoraLinksDraft &)> check;
};

class LumoraLinksDraftReadTest : public ::testing::TestWithParam<DraftReadCase> {};

TEST_P(LumoraLinksDraftReadTest, ReadsAndMigrates)
{
    const DraftReadCase &row = GetParam();
    GetParam().check(readDraft(row.document));
}

// In these rows an about-me block is put in front for either of two reasons: a bio that is not
// empty after trimming, whatever the version, or a version that is missing, null or 1. With
// version 2 and no usable bio, no such block is added.
const DraftReadCase draftReadCases[] = {
    {"EmptyObjectIsTheDefaultsWithAnAboutMeBlock", "{}",
     [](const LumoraLinksDraft &draft) {
         EXPECT_EQ(draft.slug, QString());
         EXPECT_TRUE(draft.pageEnabled);
         EXPECT_TRUE(draft.allowIndexing);
         EXPECT_EQ(draft.themeId, QStringLiteral("dark"));
         EXPECT_EQ(draft.background, QStringLiteral("#131722"));
         EXPECT_EQ(draft.accent, QStringLiteral("#8293FF"));
         EXPECT_DOUBLE_EQ(draft.radius, 14);
         EXPECT_DOUBLE_EQ(draft.buttonHeight, 56);
         // Stops this check before blocks[0] is indexed, which would be out of range on an empty
         // list.
         ASSERT_EQ(draft.blocks.size(), 1);
         EXPECT_EQ(draft.blocks[0].id, QStringLiteral("about-me"));
         EXPECT_EQ(draft.blocks[0].type, LumoraLinksBlockType::text);
         EXPECT_EQ(draft.blocks[0].title, QStringLiteral("О себе"));
         EXPECT_EQ(draft.blocks[0].description, QString());
     }},
    {"VersionTwoAloneHasNoBlocks", R"({"version":2})",
     [](const LumoraLinksDraft &draft) { EXPECT_TRUE(draft.blocks.isEmpty()); }},
    {"BioBecomesTheTrimmedAboutMeBlockBeforeStoredBlocksWhateverTheVersion",
     R"({"version":2,"bio":"  Hello there \n","blocks":[{"id":"a","type":"link"},{"id":"b","type":"text"}]})",
     [](const LumoraLinksDraft &draft) {
         EXPECT_EQ(blockIds(draft), (QStringList{"about-me", "a", "b"}));
         EXPECT_EQ(draft.blocks[0].description, QStringLiteral("Hello there"));
     }},
    {"VersionOneWithBlocksGetsAnEmptyAboutMeInFront", R"({"version":1,"blocks":[{"id":"a"}]})",
     [](const LumoraLinksDraft &draft) { EXPECT_EQ(blockIds(draft), (QStringList{"about-me", "a"})); }},
    {"BlankBioCountsAsNone", R"({"version":2,"bio":"   ","blocks":[]})",
     [](const LumoraLinksDraft &draft) { EXPECT_TRUE(draft.blocks.isEmpty()); }},
    {"NullVersionCountsAsOne", R"({"version":null,"blocks":[]})",
     [](const LumoraLinksDraft &draft) { EXPECT_EQ(blockIds(draft), QStringList{"about-me"}); }},
    {"MetricsAreClampedAndWrongTypesFallBack",
     R"({"version":2,"radius":55,"spacing":-3,"buttonHeight":10,"fontSize":28.7})",
     [](const LumoraLinksDraft &draft) {
         // Numbers out of range move to the nearest limit, not to the default: 55 becomes 40, -3
         // becomes 0, 10 becomes 36 and 28.7 becomes 28.
         EXPECT_DOUBLE_EQ(draft.radius, 40);
         EXPECT_DOUBLE_EQ(draft.spacing, 0);
         EXPECT_DOUBLE_EQ(draft.buttonHeight, 36);
         EXPECT_DOUBLE_EQ(draft.fontSize, 28);
     }},
    {"MetricStoredAsTextReadsAsTheDefault", R"({"version":2,"radius":"20","spacing":12.5})",
     [](const LumoraLinksDraft &draft) {
         // The text "20" would be in range as a number, but it is not converted, so radius gets
         // its default of 14. The fraction in 12.5 is kept without rounding.
         EXPECT_DOUBLE_EQ(draft.radius, 14);
         EXPECT_DOUBLE_EQ(draft.spacing, 12.5);
     }},
    {"SwitchesAreOffOnlyForJsonFalse", R"({"version":2,"pageEnabled":"false","allowIndexing":false})",
     [](const LumoraLinksDraft &draft) {
         // The quoted "false" is a string, not the JSON literal, so the switch stays on.
         EXPECT_TRUE(draft.pageEnabled);
         EXPECT_FALSE(draft.allowIndexing);
     }},
    {"LiveBlocksAreDroppedUnknownTypesAreLinksAndNonObjectsSkipped",
     R"({"version":2,"blocks":[{"id":"l","type":"live"},{"id":"u","type":"carousel"},"x",7,null,{"id":"d","type":"divider","visible":0}]})",
     [](const LumoraLinksDraft &draft) {
         // Six elements go in: the live block is dropped, and the string, the number and the null
         // are skipped, which leaves u and d. The type "carousel" reads as link, and a visible of
         // 0 is not JSON false, so d stays visible.
         EXPECT_EQ(blockIds(draft), (QStringList{"u", "d"}));
         EXPECT_EQ(draft.blocks[0].type, LumoraLinksBlockType::link);
         EXPECT_EQ(draft.blocks[1].type, LumoraLinksBlockType::divider);
         EXPECT_TRUE(draft.blocks[1].visible);
     }},
    {"BlockDefaultsForMissingAndNullKeys", R"({"version":2,"blocks":[{"type":"image","color":null}]})",
     [](const LumoraLinksDraft &draft) {
         const LumoraLinksBlock &block = draft.blocks.at(0);
         // A missing id stays empty on reading; none is generated.
         EXPECT_EQ(block.id, QString());
         EXPECT_EQ(block.iconId, QStringLiteral("link"));
         // An explicit null gives the same default colour as a missing key would.
         EXPECT_EQ(block.color, QStringLiteral("#5969D5"));
         EXPECT_EQ(block.dividerStyle, QStringLiteral("line"));
         EXPECT_TRUE(block.showIcon && block.visible && block.inheritTheme && block.showLiveBadge);
         EXPECT_FALSE(block.isConnectedPlatform());
     }},
    {"BlocksThatAreNotAnArrayGiveNone", R"({"version":2,"blocks":{"id":"a"}})",
     [](const LumoraLinksDraft &draft) { EXPECT_TRUE(draft.blocks.isEmpty()); }},
    {"UnknownKeysAreIgnored", R"({"version":2,"slug":"me","future":{"x":1}})",
     [](const LumoraLinksDraft &draft) { EXPECT_EQ(draft.slug, QStringLiteral("me")); }},
};

// The lambda names each case after its row, so a failure shows the row's name instead of an index.
INSTANTIATE_TEST_SUITE_P(Documents, LumoraLinksDraftReadTest, ::testing::ValuesIn(draftReadCases),
                         [](const auto &row) { return std::string(row.param.name); });

class LumoraLinksDraftTypeErrorTest : public ::testing::TestWithParam<const char *> {};

TEST_P(LumoraLinksDraftTypeErrorTest, FailsTheWholeRead)
{
    // The document is added to the message because these cases have no name function and are only
    // numbered.
    EXPECT_THROW(readDraft(GetParam()), TypeError) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Documents, LumoraLinksDraftTypeErrorTest,
                         ::testing::Values(R"({"slug":5})", R"({"version":"2"})", R"({"version":2.0})",
                                           R"({"bio":true})", R"({"version":2,"blocks":[{"title":[]}]})",
                                           R"({"version":2,"accent":{}})"));

TEST(LumoraLinksDraftTest, VersionIsNotReadWhenABioIsThere)
{
    // A version of the wrong type throws when it is read, as the list above shows. Here the bio
    // alone already calls for the about-me block, so the read succeeds.
    EXPECT_EQ(readDraft(R"({"version":"x","bio":"hi"})").blocks.size(), 1);
}

TEST(LumoraLinksDraftTest, WritesVersionTwoWithTheKeysInOrder)
{
    // A default draft already holds the about-me block. Since the text is compared whole, a
    // changed key order fails, and so does a whole metric written as 14 instead of 14.0.
    const LumoraLinksDraft draft;
    EXPECT_EQ(draft.toEncodedJson(),
              QStringLiteral(
                  R"({"version":2,"slug":"","displayName":"","avatarMediaId":"","coverMediaId":"","backgroundMediaId":"",)"
                  R"("pageEnabled":true,"allowIndexing":true,"themeId":"dark","background":"#131722","surface":"#252C3C",)"
                  R"("textColor":"#F4F6FF","accent":"#8293FF","radius":14.0,"spacing":12.0,"buttonHeight":56.0,)"
                  R"("fontSize":16.0,"blocks":[{"id":"about-me","type":"text","title":"О себе","description":"",)"
                  R"("url":"","iconId":"link","showIcon":true,"visible":true,"inheritTheme":true,"color":"#5969D5",)"
                  R"("dividerStyle":"line","platformId":"","showLiveBadge":true,"iconMediaId":"","imageMediaId":""}]})"));
}

TEST(LumoraLinksDraftTest, RoundTripsEveryFieldAndAnEmptyBlockList)
{
    LumoraLinksDraft draft;
    draft.slug = QStringLiteral("me");
    draft.displayName = QStringLiteral("Стример 🎮");
    draft.pageEnabled = false;
    draft.spacing = 12.5;
    LumoraLinksBlock block;
    block.id = QStringLiteral("1-0");
    block.type = LumoraLinksBlockType::image;
    block.showLiveBadge = false;
    block.platformId = QStringLiteral("kick");
    block.imageMediaId = QStringLiteral("1-2.png");
    draft.blocks = {block};
    const LumoraLinksDraft read = LumoraLinksDraft::fromJson(parseJson(draft.toEncodedJson()));
    // Comparing the two encoded texts covers every written key without a field-by-field
    // comparison.
    EXPECT_EQ(read.toEncodedJson(), draft.toEncodedJson());

    // An emptied list must stay empty. The draft is written as version 2, so reading it does not
    // bring the about-me block back.
    draft.blocks.clear();
    EXPECT_TRUE(LumoraLinksDraft::fromJson(parseJson(draft.toEncodedJson())).blocks.isEmpty());
}

TEST(LumoraLinksDraftTest, ApplyingAPresetKeepsTheOtherMetrics)
{
    LumoraLinksDraft draft;
    // These three values differ from the defaults of 12, 56 and 16, so a preset that reset them
    // would be noticed.
    draft.spacing = 20;
    draft.buttonHeight = 64;
    draft.fontSize = 18;
    draft.backgroundMediaId = QStringLiteral("1-1.png");
    const LumoraLinksThemePreset &pastel = LumoraLinksThemePreset::builtIn().at(2);
    // The expected values below belong to this preset, so the test stops here if the order of the
    // built-in list changes.
    ASSERT_EQ(pastel.id, QStringLiteral("pastel"));
    draft.applyPreset(pastel);
    EXPECT_EQ(draft.themeId, QStringLiteral("pastel"));
    EXPECT_EQ(draft.background, QStringLiteral("#F8E7F4"));
    EXPECT_EQ(draft.textColor, QStringLiteral("#653F65"));
    EXPECT_DOUBLE_EQ(draft.radius, 28);
    EXPECT_DOUBLE_EQ(draft.spacing, 20);
    EXPECT_DOUBLE_EQ(draft.buttonHeight, 64);
    EXPECT_DOUBLE_EQ(draft.fontSize, 18);
    EXPECT_EQ(draft.backgroundMediaId, QStringLiteral("1-1.png"));
}

} // namespace
