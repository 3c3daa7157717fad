/*
 * Checks the setting controls of the widget editor: which value they report, when their parts are
 * enabled and how they lay themselves out. Each control is built directly with its range or
 * options and a callback that notes the reported value, then driven by a click or by the slider's
 * own signal. The layout tests give a control a fixed width, show it and let it settle, because
 * positions are valid only after that.
 */
#include "widget_studio_fixture.h"

#include "features/widgets/presentation/widgets/widget_editor_group.h"
#include "features/widgets/presentation/widgets/widget_segmented_setting.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "features/widgets/presentation/widgets/widget_slider_setting.h"
#include "features/widgets/presentation/widgets/widget_step_slider_setting.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// may hold only letters, digits and underscores.
struct StepCase {
    const char *name;
    int value, min, max, step;
    std::optional<double> dragTo; // none: a button
    int buttonDelta;              // -1 minus, +1 plus
    int reported;
};

class StepSliderTest : public WidgetStudioFixture, public testing::WithParamInterface<StepCase> {};

} // namespace

TEST_P(StepSliderTest, ReportsTheSnappedOrSteppedValue)
{
    const StepCase row = GetParam();
    // Empty until the callback runs, so a control that reports nothing is told apart from one that
    // reports 0.
    std::optional<int> reported;
    WidgetStepSliderSetting setting(theme, texts, QStringLiteral("Size"), QStringLiteral("x"), row.value, row.min,
                                    row.max, row.step, [&reported](int value) { reported = value; });
    setting.resize(400, setting.sizeHint().height());
    setting.show();
    settle();
    // Sends the raw position as a drag would; the rounding under test happens in the setting, not
    // in the slider.
    if (row.dragTo)
        Q_EMIT setting.slider()->changed(*row.dragTo);
    else
        QTest::mouseClick(row.buttonDelta < 0 ? setting.minusButton() : setting.plusButton(), Qt::LeftButton);
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(*reported, row.reported);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepSliderTest,
    testing::Values(StepCase{"drag7_4", 10, 1, 20, 5, 7.4, 0, 5}, StepCase{"drag7_5", 10, 1, 20, 5, 7.5, 0, 10},
                    StepCase{"dragBelowGridClampsToMin", 10, 1, 20, 5, 1.2, 0, 1},
                    StepCase{"plusFromMinMovesOneStep", 1, 1, 20, 5, std::nullopt, 1, 6},
                    StepCase{"plusClampsToMax", 18, 1, 20, 5, std::nullopt, 1, 20},
                    StepCase{"minusClampsToMin", 3, 1, 20, 5, std::nullopt, -1, 1},
                    StepCase{"unitStepHalfGoesUp", 2, 0, 10, 1, 2.5, 0, 3}),
    [](const testing::TestParamInfo<StepCase> &testCase) { return std::string(testCase.param.name); });

TEST_F(WidgetStudioFixture, StepButtonsStopAtTheEndsAndAnEmptyRangeIsInert)
{
    // The value and its range, then which of the two buttons and the slider are expected to work.
    struct Ends {
        int value, min, max;
        bool minus, plus, slider;
    };
    // At 1 of 1 to 20 only minus is off, at 20 only plus. A range from 5 to 5 leaves nothing to
    // choose, so the slider is off too.
    for (const Ends &row : {Ends{1, 1, 20, false, true, true}, Ends{20, 1, 20, true, false, true},
                            Ends{5, 5, 5, false, false, false}}) {
        WidgetStepSliderSetting setting(theme, texts, QStringLiteral("Gap"), QString(), row.value, row.min, row.max, 1,
                                        [](int) {});
        EXPECT_EQ(setting.minusButton()->isEnabled(), row.minus) << row.value;
        EXPECT_EQ(setting.plusButton()->isEnabled(), row.plus) << row.value;
        EXPECT_EQ(setting.slider()->isInteractive(), row.slider) << row.value;
        EXPECT_EQ(setting.minusButton()->tooltip(), QStringLiteral("Decrease Gap"));
    }
}

TEST_F(WidgetStudioFixture, SettingRowsStackBelow520Pixels)
{
    // 520 is the first width with the control beside the texts, 519 the last with it below.
    for (const auto &[width, stacked] : {std::pair{519, true}, std::pair{520, false}}) {
        auto *toggle = new LumoraSwitch(theme);
        WidgetSettingRow row(theme, QStringLiteral("Show avatars"), QStringLiteral("Pictures next to names"), toggle,
                             false);
        // A row that gives no height for its width falls back to 120.
        row.resize(width, row.heightForWidth(width) > 0 ? row.heightForWidth(width) : 120);
        row.show();
        settle();
        EXPECT_EQ(row.isStacked(), stacked) << width;
        if (stacked) {
            EXPECT_GT(toggle->y(), 20) << "under the texts";
            // QRect::right() is the last pixel inside, so a control that touches the right edge of
            // 519 pixels ends at 518.
            EXPECT_EQ(toggle->geometry().right(), width - 1) << "right-aligned";
        } else {
            EXPECT_GT(toggle->x(), width / 2);
        }
        // The row is built with false as its last argument and is drawn faded, in both layouts.
        EXPECT_NEAR(row.drawnOpacity(), 0.56, 0.001);

        WidgetSegmentedSetting segmented(theme, QStringLiteral("Layout"),
                                         {{QStringLiteral("Inline"), 0}, {QStringLiteral("Stacked"), 1}}, 1,
                                         [](const QVariant &) {});
        segmented.resize(width, 80);
        segmented.show();
        settle();
        EXPECT_EQ(segmented.isStacked(), stacked) << width;
        // Stacked, the segments take the full width; beside the label they keep a fixed 280
        // pixels.
        EXPECT_EQ(segmented.control()->width(), stacked ? width : 280) << width;
    }
}

TEST_F(WidgetStudioFixture, SliderSettingsReportRawPositionsAndSegmentsWithoutActionAreDisabled)
{
    std::optional<double> reported;
    WidgetSliderSetting slider(theme, QStringLiteral("Volume"), QStringLiteral("85%"), 0.85, 0, 1,
                               [&reported](double value) { reported = value; });
    Q_EMIT slider.slider()->changed(0.4321);
    // The position arrives as it was sent, not rounded to whole percents like the "85%" shown.
    EXPECT_EQ(reported, 0.4321);
    EXPECT_EQ(slider.slider()->accessibleName(), QStringLiteral("Volume"));

    // The last argument, the action, is empty, which is what disables the control. The widget has
    // no parent, so the test deletes it itself.
    auto *segmented = WidgetSegmentedSetting::make<int>(
        theme, QStringLiteral("Layout"), {1, 2}, 2, [](const int &option) { return QString::number(option); }, {});
    EXPECT_FALSE(segmented->control()->isEnabled());
    delete segmented;
}

TEST_F(WidgetStudioFixture, EditorGroupsSpaceTheirSectionsTwelvePixelsApart)
{
    WidgetEditorGroup empty({});
    // A group without sections takes no room at all.
    EXPECT_EQ(empty.maximumSize(), QSize(0, 0));
    auto *first = new QWidget;
    first->setFixedHeight(30);
    auto *second = new QWidget;
    second->setFixedHeight(30);
    WidgetEditorGroup group({first, second});
    group.resize(200, group.sizeHint().height());
    group.show();
    settle();
    EXPECT_EQ(first->y(), 0);
    // The first section's 30 pixels plus the gap of 12; with the second section's 30 the group is
    // 72 high, so there is no gap after the last one.
    EXPECT_EQ(second->y(), 42);
    EXPECT_EQ(group.height(), 72);
}
