// The kit's pressable and choice controls are pointer-driven: Tab passes them
// by, a click gives them no focus, and no key makes them act. Text inputs
// keep their focus behaviour.
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_radio.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "active_kit_test.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A built control and the number of times it acted (reported a wish or
// opened something).
struct BuiltControl {
    // Built without a parent; the test hands it to place() before using it.
    LumoraControl *control;
    // Returns the running total at the moment of the call, so the test can ask again after each
    // batch of input.
    std::function<int()> actions;
};

// The table stores builders, not widgets: it is initialised before main, when no QApplication
// exists, and a QWidget cannot be made without one.
struct PointerOnlyCase {
    const char *name;
    std::function<BuiltControl(LumoraThemeScope &)> build;
};

// Counts the emissions of any signal of a control.
template <typename Control, typename Signal>
BuiltControl counting(Control *control, Signal signal)
{
    // Shared by the connected lambda and the returned reader, so the count outlives this function
    // and both see the same number.
    auto count = std::make_shared<int>(0);
    // The lambda takes no arguments, which lets it connect to signals of differing signatures.
    // Passing the control as context ends the connection when the control is destroyed.
    QObject::connect(control, signal, control, [count] { ++*count; });
    return {control, [count] { return *count; }};
}

BuiltControl select(LumoraThemeScope &scope)
{
    auto *field = new LumoraSelect<int>(scope, [](int i) { return QString::number(i); });
    field->setItems({1, 2, 3});
    field->setValue(2);
    auto chosen = std::make_shared<int>(0);
    // Attached after setItems and setValue, so the set-up cannot count as an action.
    field->setOnChanged([chosen](int) { ++*chosen; });
    // An open list counts as one action beside the choices made. A click that only opens it gives
    // 0 + 1 = 1, the total the test expects of each control.
    return {field, [field, chosen] { return *chosen + (field->isOpen() ? 1 : 0); }};
}

const PointerOnlyCase cases[] = {
    {"button",
     [](LumoraThemeScope &s) {
         return counting(new LumoraButton(s, QStringLiteral("Save"), LumoraButtonVariant::primary),
                         &LumoraButton::clicked);
     }},
    {"iconButton",
     [](LumoraThemeScope &s) {
         return counting(new LumoraIconButton(s, QStringLiteral("assets/svg/settings.svg"), QStringLiteral("Settings"),
                                              LumoraButtonVariant::secondary),
                         &LumoraIconButton::clicked);
     }},
    {"switch", [](LumoraThemeScope &s) { return counting(new LumoraSwitch(s), &LumoraSwitch::changed); }},
    {"checkbox", [](LumoraThemeScope &s) { return counting(new LumoraCheckbox(s), &LumoraCheckbox::changed); }},
    {"radio", [](LumoraThemeScope &s) { return counting(new LumoraRadio(s), &LumoraRadio::selected); }},
    {"segmentedControl",
     [](LumoraThemeScope &s) {
         auto *segments = new LumoraSegmentedControl(s);
         segments->setLabels({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")});
         // Starts on the middle of three segments, so a step to either side would be a real
         // change, and the click near the right edge lands on a segment other than the current
         // one.
         segments->setValue(1);
         return counting(segments, &LumoraSegmentedControl::changed);
     }},
    {"slider",
     [](LumoraThemeScope &s) {
         auto *slider = new LumoraSlider(s);
         slider->setRange(0, 10);
         // Halfway through 0 to 10 leaves room to move both ways, so a key that did act could not
         // be hidden by a limit. Counting starts only after this call.
         slider->setValue(5);
         return counting(slider, &LumoraSlider::changed);
     }},
    {"workspaceIconButton",
     [](LumoraThemeScope &s) {
         return counting(new LumoraWorkspaceIconButton(s, QStringLiteral("assets/svg/pin.svg"), QStringLiteral("Pin")),
                         &LumoraWorkspaceIconButton::pressed);
     }},
    {"workspaceActionButton",
     [](LumoraThemeScope &s) {
         return counting(new LumoraWorkspaceActionButton(s, QStringLiteral("Summary"),
                                                         QStringLiteral("assets/svg/sparkle.svg")),
                         &LumoraWorkspaceActionButton::pressed);
     }},
    {"workspaceToggle",
     [](LumoraThemeScope &s) { return counting(new LumoraWorkspaceToggle(s), &LumoraWorkspaceToggle::changed); }},
    {"select", select},
};

class PointerOnlyControl : public ActiveKitTest, public ::testing::WithParamInterface<PointerOnlyCase> {};

TEST_P(PointerOnlyControl, TabPassesItByAndNoKeyMakesItAct)
{
    auto *input = place(new LumoraInput(scope));
    input->resize(200, 40);
    const BuiltControl built = GetParam().build(scope);
    LumoraControl *control = place(built.control, QPoint(10, 80));
    // Widens a narrow control to 200 px but never shrinks a wider one. The click further down aims
    // 4 px inside the right edge, so at 200 px it lands at x = 196.
    control->resize(std::max(control->width(), 200), control->height());
    EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);

    input->editor()->setFocus(Qt::OtherFocusReason);
    // Stops the test here if the editor has no focus, since the Tab checks below would then prove
    // nothing.
    ASSERT_TRUE(input->editor()->hasFocus());
    QTest::keyClick(input->editor(), Qt::Key_Tab);
    EXPECT_FALSE(control->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), input->editor()); // nothing else takes Tab focus
    QTest::keyClick(input->editor(), Qt::Key_Backtab);
    EXPECT_FALSE(control->hasFocus());

    // Keys delivered to the control itself (as if it had the focus) do nothing.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left,
                              Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown}) {
        QTest::keyClick(control, key);
    }
    // One total covers all the keys above. It has to be read before the click, because the count
    // is never reset.
    EXPECT_EQ(built.actions(), 0);
    EXPECT_FALSE(control->hasFocus());

    // The pointer still works, and clicking gives no focus either.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() - 4, control->height() / 2));
    // Exactly one: press and release together make a single action.
    EXPECT_EQ(built.actions(), 1);
    EXPECT_FALSE(control->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), input->editor());
}

// The row's name becomes part of the test's name, so it must be unique in the table and use only
// characters GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Kit, PointerOnlyControl, ::testing::ValuesIn(cases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
