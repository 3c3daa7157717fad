/*
 * Gives page headers, frames, shells, action rows and section titles a fixed size and compares the
 * positions of their children in pixels. Headers and action rows are asked for their height at a
 * width and then resized to it, because that height depends on how the children wrap. Frames and
 * shells are shown and their events processed first, so that nested layouts are in place before
 * positions are read. Since QRect::right() and bottom() name the last covered pixel, many sums
 * carry a correction of one.
 */
#include "ui/design_system/controls/lumora_page_actions.h"
#include "ui/design_system/controls/lumora_page_frame.h"
#include "ui/design_system/controls/lumora_page_header.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_text.h"
#include "active_kit_test.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

class PageFrameTest : public ActiveKitTest {
protected:
    // Returns a widget without a parent, which each caller hands on to the control under test. Its
    // size cannot change, so the expected positions depend only on the control's own spacing.
    static QWidget *fixed(int width, int height)
    {
        auto *widget = new QWidget;
        widget->setFixedSize(width, height);
        return widget;
    }
    void settle() { QCoreApplication::processEvents(); }
};

// The name becomes part of the test's name, so it has to keep to characters GoogleTest accepts
// there, with no spaces.
struct StackCase {
    const char *name;
    int width;
    bool stacked;
};

class PageHeaderStackTest : public PageFrameTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(PageHeaderStackTest, StacksTheTrailingElementBelowTheBreakpoint)
{
    QWidget *trailing = fixed(120, 40);
    auto *header = place(new LumoraPageHeader(scope, QStringLiteral("Connections"), QStringLiteral("Link platforms"),
                                              QStringLiteral("assets/svg/connections.svg"), std::nullopt, trailing));
    window.resize(1000, 600);
    // The same width is passed twice because the height depends on whether the header stacks at
    // that width.
    header->resize(GetParam().width, header->heightForWidth(GetParam().width));
    EXPECT_EQ(header->isStacked(), GetParam().stacked);
    // value(0) gives null for an empty list, which the assertion catches; the title has to be the
    // first text among the header's children.
    auto *title = header->findChildren<LumoraText *>().value(0);
    ASSERT_NE(title, nullptr);
    if (GetParam().stacked) {
        // Stacked, the 40 px element sits 12 px under the text block and ends flush with the
        // header's bottom edge.
        const int blockBottom = header->height() - 40 - 12;
        EXPECT_EQ(trailing->geometry().top(), blockBottom + 12);
        EXPECT_EQ(trailing->geometry().left(), 0);
    } else {
        EXPECT_EQ(trailing->geometry().right(), GetParam().width - 1);
        // Counts the free pixels between the two: right() is the title's last pixel, hence the -1.
        EXPECT_EQ(trailing->geometry().left() - title->geometry().right() - 1, 16);
    }
}

