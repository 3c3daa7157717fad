/*
 * Checks the building blocks of the settings cards on their own: rows, notices, panels, the
 * spacing group, number formatting and the section list. Row tests construct a widget with the
 * fixture's scope, lay it out at a chosen width, and compare geometry, colours or the values
 * passed to its callback. The rounding, percentage and section tests call plain functions and need
 * no fixture.
 */
#include "features/settings/presentation/rows/settings_divider.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_number_select_row.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_panel_group.h"
#include "features/settings/presentation/rows/settings_slider_row.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_number_format.h"
#include "features/settings/presentation/settings_section.h"
#include "settings_test_support.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"

#include <gtest/gtest.h>

namespace {

class SettingsRowsTest : public SettingsUiFixture, public ::testing::Test {
protected:
    // Lays `row` out at `width` inside a parent, as a card does.
    static void layOut(QWidget &row, int width)
    {
        // heightForWidth() returns -1 when a widget's height does not depend on its width; the
        // size hint then supplies the height. A row that can stack needs the first form, as its
        // height changes with the width.
        row.resize(width, row.heightForWidth(width) > 0 ? row.heightForWidth(width) : row.sizeHint().height());
        row.show();
        settle();
    }
};

// select chooses the kind of row: true for a number select row, false for a toggle row. The two
// kinds stack at different widths.
struct StackingCase {
    const char *name;
    bool select;
    int width;
    bool stacked;
};

class SettingsRowStackingTest : public SettingsRowsTest, public ::testing::WithParamInterface<StackingCase> {};

TEST_P(SettingsRowStackingTest, PutsTheControlUnderTheTextBelowTheStackingWidth)
{
    const StackingCase &row = GetParam();
    std::unique_ptr<SettingsLabeledRow> shown;
    if (row.select)
        shown = std::make_unique<SettingsNumberSelectRow>(scope, QStringLiteral("Rows"), std::nullopt, 3,
                                                          QList<int>{1, 2, 3}, true, [](int) {});
    else
        shown = std::make_unique<SettingsToggleRow>(scope, QStringLiteral("Events"), QStringLiteral("Shown beside chat"),
                                                    true, [](bool) {});
    layOut(*shown, row.width);
    EXPECT_EQ(shown->isStacked(), row.stacked);
    const QRect text = shown->labelText()->geometry();
    const QRect control = shown->control()->geometry();
    // Geometry is relative to the parent, so the stacked check uses the widget that holds the
    // label rather than the label itself. QRect::bottom() is the last row of pixels inside the
    // rectangle, so a control that starts right below it passes.
    if (row.stacked)
        EXPECT_GE(control.top(), shown->labelText()->parentWidget()->geometry().bottom()) << "the control sits under";
    else
        EXPECT_GT(control.left(), text.left()) << "the control sits beside";
}

// The cases sit on either side of each limit: a toggle row stacks at 419 px but not at 420, a
// select row at 559 but not at 560. The limit itself therefore belongs to the side-by-side form.
INSTANTIATE_TEST_SUITE_P(Widths, SettingsRowStackingTest,
                         ::testing::Values(StackingCase{"toggle419", false, 419, true},
                                           StackingCase{"toggle420", false, 420, false},
                                           StackingCase{"select559", true, 559, true},
                                           StackingCase{"select560", true, 560, false}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(SettingsRowsTest, DisabledToggleShowsItsValueMutedAndIgnoresTaps)
{
    QStringList changes;
    SettingsToggleRow row(scope, QStringLiteral("Top likers"), QStringLiteral("Needs TikTok"), true,
                          [&](bool value) { changes << QString::number(value); }, false);
    layOut(row, 500);
    EXPECT_TRUE(row.toggle()->value());
    EXPECT_FALSE(row.toggle()->isEnabled());
    // Sends a real mouse press and release to the disabled switch; the empty list afterwards shows
    // that neither reached the callback.
    QTest::mouseClick(row.toggle(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(row.labelText()->textColor(), scope.theme().palette().textMuted);
    // The description is fainter than the label: the label takes the muted colour as it is, the
    // description a more transparent one.
    EXPECT_LT(row.descriptionText()->textColor().alphaF(), scope.theme().palette().textMuted.alphaF());

    SettingsToggleRow enabled(scope, QStringLiteral("Events"), std::nullopt, false,
                              [&](bool value) { changes << QString::number(value); });
    layOut(enabled, 500);
    click(enabled.toggle());
    EXPECT_EQ(changes, QStringList{QStringLiteral("1")}) << "a tap asks for the other value";
    // The switch does not flip itself. It only passes the wanted value to its owner and keeps
    // showing false until the owner sets another one, so a rejected change leaves nothing to undo.
    EXPECT_FALSE(enabled.toggle()->value()) << "the row shows what its owner sets";
}

// The gap belongs between children, not around them. One child of 40 px gives a height of 40, and
// three give 3 * 40 + 2 * 16 = 152, with the first child at 0.
TEST_F(SettingsRowsTest, PanelGroupPutsSixteenPixelsBetweenNeighboursOnly)
{
    for (const int count : {1, 3}) {
        QList<QWidget *> children;
        for (int i = 0; i < count; ++i) {
            auto *child = new QWidget;
            child->setFixedHeight(40);
            children << child;
        }
        SettingsPanelGroup group(children);
        group.resize(300, group.sizeHint().height());
        group.show();
        settle();
        EXPECT_EQ(children.first()->y(), 0);
        EXPECT_EQ(group.sizeHint().height(), count * 40 + (count - 1) * 16) << count;
        // QRect::bottom() is y + height - 1, so another 1 is taken off to get the gap: a child
        // covering 0 to 39 followed by one at 56 gives 56 - 39 - 1 = 16.
        for (int i = 1; i < count; ++i)
            EXPECT_EQ(children[i]->y() - children[i - 1]->geometry().bottom() - 1, 16);
    }
}

// A notice without a title shows its text in the primary colour, as that text is all there is to
// read; under a title the text steps back to muted. The tone colour depends on the tone alone.
TEST_F(SettingsRowsTest, NoticeTextIsMutedOnlyUnderATitle)
{
    SettingsNotice plain(scope, {.text = QStringLiteral("Tray missing"), .tone = LumoraChipTone::danger});
    SettingsNotice titled(scope, {.title = QStringLiteral("Heads up"),
                                  .text = QStringLiteral("Tray missing"),
                                  .icon = QStringLiteral("assets/svg/warning.svg"),
                                  .tone = LumoraChipTone::warning});
    EXPECT_EQ(plain.textView()->textColor(), scope.theme().palette().textPrimary);
    EXPECT_EQ(titled.textView()->textColor(), scope.theme().palette().textMuted);
    EXPECT_EQ(plain.toneColor(), scope.theme().palette().danger);
    EXPECT_EQ(titled.toneColor(), scope.theme().palette().warning);
}

TEST_F(SettingsRowsTest, NumberSelectShowsDecimalsAndReportsTheChosenNumber)
{
    QList<int> chosen;
    QList<int> options;
    for (int i = 1; i <= 10; ++i)
        options << i;
    // The row is created on the heap with this window as its parent, so it is deleted along with
    // the window.
    QWidget window;
    window.resize(700, 600);
    auto *row = new SettingsNumberSelectRow(scope, QStringLiteral("Rows"), std::nullopt, 3, options, true,
                                            [&](int value) { chosen << value; }, &window);
    row->setGeometry(0, 0, 600, 80);
    window.show();
    settle();
    EXPECT_EQ(row->select()->shownText(), QStringLiteral("3"));
    EXPECT_EQ(row->select()->labels().value(9), QStringLiteral("10"));
    // choose() takes a position in the list, and the callback must report the number found there:
    // position 6 in the options 1 to 10 is 7.
    choose(row->select(), 6);
    EXPECT_EQ(chosen, QList<int>{7});

    SettingsNumberSelectRow disabled(scope, QStringLiteral("Rows"), std::nullopt, 3, options, false,
                                     [&](int value) { chosen << value; });
    EXPECT_FALSE(disabled.select()->isEnabled());
}

TEST_F(SettingsRowsTest, EmphasisedPanelTakesTheAccentBorder)
{
    SettingsPanel plain(scope, {.title = QStringLiteral("Chat")});
    SettingsPanel emphasised(scope, {.title = QStringLiteral("Hotkeys"), .emphasized = true});
    EXPECT_EQ(emphasised.borderColor(), scope.theme().accent());
    EXPECT_NE(plain.borderColor(), scope.theme().accent());
    // The fill is only compared with the plain one, so the strength of the tint can change without
    // breaking the test.
    EXPECT_NE(emphasised.fillColor(), plain.fillColor()) << "tinted with the accent";
}

TEST_F(SettingsRowsTest, SliderRowPassesEveryChangeOn)
{
    QList<qreal> values;
    SettingsSliderRow row(scope, QStringLiteral("Font size"), QStringLiteral("100%"), 1.0, 0.75, 1.5,
                          [&](qreal value) { values << value; });
    layOut(row, 400);
    EXPECT_EQ(row.valueText()->text(), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(row.slider()->minimum(), 0.75);
    EXPECT_DOUBLE_EQ(row.slider()->maximum(), 1.5);
    // The drag starts 2 px from the left edge and ends 2 px from the right one, so it crosses
    // nearly the whole range whatever the style of the slider.
    QTest::mousePress(row.slider(), Qt::LeftButton, {}, QPoint(2, row.slider()->height() / 2));
    QTest::mouseMove(row.slider(), QPoint(row.slider()->width() - 2, row.slider()->height() / 2));
    QTest::mouseRelease(row.slider(), Qt::LeftButton, {}, QPoint(row.slider()->width() - 2, row.slider()->height() / 2));
    // At least two reports are needed to show that the slider speaks during the drag and not just
    // at its end. Stopping here also keeps first() and last() from being called on an empty list.
    ASSERT_GE(values.size(), 2);
    EXPECT_LT(values.first(), values.last());
}

// Percentages of the values users pick round as their decimal values do.
struct PercentCase {
    double fraction;
    const char *text;
};

class SettingsPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(SettingsPercentTest, RoundsTheDecimalValueHalfAwayFromZero)
{
    EXPECT_EQ(settingsPercentText(GetParam().fraction), QString::fromLatin1(GetParam().text)) << GetParam().fraction;
}

// Several fractions have a product with 100 that falls just under a half in binary: 1.255 gives
// about 125.49999999999999, which would round to 125%, but 126% is expected. 0.7549 guards the
// other side: 75.49 is truly below the half and must stay 75%. 0.004 and 0.005 mark the step from
// 0% to 1%.
INSTANTIATE_TEST_SUITE_P(Values, SettingsPercentTest,
                         ::testing::Values(PercentCase{0.285, "29%"}, PercentCase{0.145, "15%"},
                                           PercentCase{0.565, "57%"}, PercentCase{0.38, "38%"},
                                           PercentCase{0.96, "96%"}, PercentCase{1.0, "100%"},
                                           PercentCase{0.0, "0%"}, PercentCase{0.004, "0%"},
                                           PercentCase{0.005, "1%"}, PercentCase{0.92, "92%"},
                                           PercentCase{1.255, "126%"}, PercentCase{0.7549, "75%"}));

TEST(SettingsRounding, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(settingsRoundHalfAwayFromZero(17.6), 18);
    EXPECT_EQ(settingsRoundHalfAwayFromZero(17.5), 18);
    EXPECT_EQ(settingsRoundHalfAwayFromZero(17.49), 17);
    // The negative half tells this rule from rounding up: away from zero gives -3, rounding up
    // would give -2.
    EXPECT_EQ(settingsRoundHalfAwayFromZero(-2.5), -3);
}

// Walks the sections in enum order, so reordering the enum changes the expected list. Sections of
// one group have to stay next to each other.
TEST(SettingsSections, CarryTheirGroupsInOrderAndHideTheDevelopersSection)
{
    QStringList groups;
    for (const SettingsSection section : enumValues<SettingsSection>())
        groups << QString::fromLatin1(settingsSectionInfo(section).groupCode);
    EXPECT_EQ(groups, (QStringList{"APPLICATION", "APPLICATION", "STREAM", "STREAM", "STREAM", "STREAM", "STREAM",
                                   "SYSTEM", "ACCOUNT"}));
    // With false, only the data diagnostics section is left out, which takes the nine sections
    // down to eight.
    EXPECT_FALSE(offeredSettingsSections(false).contains(SettingsSection::dataDiagnostics));
    EXPECT_EQ(offeredSettingsSections(false).size(), 8);
    EXPECT_EQ(offeredSettingsSections(true).size(), 9);
    EXPECT_EQ(QString::fromLatin1(settingsSectionInfo(SettingsSection::streamHistory).icon),
              QStringLiteral("assets/svg/history.svg"));
}

} // namespace
