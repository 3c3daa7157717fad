/*
 * Drives a home rail through theme and section changes and compares what it draws now with what it
 * is heading for. Tests that expect motion switch animations on themselves; the two that expect an
 * immediate change leave the fixture's starting state alone. Time moves through the fixture's
 * clock, so a test can stop at a chosen point of a glide.
 */
#include "app/presentation/home/home_navigation.h"

#include "shell_fixture.h"

#include <chrono>

namespace {

class HomeRailTest : public ShellTest {
protected:
    HomeRailTest()
    {
        // The rail takes its own preferred width and is shown and settled here, so each test
        // starts from a finished layout.
        rail.resize(rail.sizeHint().width(), 700);
        rail.show();
        settle();
    }

    // The shipped theme's rail and that of a theme without metric sets differ in width.
    LumoraTheme narrowTheme() const { return scope.targetTheme().withoutMetricSets(); }

    // Built from the base fixture's `context`, which exists before this member does.
    HomeNavigation rail{context, QStringLiteral("Ada"), std::nullopt};
};

TEST_F(HomeRailTest, ANewThemesWidthStartsTheRailsOwnGlideTowardsIt)
{
    // Copied before the theme changes, since `metrics()` moves on with the glide.
    const qreal wide = rail.metrics().railWidth;
    const qreal narrow = narrowTheme().navigationTheme().railWidth;
    ASSERT_NE(wide, narrow);
    // Must come before `setTheme`, because the theme change is what starts the glide.
    scope.setAnimationsEnabled(true);
    scope.setTheme(narrowTheme());
    clock.advance(std::chrono::milliseconds(16)); // the theme's first frame

    EXPECT_TRUE(rail.isGliding());
    EXPECT_EQ(rail.targetMetrics().railWidth, narrow);
    EXPECT_EQ(rail.targetMetrics(), narrowTheme().navigationTheme()) << "items' size and padding glide with it";
    EXPECT_GT(rail.metrics().railWidth, narrow) << "it starts from the width drawn before";
}

TEST_F(HomeRailTest, UnderReducedMotionTheRailTakesANewWidthAtOnce)
{
    scope.setTheme(narrowTheme());
    const LumoraNavigationTheme &narrow = narrowTheme().navigationTheme();

    EXPECT_FALSE(rail.isGliding());
    EXPECT_EQ(rail.metrics(), narrow);
    EXPECT_EQ(rail.width(), qRound(narrow.railWidth));
    HomeNavigationItem *stream = rail.item(HomeSection::stream);
    EXPECT_EQ(stream->width(), qRound(narrow.itemSize));
    // Half of the leftover width goes on each side: a rail of 72 with items of 48 would put them
    // at x = 12.
    EXPECT_EQ(stream->x(), qRound((narrow.railWidth - narrow.itemSize) / 2)) << "items stay centred";
}

TEST_F(HomeRailTest, TheSelectionMarkerLeavesFromWhereItStandsAndComesBackWithoutAJump)
{
    HomeNavigationItem *stream = rail.item(HomeSection::stream);
    HomeNavigationItem *music = rail.item(HomeSection::music);
    ASSERT_EQ(stream->markerValue(), 1.0);
    scope.setAnimationsEnabled(true);

    rail.setSection(HomeSection::music);
    EXPECT_FALSE(stream->isMarkerComingIn());
    EXPECT_TRUE(stream->isMarkerMoving());
    EXPECT_EQ(stream->markerValue(), 1.0) << "the old marker fades from where it was";
    EXPECT_TRUE(music->isMarkerComingIn());
    EXPECT_TRUE(music->isMarkerMoving());
    EXPECT_EQ(music->markerValue(), 0.0);

    // The clock has not moved since the first switch, so this is still 1.0 and the way back must
    // start there.
    const qreal leaving = stream->markerValue();
    rail.setSection(HomeSection::stream);
    EXPECT_TRUE(stream->isMarkerComingIn());
    EXPECT_EQ(stream->markerValue(), leaving) << "a reversal carries on from the value drawn";
    EXPECT_FALSE(music->isMarkerComingIn());
}

TEST_F(HomeRailTest, UnderReducedMotionTheMarkersSwitchAtOnce)
{
    // The values are read straight after the call, with no clock step or settling between.
    rail.setSection(HomeSection::moderation);
    EXPECT_EQ(rail.item(HomeSection::stream)->markerValue(), 0.0);
    EXPECT_EQ(rail.item(HomeSection::moderation)->markerValue(), 1.0);
    EXPECT_FALSE(rail.item(HomeSection::moderation)->isMarkerMoving());
}

} // namespace
