/*
 * Covers the basic controls of the kit: buttons, switches, choices, slider, chips, cards, icons,
 * drag grip, spinner and fonts. Input arrives as simulated events, signals are collected by spies,
 * and looks are read from getters or from pictures painted into transparent or filled images.
 * Value controls report what the user asked for and keep their own value until setValue is called.
 * Tests that leave animations alone expect end values at once; those that enable them check that
 * the change takes time. The picture helpers in the later half are shared by the icon, font and
 * grip tests.
 */
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_button_look.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_drag_grip.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_progress_bar.h"
#include "ui/design_system/controls/lumora_radio.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_status_dot.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_block.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "kit_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QPixmap>

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// ---- Buttons ---------------------------------------------------------------

using ButtonTest = KitTest;

TEST_F(ButtonTest, LeftClickActivatesOnlyWhileEnabled)
{
    auto *button = place(new LumoraButton(scope, QStringLiteral("Save"), LumoraButtonVariant::primary));
    // The spy adds up over the whole test, so an unchanged count after the right click and after
    // the disabled click means that neither was reported.
    QSignalSpy clicked(button, &LumoraButton::clicked);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(button, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);

    button->setEnabled(false);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ButtonTest, ReleaseOutsideOrAfterLeavingCancelsTheTap)
{
    auto *button = place(new LumoraButton(scope, QStringLiteral("Go"), LumoraButtonVariant::secondary));
    QSignalSpy clicked(button, &LumoraButton::clicked);
    mouse(button, QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_TRUE(button->isPressed());
    // Leaving the button ends the press for good. The release comes back inside at (5, 5), and it
    // still must not count as a click.
    mouse(button, QEvent::MouseMove, QPointF(-20, 5));
    EXPECT_FALSE(button->isPressed());
    // The last argument names the buttons still held, which is none once the left one is released.
    mouse(button, QEvent::MouseButtonRelease, QPointF(5, 5), Qt::NoButton);
    EXPECT_EQ(clicked.count(), 0);

    mouse(button, QEvent::MouseButtonPress, QPointF(5, 5));
    // The second way to cancel: the pointer leaves without any move event outside the button.
    hover(button, false);
    EXPECT_FALSE(button->isPressed());
    mouse(button, QEvent::MouseButtonRelease, QPointF(5, 5), Qt::NoButton);
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(ButtonTest, PressScaleAndTheDisabledLookWins)
{
    auto *button = place(new LumoraButton(scope, QStringLiteral("Go"), LumoraButtonVariant::primary));
    mouse(button, QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_DOUBLE_EQ(button->drawnScale(), 0.96);
    // Disabled in the middle of a press: the scale returns to 1 and the press is forgotten, so no
    // button is stuck in its pressed look.
    button->setEnabled(false);
    EXPECT_DOUBLE_EQ(button->drawnScale(), 1.0);
    EXPECT_FALSE(button->isPressed());
    // Hover still tracks while disabled, but the look ignores it.
    hover(button);
    EXPECT_TRUE(button->isHovered());
    // The two numbers are the hover amount and the enabled amount. (1, 0) is therefore hovered but
    // disabled, and (0, 0) is disabled at rest.
    const auto hovered = LumoraButtonLook::textButton(scope.theme(), LumoraButtonVariant::primary, 1, 0);
    const auto resting = LumoraButtonLook::textButton(scope.theme(), LumoraButtonVariant::primary, 0, 0);
    EXPECT_EQ(hovered.fillStart, resting.fillStart);
    EXPECT_EQ(hovered.fillStart, hovered.fillEnd); // no gradient
    EXPECT_EQ(hovered.border.alpha(), 0);          // no border
    EXPECT_EQ(hovered.fillStart, withAlpha(scope.palette().surfaceHover, 0.4));
    EXPECT_EQ(hovered.foreground, withAlpha(scope.palette().textMuted, 0.4));
}

TEST_F(ButtonTest, PressAnimatesOver120Milliseconds)
{
    scope.setAnimationsEnabled(true);
    auto *button = place(new LumoraButton(scope, QStringLiteral("Go"), LumoraButtonVariant::ghost));
    mouse(button, QEvent::MouseButtonPress, QPointF(5, 5));
    // With animations on, the press has been taken but the scale has not moved yet.
    EXPECT_DOUBLE_EQ(button->drawnScale(), 1.0);
    // Runs the event loop until the scale lands exactly on 0.96. The 2000 ms are an upper limit
    // that leaves slow machines room, so the test does not measure the 120 ms themselves.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->drawnScale() == 0.96; }, 2000));
}

TEST_F(ButtonTest, IconGapsOnlyWithALabel)
{
    auto *iconOnly = place(new LumoraButton(scope, QString(), LumoraButtonVariant::ghost, LumoraButtonSize::small));
    iconOnly->setLeadingIcon(lumoraIconAsset(QStringLiteral("add")));
    // A 16 px icon between two paddings of 8 gives 32. A gap for the missing label would make it
    // wider.
    EXPECT_EQ(iconOnly->sizeHint(), QSize(8 + 16 + 8, 32));

    auto *labelled = place(new LumoraButton(scope, QStringLiteral("Add"), LumoraButtonVariant::ghost));
    const int withoutIcon = labelled->sizeHint().width();
    labelled->setLeadingIcon(lumoraIconAsset(QStringLiteral("add")));
    // At the default size the icon takes 20 px and the gap to the label 8, so the button grows by
    // 28.
    EXPECT_EQ(labelled->sizeHint().width(), withoutIcon + 20 + 8);
    EXPECT_EQ(labelled->sizeHint().height(), 40);
    labelled->setExpand(true);
    EXPECT_EQ(labelled->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(LumoraPrimaryGradientTest, EndTurnsHueAddsSaturationAndDarkens)
{
    // Hue 0.7, saturation 0.5 and lightness 0.9 leave room to see each change. The expected end
    // has lightness 0.684, which is 0.76 of 0.9, and saturation 0.6.
    const QColor light = QColor::fromHslF(0.7f, 0.5f, 0.9f);
    const auto rest = lumoraPrimaryGradient(light, false);
    EXPECT_EQ(rest.start, light.toRgb());
    EXPECT_NEAR(rest.end.toHsl().lightnessF(), 0.684, 0.004);
    EXPECT_NEAR(rest.end.toHsl().hslSaturationF(), 0.6, 0.01);
    // Hovering brightens both ends: the start goes from 0.9 to 0.925 and the end from 0.684 to
    // 0.756. The tolerances absorb the rounding of conversions between colour models.
    const auto hovered = lumoraPrimaryGradient(light, true);
    EXPECT_NEAR(hovered.start.toHsl().lightnessF(), 0.925, 0.004);
    EXPECT_NEAR(hovered.end.toHsl().lightnessF(), 0.756, 0.004);

    const auto wrapped = lumoraPrimaryGradient(QColor::fromHslF(350.0f / 360, 0.6f, 0.5f), false);
    // The end's hue is 14 degrees further on: 350 + 14 = 364, which must wrap round to 4.
    EXPECT_NEAR(wrapped.end.toHsl().hslHueF() * 360, 4, 0.6);
}

TEST_F(ButtonTest, IconButtonLooksAndThemedTooltip)
{
    auto *button = place(new LumoraIconButton(scope, lumoraIconAsset(QStringLiteral("close")), QStringLiteral("Close"),
                                              LumoraButtonVariant::secondary, LumoraButtonSize::small));
    EXPECT_EQ(button->sizeHint(), QSize(32, 32));
    // A button that shows just an icon has no text to read out, so its label has to reach
    // assistive tools as the accessible name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Close"));
    QSignalSpy clicked(button, &LumoraIconButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    hover(button);
    // The tooltip is due at 420 ms of the fixture's clock. Stopping at 419 and adding 1 pins the
    // delay from both sides without real waiting.
    clock.advance(419ms);
    EXPECT_FALSE(button->isToolTipShown());
    clock.advance(1ms);
    EXPECT_TRUE(button->isToolTipShown());
    hover(button, false);
    EXPECT_FALSE(button->isToolTipShown());

    // Disabled secondary: the border keeps its rule, full alpha while hovered.
    const auto &p = scope.palette();
    // As above, the numbers are hover and enabled. The disabled border is at full strength when
    // hovered and at 0.24 at rest.
    EXPECT_EQ(LumoraButtonLook::iconButton(scope.theme(), LumoraButtonVariant::secondary, 1, 0).border, p.border);
    EXPECT_EQ(LumoraButtonLook::iconButton(scope.theme(), LumoraButtonVariant::secondary, 0, 0).border,
              withAlpha(p.border, 0.24));
    EXPECT_EQ(LumoraButtonLook::iconButton(scope.theme(), LumoraButtonVariant::primary, 1, 1).foreground,
              scope.theme().colorScheme().onPrimary);
    EXPECT_EQ(LumoraButtonLook::textButton(scope.theme(), LumoraButtonVariant::secondary, 1, 1).border, p.borderStrong);
    // Enabled and at rest, the danger variant is a faint wash of its colour, not a solid fill.
    EXPECT_EQ(LumoraButtonLook::textButton(scope.theme(), LumoraButtonVariant::danger, 0, 1).fillStart,
              withAlpha(p.danger, 0.08));
}

// ---- Toggles ---------------------------------------------------------------

using ToggleTest = KitTest;

TEST_F(ToggleTest, SwitchAndCheckboxAskForTheNegationAndKeepTheirValue)
{
    auto *toggle = place(new LumoraSwitch(scope));
    auto *box = place(new LumoraCheckbox(scope), QPoint(100, 10));
    QSignalSpy switchChanged(toggle, &LumoraSwitch::changed);
    QSignalSpy boxChanged(box, &LumoraCheckbox::changed);
    EXPECT_EQ(toggle->sizeHint(), QSize(40, 24));
    EXPECT_EQ(box->sizeHint(), QSize(20, 20));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    // Both controls start at false, so the first click asks for true.
    ASSERT_EQ(switchChanged.count(), 1);
    EXPECT_TRUE(switchChanged.last().at(0).toBool());
    ASSERT_EQ(boxChanged.count(), 1);
    EXPECT_TRUE(boxChanged.last().at(0).toBool());
    // The owner decides.
    EXPECT_FALSE(toggle->value());
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 0);

    // Now the test plays the owner and applies the value. Knob and check mark reach their end
    // positions at once.
    toggle->setValue(true);
    box->setValue(true);
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 1);
    EXPECT_DOUBLE_EQ(box->checkOpacity(), 1);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    // Starting from true, the same click asks for false, so the signal carries the negation of the
    // current value and not a fixed one.
    EXPECT_FALSE(switchChanged.last().at(0).toBool());
    EXPECT_FALSE(boxChanged.last().at(0).toBool());

    toggle->setEnabled(false);
    box->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    // Still the two signals from before: clicks on the disabled controls added none.
    EXPECT_EQ(switchChanged.count(), 2);
    EXPECT_EQ(boxChanged.count(), 2);
    EXPECT_EQ(toggle->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ToggleTest, SwitchKnobsAreDrawnWhiteOnBothThemes)
{
    auto *kitSwitch = place(new LumoraSwitch(scope));
    auto *headerToggle = place(new LumoraWorkspaceToggle(scope), QPoint(100, 10));
    // The sampled points below assume each control at its preferred size, so both are resized to
    // it first.
    kitSwitch->resize(kitSwitch->sizeHint());
    headerToggle->resize(headerToggle->sizeHint());
    kitSwitch->setValue(true);
    headerToggle->setValue(true);
    // Draws the widget into a transparent image and reads one pixel. DrawChildren alone leaves out
    // the window background, so the pixel comes from the control's own painting.
    const auto knobCentre = [](QWidget *widget, QPoint centre) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(centre);
    };
    const QColor accent(0xA7, 0x8B, 0xFA);
    for (const LumoraTheme &theme : {LumoraTheme::light(accent), LumoraTheme::dark(accent)}) {
        scope.setTheme(theme);
        const char *name = theme.isDark() ? "dark" : "light";
        // On: the knob rests at the right end of each track.
        EXPECT_GE(knobCentre(kitSwitch, QPoint(28, 12)).lightness(), 245) << name;
        EXPECT_GE(knobCentre(headerToggle, QPoint(22, 10)).lightness(), 245) << name;
    }
}

TEST_F(ToggleTest, SwitchKnobIsWhiteOnBothThemesAndDimmedWhenDisabled)
{
    auto *toggle = place(new LumoraSwitch(scope));
    toggle->setValue(true);
    const QColor accent(0xA7, 0x8B, 0xFA);
    for (const LumoraTheme &theme : {LumoraTheme::light(accent), LumoraTheme::dark(accent)}) {
        scope.setTheme(theme);
        EXPECT_EQ(toggle->knobColor(), QColor(Qt::white)) << (theme.isDark() ? "dark" : "light");
    }
    toggle->setEnabled(false);
    // Lets anything still queued by the change to disabled take effect before the colour is read.
    QCoreApplication::processEvents();
    EXPECT_NE(toggle->knobColor(), QColor(Qt::white));
    EXPECT_LT(toggle->knobColor().alphaF(), 1.0f);
}

// An off switch on a card: its track's edge and its knob stand out from the
// card at 3:1 at least (the contrast asked of a control's boundary).
TEST_F(ToggleTest, AnOffSwitchIsPlainlyVisibleOnItsCardInBothThemes)
{
    auto *toggle = place(new LumoraSwitch(scope));
    toggle->resize(toggle->sizeHint());
    // The contrast ratio used for accessibility: the lighter luminance over the darker, each
    // raised by 0.05. Equal colours give 1 and black on white gives 1.05 / 0.05 = 21; the order of
    // the arguments does not matter.
    const auto contrast = [](const QColor &a, const QColor &b) {
        const qreal la = relativeLuminance(a), lb = relativeLuminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QColor accent(0xA7, 0x8B, 0xFA);
    for (const LumoraTheme &theme : {LumoraTheme::light(accent), LumoraTheme::dark(accent)}) {
        scope.setTheme(theme);
        const QColor card = theme.palette().surface;
        // At twice the size the 40 by 24 switch covers 80 by 48 pixels, so row 24 is its middle
        // line and pixel x is twice the logical x.
        QImage image(toggle->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // Filled with the card's colour first, so that see-through parts of the switch blend with
        // what would really lie behind them.
        image.fill(card);
        toggle->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The strongest edge pixel on the track's middle line, at either end.
        qreal edge = 1;
        // These columns are the outermost two logical pixels at each end. Smoothing may spread the
        // edge over several of them, so the strongest one counts.
        for (int x : {0, 1, 2, 3, 76, 77, 78, 79})
            edge = std::max(edge, contrast(image.pixelColor(x, 24), card));
        const char *name = theme.isDark() ? "dark" : "light";
        EXPECT_GE(edge, 3.0) << name;
        // Off, the knob rests at the left end.
        EXPECT_GE(contrast(image.pixelColor(24, 24), card), 3.0) << name;
        // Pixel 24 is logical x 12, the knob at the left end. Pixel 56 is logical x 28, where the
        // knob sits when on, so here it shows bare track.
        EXPECT_GE(contrast(image.pixelColor(24, 24), image.pixelColor(56, 24)), 3.0) << name << ": knob on its track";
    }
}

TEST_F(ToggleTest, SwitchKnobGlidesOver180Milliseconds)
{
    scope.setAnimationsEnabled(true);
    auto *toggle = place(new LumoraSwitch(scope));
    toggle->setValue(true);
    // Read right after setValue: the value has changed, but the knob is still on its way.
    EXPECT_LT(toggle->knobPosition(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle->knobPosition() == 1.0; }, 2000));
}

TEST_F(ToggleTest, RadioReportsEveryTapAndAlwaysShowsTheClickCursor)
{
    auto *radio = place(new LumoraRadio(scope));
    QSignalSpy selected(radio, &LumoraRadio::selected);
    radio->setSelected(true);
    EXPECT_DOUBLE_EQ(radio->dotDiameter(), 8);
    QTest::mouseClick(radio, Qt::LeftButton);
    QTest::mouseClick(radio, Qt::LeftButton);
    // Two taps on a radio that is already selected give two signals. It reports taps, not changes,
    // so the receiver must cope with repeats.
    EXPECT_EQ(selected.count(), 2);
    radio->setSelected(false);
    EXPECT_DOUBLE_EQ(radio->dotDiameter(), 0);
    EXPECT_EQ(radio->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ToggleTest, SegmentedControlReportsTheTappedSegment)
{
    auto *segments = place(new LumoraSegmentedControl(scope));
    // Each segment is a label and the value it stands for. The signal carries the value, as the
    // lowercase strings checked below show.
    segments->setSegments({{QStringLiteral("Light"), QStringLiteral("light")},
                           {QStringLiteral("Dark"), QStringLiteral("dark")},
                           {QStringLiteral("System"), QStringLiteral("system")}});
    // The rectangles used for clicking are derived from the width, so the size has to be set
    // before segmentRect is called.
    segments->resize(300, segments->sizeHint().height());
    QSignalSpy changed(segments, &LumoraSegmentedControl::changed);

    // A value that no segment has leaves nothing marked; the control does not fall back to the
    // first one.
    segments->setValue(QStringLiteral("teal"));
    EXPECT_EQ(segments->selectedIndex(), -1);
    segments->setValue(QStringLiteral("dark"));
    EXPECT_EQ(segments->selectedIndex(), 1);

    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(2).center().toPoint());
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(1).center().toPoint());
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("system"));
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("dark")); // the marked one too

    // Segments share the width equally.
    EXPECT_NEAR(segments->segmentRect(0).width(), segments->segmentRect(2).width(), 0.01);
    segments->setEnabled(false);
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(0).center().toPoint());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(segments->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ToggleTest, DisabledSegmentedControlIsDimmed)
{
    auto *segments = place(new LumoraSegmentedControl(scope));
    // Segments made from labels alone are chosen by their index, so 1 marks "Dark".
    segments->setLabels({QStringLiteral("Light"), QStringLiteral("Dark")});
    segments->setValue(1);
    const LumoraPalette &p = scope.palette();
    const qreal dimmed = scope.components().disabledOpacity;
    // The marked fill is the accent at 12 percent blended into the pressed surface. When disabled,
    // this finished colour is dimmed as a whole.
    const QColor marked = alphaBlend(withAlpha(scope.accent(), 0.12), p.surfacePressed);
    EXPECT_EQ(segments->frameFill(), p.surfaceHover);
    EXPECT_EQ(segments->segmentFill(1), marked);
    EXPECT_EQ(segments->labelColor(0), p.textMuted);
    EXPECT_EQ(segments->labelColor(1), p.textPrimary);

    segments->setEnabled(false);
    EXPECT_EQ(segments->frameFill(), withAlpha(p.surfaceHover, dimmed));
    EXPECT_EQ(segments->segmentFill(1), withAlpha(marked, dimmed));
    // An unmarked segment has no fill of its own, disabled or not; the frame shows through.
    EXPECT_EQ(segments->segmentFill(0).alpha(), 0);
    EXPECT_EQ(segments->labelColor(0), withAlpha(p.textMuted, dimmed));
    // Disabling takes away the marked label's primary colour as well as its strength: both labels
    // end up in the same dimmed muted colour.
    EXPECT_EQ(segments->labelColor(1), withAlpha(p.textMuted, dimmed));
}

TEST_F(ToggleTest, SliderReportsPointerPositionsOverTheWidth)
{
    auto *slider = place(new LumoraSlider(scope));
    slider->setRange(0, 10);
    slider->resize(200, 24);
    QSignalSpy changed(slider, &LumoraSlider::changed);

    mouse(slider, QEvent::MouseButtonPress, QPointF(50, 12));
    EXPECT_TRUE(slider->isDragging());
    mouse(slider, QEvent::MouseMove, QPointF(-10, 12));
    mouse(slider, QEvent::MouseMove, QPointF(250, 12));
    mouse(slider, QEvent::MouseButtonRelease, QPointF(250, 12), Qt::NoButton);
    EXPECT_FALSE(slider->isDragging());
    // One signal for the press and one for each of the two moves. The release at the last position
    // adds none.
    ASSERT_EQ(changed.count(), 3);
    // A press at x = 50 of 200 is a quarter of the width, and a quarter of 0 to 10 is 2.5. The
    // positions -10 and 250 lie outside and are held to 0 and 10.
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(changed.at(1).at(0).toDouble(), 0);
    EXPECT_DOUBLE_EQ(changed.at(2).at(0).toDouble(), 10);

    // Values beyond the range are accepted, but the drawn fraction is held between 0 and 1.
    slider->setValue(14);
    EXPECT_DOUBLE_EQ(slider->fraction(), 1);
    slider->setValue(-3);
    EXPECT_DOUBLE_EQ(slider->fraction(), 0);
}

TEST_F(ToggleTest, SliderWithAnEmptyRangeIsInert)
{
    auto *slider = place(new LumoraSlider(scope));
    // With equal ends the range has length 0, so working out the fraction the usual way would
    // divide by zero. The slider has to answer 0 and refuse input instead.
    slider->setRange(5, 5);
    slider->setValue(5);
    slider->resize(200, 24);
    QSignalSpy changed(slider, &LumoraSlider::changed);
    mouse(slider, QEvent::MouseButtonPress, QPointF(50, 12));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(slider->isInteractive());
    EXPECT_DOUBLE_EQ(slider->fraction(), 0);
    EXPECT_EQ(slider->cursor().shape(), Qt::ArrowCursor);
    hover(slider);
    // Hover still enlarges the thumb from 0.84 to 1 although nothing can be dragged.
    EXPECT_DOUBLE_EQ(slider->thumbScale(), 1);
    hover(slider, false);
    EXPECT_DOUBLE_EQ(slider->thumbScale(), 0.84);
}

// ---- Display pieces --------------------------------------------------------

using DisplayTest = KitTest;

TEST_F(DisplayTest, ChipTonesAndLeadingElement)
{
    EXPECT_EQ(toString(LumoraChipTone::neutral), QStringLiteral("LumoraChipTone.neutral"));
    EXPECT_EQ(toString(LumoraChipTone::info), QStringLiteral("LumoraChipTone.info"));
    auto *neutral = place(new LumoraChip(scope, QStringLiteral("Idle")));
    EXPECT_EQ(neutral->toneColor(), scope.palette().textMuted);
    // The neutral tone fills at 0.04, half the 0.08 of the danger tone.
    EXPECT_EQ(neutral->fillColor(), withAlpha(scope.palette().textMuted, 0.04));
    auto *danger = place(new LumoraChip(scope, QStringLiteral("Error"), LumoraChipTone::danger));
    EXPECT_EQ(danger->fillColor(), withAlpha(scope.palette().danger, 0.08));
    auto *accent = place(new LumoraChip(scope, QStringLiteral("Live"), LumoraChipTone::accent));
    EXPECT_EQ(accent->toneColor(), scope.accent());

    auto *chip = place(new LumoraChip(scope, QStringLiteral("Live"), LumoraChipTone::success));
    const int bare = chip->sizeHint().width();
    chip->setIcon(lumoraIconAsset(QStringLiteral("check")));
    // An icon adds its 16 px and a gap of 4.
    EXPECT_EQ(chip->sizeHint().width(), bare + 16 + 4);
    chip->setLeading(new LumoraStatusDot(scope.palette().success));
    // The dot takes the icon's place instead of joining it: the width is the bare one plus 6 and
    // 4, not plus another 20.
    EXPECT_EQ(chip->sizeHint().width(), bare + 6 + 4);
    // The leading widget gets its place when the chip has a size. Its left edge at 8 is the chip's
    // padding.
    chip->resize(chip->sizeHint());
    EXPECT_EQ(chip->leading()->geometry().left(), 8);
}

TEST_F(DisplayTest, ProgressBarClampsItsFill)
{
    auto *bar = place(new LumoraProgressBar(scope, 6));
    // Values outside 0 to 1 are accepted but drawn as full or empty, so callers need not clamp
    // rounding errors themselves.
    bar->setValue(1.4);
    EXPECT_DOUBLE_EQ(bar->drawnFraction(), 1);
    bar->setValue(-0.2);
    EXPECT_DOUBLE_EQ(bar->drawnFraction(), 0);
    EXPECT_EQ(bar->sizeHint().height(), 6);
}

TEST_F(DisplayTest, CardPaddingFallsBackAndStripeKeepsItsInset)
{
    auto *card = place(new LumoraCard(scope));
    card->setContent(new QLabel(QStringLiteral("Body")));
    // No padding was set, so the card takes the theme's 24. The layout's margins must agree, since
    // they are what actually moves the content.
    EXPECT_EQ(card->padding(), QMarginsF(24, 24, 24, 24));
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(24, 24, 24, 24));
    card->setAccentStripe(true);
    card->resize(200, 100);
    // The stripe is 2 px wide and stops 12 px short of both ends: 100 - 2 * 12 = 76.
    EXPECT_EQ(card->accentStripeRect(), QRectF(0, 12, 2, 76));
    card->setPadding(QMarginsF(4, 4, 4, 4));
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(4, 4, 4, 4));
    // Clearing the card's own padding makes it follow the theme again, which the theme change
    // below relies on.
    card->setPadding(std::nullopt);

    scope.setTheme(scope.theme().withoutMetricSets());
    EXPECT_EQ(card->padding(), QMarginsF(16, 16, 16, 16));
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    // The flat theme falls back to an inset of 8, so the stripe is 100 - 2 * 8 = 84 high. The card
    // picked up the new theme without being rebuilt.
    EXPECT_EQ(card->accentStripeRect(), QRectF(0, 8, 2, 84));
    EXPECT_EQ(card->fillColor(), scope.palette().surface);
}