// The two widths pin the breakpoint from both sides: 719 stacks and 720 does not.
INSTANTIATE_TEST_SUITE_P(Widths, PageHeaderStackTest,
                         ::testing::Values(StackCase{"narrow", 719, true}, StackCase{"atBreakpoint", 720, false}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PageFrameTest, AHeaderWithoutTrailingNeverStacks)
{
    auto *header = place(new LumoraPageHeader(scope, QStringLiteral("Music"), QStringLiteral("Requests"),
                                              QStringLiteral("assets/svg/music.svg")));
    // 300 px is far below the breakpoint, so only the missing trailing element can keep this
    // header unstacked.
    header->resize(300, header->heightForWidth(300));
    EXPECT_FALSE(header->isStacked());
    EXPECT_EQ(header->iconColor(), scope.accent());
}

TEST_F(PageFrameTest, AWideFrameLeavesTheExtraSpaceOnTheRight)
{
    QWidget *content = new QWidget;
    auto *frame = new LumoraPageFrame(scope, content, false, std::nullopt, &window);
    window.resize(1500, 600);
    frame->resize(1500, 600);
    frame->show();
    settle();
    EXPECT_EQ(content->mapTo(frame, QPoint()).x(), 24);
    // The content stops at 1180 px: it covers 24 to 1204 and leaves 296 px free on the right, so
    // it is not centred. Its height has no such cap and fills the 544 px between the margins.
    EXPECT_EQ(content->width(), 1180);
    EXPECT_EQ(content->mapTo(frame, QPoint()).y(), 24);
    EXPECT_EQ(content->height(), 600 - 24 - 32);
}

TEST_F(PageFrameTest, NonScrollingShellGivesTheBodyTheHeightLeft)
{
    QWidget *body = new QWidget;
    LumoraPageShell::Options options;
    options.title = QStringLiteral("Moderation");
    options.description = QStringLiteral("Moderators and devices");
    options.icon = QStringLiteral("assets/svg/shield.svg");
    options.body = body;
    auto *shell = new LumoraPageShell(scope, options, &window);
    shell->resize(900, 700);
    shell->show();
    settle();
    EXPECT_FALSE(shell->frame()->isScrollable());
    const int headerTop = shell->header()->mapTo(shell, QPoint()).y();
    EXPECT_EQ(headerTop, 24); // no top navigation: the header comes first
    const int bodyTop = body->mapTo(shell, QPoint()).y();
    // The body has no size of its own. It starts 32 px under the header and is stretched to end 32
    // px above the bottom of the shell, at 668.
    EXPECT_EQ(bodyTop, headerTop + shell->header()->height() + 32);
    EXPECT_EQ(bodyTop + body->height(), 700 - 32);
}

TEST_F(PageFrameTest, ScrollingShellScrollsHeaderAndBodyTogether)
{
    QWidget *body = fixed(400, 2000);
    QWidget *navigation = fixed(300, 36);
    LumoraPageShell::Options options;
    options.title = QStringLiteral("Settings");
    options.description = QStringLiteral("Everything");
    options.icon = QStringLiteral("assets/svg/settings.svg");
    options.body = body;
    options.topNavigation = navigation;
    options.scrollable = true;
    auto *shell = new LumoraPageShell(scope, options, &window);
    shell->resize(900, 600);
    shell->show();
    settle();
    QScrollArea *scroll = shell->frame()->scrollArea();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->widget()->isAncestorOf(shell->header()));
    EXPECT_FALSE(scroll->widget()->autoFillBackground()) << "the page's background shows through the scrolled body";
    EXPECT_EQ(body->height(), 2000);
    // Both positions are taken in the coordinates of the navigation's parent. Adding 1 to bottom()
    // gives the first free pixel, and 24 px of space follow.
    EXPECT_EQ(shell->header()->mapTo(navigation->parentWidget(), QPoint()).y(),
              navigation->geometry().bottom() + 1 + 24);
    // The 2000 px body alone exceeds the 600 px shell by 1400, so the bound holds with room to
    // spare.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 1000);
}

TEST_F(PageFrameTest, PageActionsWrapRightAligned)
{
    // The middle action is taller so that it sets the height of the first line, and its 32 px
    // neighbour shows the centring: (40 - 32) / 2 = 4.
    auto *actions = place(new LumoraPageActions({fixed(100, 32), fixed(100, 40), fixed(100, 32)}));
    actions->resize(300, actions->heightForWidth(300));
    const auto children = actions->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 3);
    // 100 + 8 + 100 fit a 300 px line, a third action does not.
    EXPECT_EQ(children[0]->geometry().left(), 300 - 208);
    EXPECT_EQ(children[1]->geometry().right(), 299);
    EXPECT_EQ(children[0]->geometry().top(), 4); // centred in a 40 px line
    // The third action wraps alone, 8 px under the 40 px line, and is still aligned to the right
    // edge.
    EXPECT_EQ(children[2]->geometry().top(), 40 + 8);
    EXPECT_EQ(children[2]->geometry().right(), 299);
    EXPECT_EQ(actions->height(), 40 + 8 + 32);
}

TEST_F(PageFrameTest, SectionTitleKeepsTwelvePixelsBeforeItsTrailingElement)
{
    QWidget *trailing = fixed(50, 20);
    auto *section = place(new LumoraSectionTitle(scope, QStringLiteral("Voices"), QStringLiteral("Hosted voices"), trailing));
    section->resize(400, section->sizeHint().height());
    settle();
    auto *title = section->findChild<LumoraText *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(trailing->geometry().left() - title->geometry().right() - 1, 12);
    // The trailing element is aligned to the top and not centred against title and subtitle.
    EXPECT_EQ(trailing->geometry().top(), 0);
    EXPECT_NE(section->findChild<LumoraText *>(QStringLiteral("subtitle")), nullptr);
}

} // namespace
