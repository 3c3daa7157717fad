/*
 * Checks three rules of the links feature: how a linked platform's name becomes a channel address,
 * when a typed address counts as that channel, and how a draft's blocks are brought in line with
 * the linked platforms. The first two run as tables, one row per case, while the sync tests build
 * a small draft by hand, pass it in with a list of platforms and read the blocks back. No widget,
 * file or clock takes part, so the tests share no changing state and their order does not matter.
 */
#include "features/links/domain/lumora_links_platforms.h"

#include <gtest/gtest.h>

namespace {

// The name is optional so that a row can tell a platform with no name at all (nullopt) from one
// whose name is blank or malformed.
LumoraLinksPlatformLink linkOf(StreamPlatform platform, std::optional<QString> name, bool linked = true)
{
    return {platform, linked, std::move(name)};
}

struct AddressCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char *name;
    LumoraLinksPlatformLink link;
    // An empty string means that the platform is listed but has no address.
    const char *url;
};

class LumoraLinksPlatformAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LumoraLinksPlatformAddressTest, FormsTheChannelAddress)
{
    const QList<LumoraLinksLinkedPlatform> linked = lumoraLinksLinkedPlatforms({GetParam().link}, LumoraLinksSettings());
    // A refused name still yields one entry: "UC a" gives a platform whose url is empty. The check
    // is an ASSERT because the next line indexes the list.
    ASSERT_EQ(linked.size(), 1);
    EXPECT_EQ(linked[0].url, QString::fromUtf8(GetParam().url));
}

// Blanks around a name are trimmed, but one inside it makes it unusable. The allowed characters
// differ by platform: a dash is refused for Twitch and TikTok, yet "my-channel" is a valid Kick
// name.
const AddressCase addressCases[] = {
    {"YouTubeChannel", linkOf(StreamPlatform::youtube, QStringLiteral(" UC_a-1 ")),
     "https://www.youtube.com/channel/UC_a-1"},
    {"YouTubeBadId", linkOf(StreamPlatform::youtube, QStringLiteral("UC a")), ""},
    {"YouTubeMissingId", linkOf(StreamPlatform::youtube, std::nullopt), ""},
    {"TwitchLoginLowerCased", linkOf(StreamPlatform::twitch, QStringLiteral("StreamerX")),
     "https://www.twitch.tv/streamerx"},
    {"TwitchDashIsRefused", linkOf(StreamPlatform::twitch, QStringLiteral("a-b")), ""},
    {"TikTokFirstAtRemoved", linkOf(StreamPlatform::tiktok, QStringLiteral("@some.one_")),
     "https://www.tiktok.com/@some.one_"},
    {"TikTokOtherCharacter", linkOf(StreamPlatform::tiktok, QStringLiteral("some-one")), ""},
    {"KickSlug", linkOf(StreamPlatform::kick, QStringLiteral("my-channel")), "https://kick.com/my-channel"},
    {"KickBlank", linkOf(StreamPlatform::kick, QStringLiteral("   ")), ""},
};

