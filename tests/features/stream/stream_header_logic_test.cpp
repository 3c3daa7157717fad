/*
 * Checks the logic behind the stream header without building a widget: where chips and actions are
 * placed, what a platform chip says and does when pressed, when connect-all is offered, and how
 * large counts are written. Each test hands plain values to a static or free function and compares
 * the result, so no test depends on another or on their order. The tooltip test goes one step
 * further and looks the returned keys up in the text tables of five languages.
 */
#include "features/stream/domain/platform_status_chip_model.h"
#include "features/stream/domain/stream_count_format.h"
#include "features/stream/domain/stream_workspace_panel.h"
#include "features/stream/domain/workspace_header_layout.h"
#include "support/table_texts.h"
#include "support/untranslated_texts.h"

#include <gtest/gtest.h>

using S = PlatformConnectionStatus;

namespace {

// Four chips of 100×32 and two actions of 90×30: one line needs
// 4×100 + 3×8 + 8 + 2×90 + 4 = 616.
QList<QSizeF> headerChildren()
{
    // Chips come first and actions last; the second argument of compute(), 4 in these tests, says
    // where the one group ends and the other begins.
    return {QSizeF(100, 32), QSizeF(100, 32), QSizeF(100, 32), QSizeF(100, 32), QSizeF(90, 30), QSizeF(90, 30)};
}

} // namespace

TEST(WorkspaceHeaderLayout, OneLineWhenEverythingFitsWithActionsRightAligned)
{
    // The offsets follow the width that was given, not the natural 616: the two actions take 90 +
    // 4 + 90 = 184, so the first starts 184 before the right edge. The fourth chip starts at 3 ×
    // (100 + 8) = 324.
    const auto layout = WorkspaceHeaderLayout::compute(headerChildren(), 4, 616.0000005);
    EXPECT_TRUE(layout.singleLine);
    EXPECT_EQ(layout.offsets[3], QPointF(324, 0));
    EXPECT_DOUBLE_EQ(layout.offsets[4].x(), 616.0000005 - 184);
    EXPECT_DOUBLE_EQ(layout.offsets[4].y(), 1); // centred in the 32-high line
    EXPECT_DOUBLE_EQ(layout.size.height(), 32);

    // Without a limit there is no edge to align to, so the width reported is the natural sum.
    const auto unbounded = WorkspaceHeaderLayout::compute(headerChildren(), 4, std::nullopt);
    EXPECT_TRUE(unbounded.singleLine);
    EXPECT_DOUBLE_EQ(unbounded.size.width(), 616);
}

TEST(WorkspaceHeaderLayout, StacksWrappedGroupsWhenOnePixelShort)
{
    const auto layout = WorkspaceHeaderLayout::compute(headerChildren(), 4, 615);
    EXPECT_FALSE(layout.singleLine);
    EXPECT_EQ(layout.offsets[0], QPointF(0, 0));
    EXPECT_EQ(layout.offsets[3], QPointF(324, 0)); // four chips still fit on one run
    // Actions 12 below the chips, right-aligned: 615 - 184 = 431.
    EXPECT_EQ(layout.offsets[4], QPointF(431, 44));
    // The second action keeps the gap of 4: 431 + 90 + 4 = 525, and it ends exactly at 615.
    EXPECT_EQ(layout.offsets[5], QPointF(525, 44));
    EXPECT_DOUBLE_EQ(layout.size.height(), 32 + 12 + 30);

    // Right alignment would put the 300 wide action at 250 - 300 = -50; the offset is held at 0 so
    // that its beginning stays in view.
    const auto narrow = WorkspaceHeaderLayout::compute({QSizeF(100, 32), QSizeF(300, 30)}, 1, 250);
    EXPECT_EQ(narrow.offsets[1], QPointF(0, 44)) << "an action wider than the header starts at 0";
    // Two chips take 208 of the 250 and a third would need 316, so it opens a new run at 32 + 12 =
    // 44, the same spacing as between chips and actions.
    const auto twoRuns = WorkspaceHeaderLayout::compute(headerChildren(), 4, 250);
    EXPECT_EQ(twoRuns.offsets[2], QPointF(0, 44));
}

struct ChipCase {
    S status;
    const char *label;
    PlatformStatusChipModel::Press press;
};

// The parameterised cases run under the name Statuses/StatusChip, which lets the plain TEST
// further down use the bare suite name without clashing over the fixture.
class StatusChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(StatusChip, LabelAndPressFollowTheStatus)
{
    EXPECT_EQ(PlatformStatusChipModel::labelKey(GetParam().status), QString::fromLatin1(GetParam().label));
    EXPECT_EQ(PlatformStatusChipModel::press(GetParam().status), GetParam().press);
}