TEST_F(DisplayTest, IconTileUsesTheAccentUnlessGivenAColour)
{
    auto *tile = place(new LumoraIconTile(scope, lumoraIconAsset(QStringLiteral("gift")), 48, 24));
    EXPECT_EQ(tile->sizeHint(), QSize(48, 48));
    EXPECT_EQ(tile->tileColor(), scope.accent());
    // A colour of its own replaces the accent; until then the tile follows the scope.
    tile->setColor(scope.palette().success);
    EXPECT_EQ(tile->tileColor(), scope.palette().success);
}

// ---- Icons and spinner -----------------------------------------------------

QImage render(const QString &asset, int size, std::optional<QColor> color, qreal rotation = 0)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // On a transparent ground, any pixel with some alpha was painted by the icon, which is what
    // paintedPixels counts.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintLumoraIcon(painter, QRectF(0, 0, size, size), asset, color, rotation);
    return image;
}

// The widget's own painting, without the background of its parents.
QImage renderWidget(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty flags leave out the child widgets as well as the window background.
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Counts every pixel that is not fully transparent, so faint edge pixels weigh as much as solid
// ones. The tests use it to make sure that a picture is not blank.
int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

TEST(LumoraIconTest, EveryIconOfTheSetIsABundledSvg)
{
    // The bundled files must be registered before their resource paths can be opened. This is a
    // plain TEST, with no fixture to do it beforehand.
    initLumoraDesignSystemResources();
    // Adding or removing an icon means changing this number too.
    EXPECT_EQ(lumoraIconNames().size(), 86);
    for (const QString &name : lumoraIconNames()) {
        QSvgRenderer renderer(lumoraAssetResource(lumoraIconAsset(name)));
        EXPECT_TRUE(renderer.isValid()) << name.toStdString();
        // A file can be valid SVG and still draw nothing, so each icon is also painted and must
        // cover more than 20 of its 576 pixels.
        EXPECT_GT(paintedPixels(render(lumoraIconAsset(name), 24, Qt::white)), 20) << name.toStdString();
    }
}

TEST(LumoraIconTest, TintKeepsCoverageInOneColour)
{
    const QImage tinted = render(lumoraIconAsset(QStringLiteral("twitch")), 24, QColor(255, 0, 0))
                              .convertToFormat(QImage::Format_ARGB32);
    ASSERT_GT(paintedPixels(tinted), 0);
    int opaque = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QColor c = QColor::fromRgba(tinted.pixel(x, y));
            // Premultiplied storage keeps few colour steps at low alpha, so the colours of very
            // faint pixels are unreliable and are left out.
            if (c.alpha() > 32) {
                EXPECT_GE(c.red(), 248);
                EXPECT_LE(c.green(), 6);
                EXPECT_LE(c.blue(), 6);
            }
            opaque += c.alpha() == 255 ? 1 : 0;
        }
    }
    EXPECT_GT(opaque, 50); // the file's own coverage, not a faint wash
}