INSTANTIATE_TEST_SUITE_P(Links, LumoraLinksPlatformAddressTest, ::testing::ValuesIn(addressCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(LumoraLinksPlatformsTest, OnlyLinkedPlatformsInPlatformOrder)
{
    // Given as kick, twitch, youtube, the result is youtube, kick: the order comes from the
    // platforms, not from the input, and Twitch drops out because its linked flag is false.
    const QList<LumoraLinksLinkedPlatform> linked = lumoraLinksLinkedPlatforms(
        {linkOf(StreamPlatform::kick, QStringLiteral("k")), linkOf(StreamPlatform::twitch, QStringLiteral("t"), false),
         linkOf(StreamPlatform::youtube, QStringLiteral("y"))},
        LumoraLinksSettings());
    ASSERT_EQ(linked.size(), 2);
    EXPECT_EQ(linked[0].id, QStringLiteral("youtube"));
    EXPECT_EQ(linked[0].label, QStringLiteral("YouTube"));
    EXPECT_EQ(linked[1].id, QStringLiteral("kick"));
}

struct SameUrlCase {
    const char *typed;
    bool same;
};

class LumoraLinksSameUrlTest : public ::testing::TestWithParam<SameUrlCase> {};

TEST_P(LumoraLinksSameUrlTest, ComparesWithTheChannelAddress)
{
    EXPECT_EQ(lumoraLinksSamePlatformUrl(QString::fromUtf8(GetParam().typed), QStringLiteral("https://www.twitch.tv/streamer")),
              GetParam().same)
        << GetParam().typed;
}

INSTANTIATE_TEST_SUITE_P(Addresses, LumoraLinksSameUrlTest,
                         ::testing::Values(SameUrlCase{"https://www.twitch.tv/streamer", true},
                                           SameUrlCase{"  https://twitch.tv/streamer//  ", true},
                                           SameUrlCase{"https://m.Twitch.TV/streamer", true},
                                           SameUrlCase{"https://www.twitch.tv:8443/streamer", true},
                                           SameUrlCase{"https://www.twitch.tv/Streamer", false},
                                           SameUrlCase{"http://www.twitch.tv/streamer", false},
                                           SameUrlCase{"https://www.twitch.tv/streamer?", false},
                                           SameUrlCase{"https://www.twitch.tv/streamer?ref=1", false},
                                           SameUrlCase{"https://www.twitch.tv/streamer#", false},
                                           SameUrlCase{"https://www.www.twitch.tv/streamer", false},
                                           SameUrlCase{"https://kick.com/streamer", false},
                                           SameUrlCase{"", false}));

TEST(LumoraLinksPlatformsTest, AnEmptyPlatformAddressNeverMatches)
{
    // Two empty strings are equal, so a plain comparison would say yes here, and a block without
    // an address would then match a platform that has none.
    EXPECT_FALSE(lumoraLinksSamePlatformUrl(QString(), QString()));
}

// An empty platformId marks a block that belongs to no platform, as one typed by hand does.
LumoraLinksBlock linkBlock(const QString &id, const QString &url, const QString &platformId = {})
{
    LumoraLinksBlock block;
    block.id = id;
    block.url = url;
    block.platformId = platformId;
    return block;
}

TEST(LumoraLinksPlatformsTest, SyncFillsAdoptsAppendsAndBlanks)
{
    const QList<LumoraLinksLinkedPlatform> linked{
        {QStringLiteral("youtube"), QStringLiteral("YouTube"), QStringLiteral("https://www.youtube.com/channel/UC1")},
        {QStringLiteral("twitch"), QStringLiteral("Twitch"), QStringLiteral("https://www.twitch.tv/streamer")},
        {QStringLiteral("tiktok"), QStringLiteral("TikTok"), QString()},
    };
    LumoraLinksDraft draft;
    // One block for each case: a stale address to refill, a typed address to adopt, and a Kick
    // block whose platform is not in the list. TikTok has no block, so one is appended: 3 + 1 = 4.
    draft.blocks = {linkBlock(QStringLiteral("own-youtube"), QStringLiteral("old"), QStringLiteral("youtube")),
                    linkBlock(QStringLiteral("typed"), QStringLiteral("https://twitch.tv/streamer/")),
                    linkBlock(QStringLiteral("gone-kick"), QStringLiteral("https://kick.com/x"), QStringLiteral("kick"))};
    ASSERT_TRUE(lumoraLinksPlatformsOutOfStep(draft, linked));
    lumoraLinksSyncPlatforms(draft, linked);

    ASSERT_EQ(draft.blocks.size(), 4);
    EXPECT_EQ(draft.blocks[0].url, linked[0].url);
    EXPECT_EQ(draft.blocks[1].id, QStringLiteral("typed")) << "the typed Twitch address is adopted";
    EXPECT_EQ(draft.blocks[1].platformId, QStringLiteral("twitch"));
    // The icon id is written with a capital like the label, unlike the lower-case platform id.
    EXPECT_EQ(draft.blocks[1].iconId, QStringLiteral("Twitch"));
    EXPECT_EQ(draft.blocks[1].url, linked[1].url);
    EXPECT_EQ(draft.blocks[2].platformId, QStringLiteral("kick")) << "unlinking keeps the block";
    EXPECT_EQ(draft.blocks[2].url, QString());
    EXPECT_EQ(draft.blocks[3].id, QStringLiteral("connected-tiktok"));
    EXPECT_EQ(draft.blocks[3].title, QStringLiteral("TikTok"));
    EXPECT_EQ(draft.blocks[3].url, QString()) << "a link without a usable name still gets its block";
    // One sync must be enough: the blanked Kick block and the TikTok block without an address both
    // count as in step.
    EXPECT_FALSE(lumoraLinksPlatformsOutOfStep(draft, linked));
}

TEST(LumoraLinksPlatformsTest, AnAddressWithAQueryIsNotAdopted)
{
    const QList<LumoraLinksLinkedPlatform> linked{
        {QStringLiteral("twitch"), QStringLiteral("Twitch"), QStringLiteral("https://www.twitch.tv/streamer")}};
    LumoraLinksDraft draft;
    draft.blocks = {linkBlock(QStringLiteral("typed"), QStringLiteral("https://www.twitch.tv/streamer?x=1"))};
    lumoraLinksSyncPlatforms(draft, linked);
    // The typed block stays as it was and Twitch gets a block of its own, hence two.
    ASSERT_EQ(draft.blocks.size(), 2);
    EXPECT_EQ(draft.blocks[0].platformId, QString());
    EXPECT_EQ(draft.blocks[1].id, QStringLiteral("connected-twitch"));
    EXPECT_EQ(lumoraLinksMatchingPlatform(draft.blocks[1], linked), std::optional<QString>(QStringLiteral("twitch")));
    EXPECT_EQ(lumoraLinksMatchingPlatform(draft.blocks[0], linked), std::nullopt);
}

} // namespace
