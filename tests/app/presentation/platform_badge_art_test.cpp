/*
 * Sorts stream badges into kinds, reads levels from them, decides when a badge's own picture is
 * loaded, and checks the chip widget that draws the result. In the parameterised cases the kind
 * found first is handed on to the level and art lookups, and the picture rule takes it the same
 * way. The chip test records the addresses its resolver is asked for, so it also shows when no
 * lookup happens.
 */
#include "ui/design_system/images/platform_badge_art.h"

#include "ui/design_system/images/lumora_image_loader.h"
#include "shell_fixture.h"

namespace {

// A missing label means the badge carries none; a missing level means that none may be read from
// it.
struct BadgeCase {
    const char *id;
    std::optional<const char *> label;
    const char *kind;
    std::optional<const char *> level;
};

// A missing label stays missing instead of becoming an empty string, so the cases without one rest
// on the id alone.
PlatformUserBadge badgeOf(const BadgeCase &c, std::optional<QString> image = std::nullopt)
{
    return PlatformUserBadge(QString::fromUtf8(c.id),
                             c.label ? std::optional<QString>(QString::fromUtf8(*c.label)) : std::nullopt, image);
}

class BadgeKindTest : public ::testing::TestWithParam<BadgeCase> {};

} // namespace

TEST_P(BadgeKindTest, SortsTheBadgeAndReadsItsLevel)
{
    const BadgeCase &c = GetParam();
    const PlatformUserBadge badge = badgeOf(c);
    const QString kind = PlatformBadgeArt::kindFor(badge);
    EXPECT_EQ(kind, QString::fromLatin1(c.kind));
    // The level depends on the kind as well as the text: "Fan club 7" gives 7, while "Subscriber
    // 6" gives none.
    const auto level = PlatformBadgeArt::levelFor(badge, kind);
    EXPECT_EQ(level, c.level ? std::optional<QString>(QString::fromLatin1(*c.level)) : std::nullopt);
    // Art must exist for every kind a row names except "unknown".
    EXPECT_EQ(PlatformBadgeArt::assetFor(kind).has_value(), kind != QLatin1String("unknown"));
}

// Near misses sit beside the matches: "moderator/1" is a moderator but "moderatorx" is not, and
// the label "42" is a level but "4242" is unknown.
INSTANTIATE_TEST_SUITE_P(
    Badges, BadgeKindTest,
    ::testing::Values(BadgeCase{"tiktok:fan", "Fan club 7", "fan", "7"},
                      BadgeCase{"moderator/1", "MODERATOR", "moderator", std::nullopt},
                      BadgeCase{"x", "42", "level", "42"}, BadgeCase{"x", "4242", "unknown", std::nullopt},
                      BadgeCase{"sub/12", std::nullopt, "unknown", std::nullopt},
                      BadgeCase{"sub-gifter", std::nullopt, "subscriber", std::nullopt},
                      BadgeCase{"tiktok:gifter", "Gifter level 12", "gifter", "12"},
                      BadgeCase{"badge", "Rank #3", "rank", "3"}, BadgeCase{"moderatorx", std::nullopt, "unknown", std::nullopt},
                      BadgeCase{"vip:1", std::nullopt, "vip", std::nullopt},
                      BadgeCase{"tiktok:level", "TikTok level", "level", std::nullopt},
                      BadgeCase{"subscriber", "Subscriber 6", "subscriber", std::nullopt}));

TEST(PlatformBadgeArtTest, OnlyTwitchHttpsPicturesOfOrdinaryKindsAreLoaded)
{
    // Platform and scheme are the same as in the accepted case below, so neither can explain this
    // refusal.
    const PlatformUserBadge moderator(QStringLiteral("x"), QStringLiteral("Moderator"), QStringLiteral("https://cdn.example/m.png"));
    EXPECT_FALSE(PlatformBadgeArt::usesRemotePicture(moderator, StreamPlatform::twitch, PlatformBadgeArt::kindFor(moderator)));
    const PlatformUserBadge plain(QStringLiteral("bits/100"), std::nullopt, QStringLiteral("https://cdn.example/b.png"));
    EXPECT_TRUE(PlatformBadgeArt::usesRemotePicture(plain, StreamPlatform::twitch, PlatformBadgeArt::kindFor(plain)));
    EXPECT_FALSE(PlatformBadgeArt::usesRemotePicture(plain, StreamPlatform::youtube, PlatformBadgeArt::kindFor(plain)));
    // Differs from the accepted badge only in its http scheme.
    const PlatformUserBadge insecure(QStringLiteral("bits/100"), std::nullopt, QStringLiteral("http://cdn.example/b.png"));
    EXPECT_FALSE(PlatformBadgeArt::usesRemotePicture(insecure, StreamPlatform::twitch, PlatformBadgeArt::kindFor(insecure)));
}

TEST(PlatformBadgeArtTest, TheChipShowsTheLevelAndTheNameAsTooltip)
{
    VirtualClock clock;
    LumoraImageLoader loader(clock);
    QList<QString> resolved;
    const PlatformUserBadge fan(QStringLiteral("tiktok:fan"), QStringLiteral("Fan level 7"));
    // The resolver writes to the list by reference, so the list is declared before both chips and
    // outlives them.
    PlatformBadgeChip chip(fan, StreamPlatform::tiktok, loader, [&](const QString &u) {
        resolved << u;
        return u;
    });
    EXPECT_EQ(chip.kind(), QStringLiteral("fan"));
    EXPECT_EQ(chip.level(), QStringLiteral("7"));
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Fan level 7"));
    EXPECT_GT(chip.width(), 18);
    EXPECT_EQ(chip.remotePicture(), nullptr);

    const PlatformUserBadge bits(QStringLiteral("bits/100"), QStringLiteral(" "), QStringLiteral("https://cdn.example/b.png"));
    PlatformBadgeChip remote(bits, StreamPlatform::twitch, loader, [&](const QString &u) {
        resolved << u;
        return QStringLiteral("https://proxy.example/?u=1");
    });
    ASSERT_NE(remote.remotePicture(), nullptr);
    EXPECT_EQ(remote.remotePicture()->url(), QStringLiteral("https://proxy.example/?u=1"));
    // Exactly one entry: the fan badge has no picture and asked for nothing, and the second chip
    // passed its original address once, not the resolved one.
    EXPECT_EQ(resolved, QList<QString>{QStringLiteral("https://cdn.example/b.png")});
    EXPECT_EQ(remote.toolTip(), QStringLiteral("bits/100")) << "a blank label gives the id";
}
