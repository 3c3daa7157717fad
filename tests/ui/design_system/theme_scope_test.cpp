/*
 * Drives theme changes with a virtual clock, so a glide can be stopped at an exact millisecond.
 * The scope tests set a theme, advance the clock and compare the drawn palette with a computed
 * mix, including a change begun halfway through another and one with animations off. The binding
 * test joins a preferences controller to a scope and checks that mode, accent and system
 * appearance reach the theme.
 */
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_binding.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "support/table_texts.h"
#include "support/virtual_clock.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QColor blue = accentPresetColor(LumoraAccentPreset::blue);

TEST(LumoraThemeScopeTest, ChangeGlidesOver200Milliseconds)
{
    VirtualClock clock;
    const LumoraTheme light = LumoraTheme::light(blue);
    const LumoraTheme dark = LumoraTheme::dark(blue);
    TableTexts texts;
    LumoraThemeScope scope(clock, texts, light);
    QSignalSpy changed(&scope, &LumoraThemeScope::changed);

    scope.setTheme(dark);
    EXPECT_TRUE(scope.isChanging());
    // No time has passed, so the old theme is still drawn in full.
    EXPECT_EQ(scope.theme(), light);
    clock.advance(96ms);
    const qreal t = 96.0 / 200.0;
    // At 96 of 200 ms, t is 0.48. An exact match needs a linear mix and an update that falls on 96
    // ms.
    EXPECT_EQ(scope.palette().surface, lerpColor(light.palette().surface, dark.palette().surface, t));
    EXPECT_FALSE(scope.theme().isDark());
    EXPECT_GE(changed.count(), 5);

    // 96 + 112 = 208 ms, just past the end; the theme must then equal the target and leave no
    // timer running.
    clock.advance(112ms);
    EXPECT_FALSE(scope.isChanging());
    EXPECT_EQ(scope.theme(), dark);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(LumoraThemeScopeTest, ChangeDuringChangeStartsFromWhatIsDrawn)
{
    VirtualClock clock;
    const LumoraTheme a = LumoraTheme::light(blue);
    const LumoraTheme b = LumoraTheme::dark(blue);
    TableTexts texts;
    LumoraThemeScope scope(clock, texts, a);
    scope.setTheme(b);
    clock.advance(112ms);
    const QColor drawn = scope.palette().background;
    scope.setTheme(a);
    clock.advance(16ms);
    const QColor next = scope.palette().background;
    // Moving back towards a from the drawn colour, not jumping to either end.
    EXPECT_NE(next, a.palette().background);
    // The light theme's background is the lighter one, so rising lightness means the glide has
    // turned back.
    EXPECT_GT(next.lightness(), drawn.lightness());
    clock.advance(200ms);
    EXPECT_EQ(scope.theme(), a);
}

TEST(LumoraThemeScopeTest, WithoutAnimationsTheThemeJumps)
{
    VirtualClock clock;
    TableTexts texts;
    LumoraThemeScope scope(clock, texts, LumoraTheme::light(blue));
    scope.setAnimationsEnabled(false);
    QSignalSpy changed(&scope, &LumoraThemeScope::changed);
    scope.setTheme(LumoraTheme::dark(blue));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(scope.theme().isDark());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // A separately built but equal theme is no change, so the count stays at 1.
    scope.setTheme(LumoraTheme::dark(blue));
    EXPECT_EQ(changed.count(), 1);
}

TEST(LumoraThemeBindingTest, FollowsModeAccentAndSystemAppearance)
{
    VirtualClock clock;
    QTemporaryDir dir;
    LumoraThemeController controller{LumoraThemePreferencesStore(dir.path())};
    controller.initialize();
    TableTexts texts;
    // Starts light and red, so dark and lavender below can only come from the binding.
    LumoraThemeScope scope(clock, texts, LumoraTheme::light(Qt::red));
    bool systemDark = false;
    LumoraThemeBinding binding(controller, scope, [&systemDark] { return systemDark; });

    // The first theme is set at once: dark, lavender.
    EXPECT_FALSE(scope.isChanging());
    EXPECT_TRUE(scope.theme().isDark());
    EXPECT_EQ(scope.accent(), accentPresetColor(LumoraAccentPreset::lavender));

    controller.setAccent(LumoraAccentPreset::rose);
    EXPECT_TRUE(scope.isChanging());
    clock.advance(LumoraTheme::changeDuration);
    EXPECT_EQ(scope.accent(), accentPresetColor(LumoraAccentPreset::rose));

    controller.setThemeMode(LumoraThemeMode::system);
    clock.advance(LumoraTheme::changeDuration);
    EXPECT_FALSE(scope.theme().isDark());
    // Changing the variable notifies nobody; refresh() makes the binding ask the callback again.
    systemDark = true;
    binding.refresh();
    clock.advance(LumoraTheme::changeDuration);
    EXPECT_TRUE(scope.theme().isDark());

    // The system still reports dark here, so a light result shows that an explicit mode overrides
    // it.
    controller.setThemeMode(LumoraThemeMode::light);
    clock.advance(LumoraTheme::changeDuration);
    EXPECT_EQ(scope.theme(), LumoraTheme::light(accentPresetColor(LumoraAccentPreset::rose)));
}

} // namespace