// Ready, retryAvailable and disconnected lead to a connect. A connected or reconnecting platform
// has nothing to start, and an unlinked one has to be linked first, so its press opens the
// connections.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusChip,
    ::testing::Values(ChipCase{S::unlinked, "ui.notLinked_0196fd", PlatformStatusChipModel::Press::openConnections},
                      ChipCase{S::ready, "ui.ready_20c7c5", PlatformStatusChipModel::Press::connect},
                      ChipCase{S::connected, "ui.live_65c821", PlatformStatusChipModel::Press::nothing},
                      ChipCase{S::reconnecting, "ui.reconnecting_9d80f9", PlatformStatusChipModel::Press::nothing},
                      ChipCase{S::retryAvailable, "ui.retry_9f5cd8", PlatformStatusChipModel::Press::connect},
                      ChipCase{S::disconnected, "ui.offline_e01fa7", PlatformStatusChipModel::Press::connect}));

// Every chip tooltip and panel name comes from the tables: the English text
// is the chip's own wording, and no other language keeps an English word
// beyond the platform's name.
TEST(StatusChip, TooltipsAndPanelNamesComeFromTheTables)
{
    const TableTexts english;
    EXPECT_EQ(english.text(PlatformStatusChipModel::tooltipKey(S::ready, StreamPlatform::kick)),
              QStringLiteral("Connect Kick"));
    EXPECT_EQ(english.text(PlatformStatusChipModel::tooltipKey(S::ready, StreamPlatform::youtube)),
              QStringLiteral("Connect YouTube"));
    EXPECT_EQ(english.text(PlatformStatusChipModel::tooltipKey(S::error, StreamPlatform::twitch)),
              QStringLiteral("Retry Twitch"));
    EXPECT_EQ(english.text(PlatformStatusChipModel::tooltipKey(S::disconnected, StreamPlatform::tiktok)),
              QStringLiteral("Retry TikTok"));
    EXPECT_EQ(english.text(PlatformStatusChipModel::tooltipKey(S::reconnecting, StreamPlatform::kick)),
              QStringLiteral("Reconnecting…"));
    EXPECT_EQ(english.text(streamWorkspacePanelLabelKey(StreamWorkspacePanel::topLikers)), QStringLiteral("Top Likers"));
    EXPECT_EQ(english.text(streamWorkspacePanelLabelKey(StreamWorkspacePanel::liveViewers)),
              QStringLiteral("Live Viewers"));

    for (const char *language : {"en", "ru", "uk", "ko", "ja"}) {
        const TableTexts texts{QString::fromLatin1(language)};
        const auto check = [&](const QString &key) {
            const QString shown = texts.text(key);
            // A lookup that hands back the key itself counts as a missing text.
            EXPECT_NE(shown, key) << language << ": no text for " << key.toStdString();
            if (QLatin1String(language) != QLatin1String("en")) {
                EXPECT_EQ(englishWordsIn(shown), QStringList()) << language << ": " << shown.toStdString();
            }
        };
        // Walking the enums instead of a written list brings a newly added status, platform or
        // panel under the check as well.
        for (const S status : enumValues<S>())
            for (const StreamPlatform platform : enumValues<StreamPlatform>())
                check(PlatformStatusChipModel::tooltipKey(status, platform));
        for (const StreamWorkspacePanel panel : enumValues<StreamWorkspacePanel>())
            check(streamWorkspacePanelLabelKey(panel));
    }
}

TEST(ConnectAllState, EnabledForALinkedIdlePlatformAndHighlightedWhenNothingIsActive)
{
    // The platform is the same throughout, since these expectations differ by status alone.
    const auto of = [](std::initializer_list<S> statuses) {
        QList<PlatformConnection> connections;
        for (const S status : statuses)
            connections.append(PlatformConnection(StreamPlatform::twitch, status));
        return ConnectAllState::of(connections);
    };
    const auto allConnected = of({S::connected, S::connected});
    EXPECT_FALSE(allConnected.enabled);
    EXPECT_FALSE(allConnected.highlighted);
    // An error counts as linked and idle, so it enables the button by itself; the unlinked
    // neighbour does not hold it back.
    const auto oneError = of({S::error, S::unlinked});
    EXPECT_TRUE(oneError.enabled);
    EXPECT_TRUE(oneError.highlighted);
    // One connected platform is enough to take the highlight away, yet the failed one can still be
    // connected.
    const auto errorAndConnected = of({S::error, S::connected});
    EXPECT_TRUE(errorAndConnected.enabled);
    EXPECT_FALSE(errorAndConnected.highlighted);
    EXPECT_FALSE(of({S::unlinked}).enabled);
}

TEST(StreamCountText, WritesThousandsWithKFromTenThousandOn)
{
    EXPECT_EQ(streamCountText(9999), QStringLiteral("9999"));
    EXPECT_EQ(streamCountText(10000), QStringLiteral("10K"));
    EXPECT_EQ(streamCountText(12345), QStringLiteral("12.3K"));
    EXPECT_EQ(streamCountText(15500), QStringLiteral("15.5K"));
    EXPECT_EQ(streamCountText(250000), QStringLiteral("250K"));
    // 19.999 rounds to 20.0 and keeps its decimal, unlike an exact 10000: whether a decimal is
    // written depends on the count before rounding.
    EXPECT_EQ(streamCountText(19999), QStringLiteral("20.0K"));
}