TEST(LumoraIconTest, RotationTurnsClockwiseAboutTheCentre)
{
    const QString chevron = lumoraIconAsset(QStringLiteral("chevron"));
    const QImage upright = render(chevron, 32, Qt::black);
    const QImage turned = render(chevron, 32, Qt::black, -90);
    // -90 degrees is a quarter turn counter-clockwise.
    const QImage expected = upright.transformed(QTransform().rotate(-90));
    // The painted turn and the turned picture smooth their edges differently. Up to 7 pixels may
    // therefore be off by more than 64 in alpha.
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += std::abs(qAlpha(turned.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 64 ? 1 : 0;
    EXPECT_LT(differing, 8);
    // Keeps the comparison from passing on two blank pictures.
    EXPECT_GT(paintedPixels(turned), 20);
    // The chevron points down upright, so its lowest painted row moves.
    EXPECT_NE(upright, turned);
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    // Both sides are brought to one format without premultiplied colours, so that the channels
    // compare directly whatever the sources used.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

TEST_F(DisplayTest, AnIconRenderedIntoA2xImageMatchesOnePaintedAt2xNatively)
{
    // The window's screen is 1x; the image is 2x, as a kit sheet or a drag
    // pixmap of a high-density display would be.
    auto *icon = place(new LumoraSvgIcon(lumoraIconAsset(QStringLiteral("settings")), 20, scope.palette().textPrimary));
    icon->resize(20, 20);
    // 40 pixels at ratio 2 stand for 20 logical ones, the size of the icon. The icon must take the
    // density from this target and not from the screen.
    QImage rendered(40, 40, QImage::Format_ARGB32_Premultiplied);
    rendered.setDevicePixelRatio(2);
    rendered.fill(Qt::transparent);
    icon->render(&rendered, QPoint(), QRegion(), QWidget::DrawChildren);

    QImage native(40, 40, QImage::Format_ARGB32_Premultiplied);
    native.setDevicePixelRatio(2);
    native.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&native);
        paintLumoraIcon(painter, QRectF(0, 0, 20, 20), icon->asset(), scope.palette().textPrimary);
    }
    ASSERT_GT(paintedPixels(native), 40);
    // An icon drawn at 1x and enlarged would have soft edges and differ by far more than 8.
    EXPECT_LE(largestDifference(rendered, native), 8);

    // A pixmap as drags use it, at 2x.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    icon->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_LE(largestDifference(pixmap.toImage(), native), 8);
}

TEST_F(DisplayTest, ACardsTextIsInMontserrat)
{
    // As a program that has not installed the kit's fonts would draw it. The
    // widgets here are windows of their own, so they resolve their fonts from
    // the application font alone.
    QFont system;
    system.setFamilies({QStringLiteral("DejaVu Sans")});
    system.setPointSize(10);
    QApplication::setFont(system);
    const auto before = std::make_unique<QLabel>(QStringLiteral("Chat behaviour"));
    // fontInfo names the face actually found, not the one asked for, so this line also needs
    // DejaVu Sans to be installed where the test runs.
    EXPECT_EQ(before->fontInfo().family(), QStringLiteral("DejaVu Sans"));

    const QFont installed = installLumoraFonts();
    EXPECT_EQ(installed.families().value(0), QStringLiteral("Montserrat"));
    const auto card = std::make_unique<LumoraCard>(scope);
    auto *label = new QLabel(QStringLiteral("Chat behaviour"));
    card->setContent(label);
    // Showing the card settles the fonts of the widgets inside it, so the label is asked after
    // this and not before.
    card->show();
    EXPECT_EQ(label->fontInfo().family(), QStringLiteral("Montserrat"));
    EXPECT_EQ(label->fontInfo().pixelSize(), scope.textTheme().bodyMedium.fontSize);
    EXPECT_EQ(label->fontInfo().weight(), scope.textTheme().bodyMedium.weight);

    // Drawn with the same glyphs as the theme's body text.
    QImage drawn(label->sizeHint(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    label->resize(label->sizeHint());
    label->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        // The reference uses the theme's body font directly and borrows just the text and its
        // colour from the label, so a difference points to the label's font or its placement.
        painter.setFont(scope.font(scope.textTheme().bodyMedium));
        painter.setPen(label->palette().color(QPalette::WindowText));
        painter.drawText(QRect(QPoint(), drawn.size()), Qt::AlignLeft | Qt::AlignVCenter, label->text());
    }
    EXPECT_LE(largestDifference(drawn, expected), 32); // another face differs by far more
}

// A grip is read as one, named by its tooltip, and keeps the open hand
// through a tap; it draws the muted drag icon in the centred square of the
// size it was given.
TEST_F(DisplayTest, DragGripReadsAsAGripAndDrawsItsIconCentred)
{
    // An odd and an even side in a grip of 22 by 28: 18 starts at the whole position (2, 5), while
    // 17 starts at (2.5, 5.5), where a grip that rounded its offset would draw differently.
    for (const int side : {17, 18}) {
        SCOPED_TRACE(side);
        auto *grip = place(new LumoraDragGrip(scope, QStringLiteral("Drag to reorder"), side));
        // The grip keeps its own size whichever icon side it is given.
        EXPECT_EQ(grip->size(), QSize(22, 28));
        const QAccessibleInterface *read = QAccessible::queryAccessibleInterface(grip);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Grip);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Drag to reorder"));
        // A press may change the cursor for a while, so it is checked after a complete click.
        QTest::mouseClick(grip, Qt::LeftButton);
        EXPECT_EQ(grip->cursor().shape(), Qt::OpenHandCursor);

        QImage expected(grip->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            paintLumoraIcon(painter, QRectF((22 - side) / 2.0, (28 - side) / 2.0, side, side),
                            lumoraIconAsset(QStringLiteral("drag")), scope.palette().textMuted);
        }
        // An icon that failed to load would leave both pictures empty and equal, so the reference
        // must contain something.
        EXPECT_GT(paintedPixels(expected), 0);
        EXPECT_LE(largestDifference(renderWidget(grip), expected), 8);
    }
}

TEST_F(DisplayTest, EmptyIconKeepsItsSquareAndDrawsNothing)
{
    auto *icon = place(new LumoraSvgIcon(QString(), 20, scope.palette().textPrimary));
    EXPECT_EQ(icon->sizeHint(), QSize(20, 20));
    EXPECT_EQ(paintedPixels(renderWidget(icon)), 0);
    icon->setAsset(lumoraIconAsset(QStringLiteral("star")));
    // The same widget now paints, which shows that the zero above came from the missing asset and
    // not from the way the picture is taken.
    EXPECT_GT(paintedPixels(renderWidget(icon)), 0);
}

TEST_F(DisplayTest, SpinnerRingIsInsetByHalfTheStroke)
{
    auto *spinner = place(new LumoraSpinner(scope, 16, 2));
    EXPECT_EQ(spinner->sizeHint(), QSize(16, 16));
    // A stroke of 2 reaches 1 px to either side of its line, so the ring measures 16 - 2 = 14 and
    // its outer edge just touches the 16 px square.
    EXPECT_DOUBLE_EQ(spinner->ringRect().width(), 14);
    EXPECT_EQ(spinner->ringRect().center(), QPointF(8, 8));
}

TEST_F(DisplayTest, SpinnerTurnsWhileShownWithAnimations)
{
    scope.setAnimationsEnabled(true);
    auto *spinner = place(new LumoraSpinner(scope, 24, 2));
    const qreal first = spinner->phase();
    // Waits for any change of phase, with 2000 ms as the limit, so it shows that the spinner turns
    // but says nothing about its speed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spinner->phase() != first; }, 2000));
    spinner->hide();
    // Hiding also sets the phase back to 0, so the spinner does not keep its last angle.
    EXPECT_EQ(spinner->phase(), 0);
}

TEST_F(DisplayTest, ControlsRepaintWithTheThemeAndFollowItsColours)
{
    auto *chip = place(new LumoraChip(scope, QStringLiteral("Tag"), LumoraChipTone::accent));
    const QColor before = chip->toneColor();
    scope.setTheme(LumoraTheme::light(QColor(0x34, 0xD3, 0x99)));
    // Makes sure the new accent really differs from the old one; otherwise the next check could
    // pass on a chip that never followed the theme.
    EXPECT_NE(chip->toneColor(), before);
    EXPECT_EQ(chip->toneColor(), QColor(0x34, 0xD3, 0x99));
}

} // namespace
