/*
 * Checks the theme layer as plain values: palettes, accent presets, the theme built from them, its
 * metric sets and the blending of two themes. Most tests build a theme from an accent and a
 * brightness, then compare what it gives with the palette or standard set it should come from.
 * Themes are also stripped in two steps, withoutMetricSets() and then withoutExtensions(), which
 * separates the sets that have a fallback from the palette, whose absence throws StateError. No
 * widget is created and the tests share no fixture, so they can run in any order.
 */
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

namespace {

TEST(LumoraPaletteTest, BothSetsAreOpaqueAndDifferEverywhereButOnDarkText)
{
    const auto light = LumoraPalette::light().colors();
    const auto dark = LumoraPalette::dark().colors();
    // Both sizes are asserted, not just expected, because the loop reads the two lists with one
    // index; a shorter dark list would be read past its end.
    ASSERT_EQ(light.size(), 18);
    ASSERT_EQ(dark.size(), 18);
    for (qsizetype i = 0; i < light.size(); ++i) {
        EXPECT_EQ(light[i].alpha(), 255) << i;
        EXPECT_EQ(dark[i].alpha(), 255) << i;
        // The index depends on the order in which colors() lists the roles. A role added ahead of
        // onDarkText moves this exception, and the 18 above grows with it.
        if (i == 16) // onDarkText
            EXPECT_EQ(light[i], dark[i]);
        else
            EXPECT_NE(light[i], dark[i]) << i;
    }
    // The alpha byte comes last, as CSS wants it: opaque #292936 gives "#292936FF". QColor's own
    // ARGB form puts it first, so the two strings must not be mixed.
    EXPECT_EQ(cssHexColor(LumoraPalette::dark().surface), QStringLiteral("#292936FF"));
    EXPECT_EQ(cssHexColor(LumoraPalette::light().danger), QStringLiteral("#BD5666FF"));
}

TEST(LumoraAccentPresetTest, FromNameIsExactWithLavenderDefault)
{
    EXPECT_EQ(accentPresetFromName(QStringLiteral("amber")), LumoraAccentPreset::amber);
    EXPECT_EQ(accentPresetFromName(QStringLiteral("rose")), LumoraAccentPreset::rose);
    EXPECT_EQ(accentPresetFromName(QStringLiteral("violet")), LumoraAccentPreset::violet);
    // This row would pass even with a caseless match, since lavender is also the default. "Rose"
    // below is the one that proves case counts: a caseless match would return rose there.
    EXPECT_EQ(accentPresetFromName(QStringLiteral("LAVENDER")), LumoraAccentPreset::lavender);
    EXPECT_EQ(accentPresetFromName(QStringLiteral("Rose")), LumoraAccentPreset::lavender);
    EXPECT_EQ(accentPresetFromName(QString()), LumoraAccentPreset::lavender);
    EXPECT_EQ(accentPresetFromName(std::nullopt), LumoraAccentPreset::lavender);
    // Guards a preset added later. If its name were not known to accentPresetFromName(), it would
    // come back as lavender and fail here.
    for (const auto preset : enumValues<LumoraAccentPreset>())
        EXPECT_EQ(accentPresetFromName(toName(preset)), preset);
    // The label and the name are separate: amber is shown as "Orange" but is still looked up as
    // "amber", so rewording a label leaves name lookup alone.
    EXPECT_EQ(accentPresetLabel(LumoraAccentPreset::amber), QStringLiteral("Orange"));
    EXPECT_EQ(cssHexColor(accentPresetColor(LumoraAccentPreset::amber)), QStringLiteral("#F59E0BFF"));
    EXPECT_EQ(enumValues<LumoraAccentPreset>().size(), 7u);
    EXPECT_EQ(toName(LumoraAccentPreset::amber), QStringLiteral("amber"));
}

TEST(LumoraThemeTest, ContrastTextFollowsTheLuminanceRule)
{
    const auto &p = LumoraPalette::dark();
    // The role names tell what the text lies on, not its own shade: white takes onLightText and
    // black takes onDarkText.
    EXPECT_EQ(LumoraTheme::contrastText(Qt::white, p), p.onLightText);
    EXPECT_EQ(LumoraTheme::contrastText(Qt::black, p), p.onDarkText);
}

TEST(LumoraThemeTest, SchemeTakesAccentAndPaletteRoles)
{
    const QColor mint = accentPresetColor(LumoraAccentPreset::mint);
    for (const bool dark : {false, true}) {
        const LumoraTheme theme = dark ? LumoraTheme::dark(mint) : LumoraTheme::light(mint);
        const LumoraPalette &p = dark ? LumoraPalette::dark() : LumoraPalette::light();
        const auto &s = theme.colorScheme();
        EXPECT_EQ(theme.isDark(), dark);
        EXPECT_EQ(theme.palette(), p);
        EXPECT_EQ(s.primary, mint);
        EXPECT_EQ(s.onPrimary, p.onLightText); // mint is light
        // The container is the accent laid over surfaceRaised, at 0.24 in dark and 0.12 in light.
        // The focus colour further down is not blended: it stays a translucent accent at 0.08.
        EXPECT_EQ(s.primaryContainer, alphaBlend(withAlpha(mint, dark ? 0.24 : 0.12), p.surfaceRaised));
        EXPECT_EQ(s.surface, p.surface);
        EXPECT_EQ(s.surfaceContainerLowest, p.background);
        EXPECT_EQ(s.surfaceContainer, p.surfaceRaised);
        EXPECT_EQ(s.surfaceContainerHighest, p.surfacePressed);
        EXPECT_EQ(s.outline, p.borderStrong);
        EXPECT_EQ(s.outlineVariant, p.border);
        EXPECT_EQ(s.onSurfaceVariant, p.textMuted);
        EXPECT_EQ(s.error, p.danger);
        EXPECT_EQ(theme.scaffoldBackground(), p.background);
        EXPECT_EQ(theme.focusColor(), withAlpha(mint, 0.08));
        EXPECT_EQ(theme.tooltip().radius, 16);
        EXPECT_EQ(theme.tooltip().waitDuration, std::chrono::milliseconds(420));
        EXPECT_EQ(theme.fontFamily(), QStringLiteral("Montserrat"));
        EXPECT_EQ(theme.components(), LumoraComponentTheme::standard());
        EXPECT_EQ(theme.workspaceTheme(), LumoraWorkspaceTheme::standard());
    }
    // Lavender is just dark by the rule, so the text on it is light.
    EXPECT_EQ(LumoraTheme::dark(accentPresetColor(LumoraAccentPreset::lavender)).colorScheme().onPrimary,
              LumoraPalette::dark().onDarkText);
}

TEST(LumoraThemeTest, TextThemeCarriesTheDesignChanges)
{
    const LumoraTheme theme = LumoraTheme::dark(Qt::blue);
    const auto &t = theme.textTheme();
    EXPECT_EQ(t.displaySmall.weight, 600);
    EXPECT_DOUBLE_EQ(t.displaySmall.letterSpacing, -1.2);
    EXPECT_EQ(t.headlineSmall.weight, 600);
    EXPECT_DOUBLE_EQ(t.headlineSmall.letterSpacing, -0.45);
    EXPECT_EQ(t.titleLarge.weight, 600);
    EXPECT_EQ(t.titleMedium.weight, 600);
    EXPECT_EQ(t.labelLarge.weight, 600);
    EXPECT_EQ(t.bodySmall.weight, 400);
    EXPECT_EQ(t.labelSmall.fontSize, 11);
    const QFont font = theme.font(t.labelMedium.withWeight(600));
    EXPECT_EQ(font.families().value(0), QStringLiteral("Montserrat"));
    EXPECT_TRUE(font.families().contains(QStringLiteral("Noto Sans CJK JP")));
    // QFont::pixelSize() is -1 for a font sized in points, so this also proves that the theme sets
    // its sizes in pixels.
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
}

TEST(LumoraThemeTest, ThemeWithoutMetricSetsGivesFallbacks)
{
    const LumoraTheme plain = LumoraTheme::dark(Qt::blue).withoutMetricSets();
    const auto &c = plain.components();
    EXPECT_EQ(c.cardRadius, 8);
    EXPECT_EQ(c.controlRadius, 8);
    EXPECT_EQ(c.dialogRadius, 8);
    EXPECT_EQ(c.popoverRadius, 8);
    EXPECT_EQ(c.cardPadding, QMarginsF(16, 16, 16, 16));
    EXPECT_DOUBLE_EQ(c.cardBorderOpacity, 0.56);
    EXPECT_DOUBLE_EQ(c.controlBorderOpacity, 0.72);
    EXPECT_EQ(plain.pageTheme().maxContentWidth, 1120);
    EXPECT_EQ(plain.navigationTheme().indicatorWidth, 4);
    EXPECT_TRUE(plain.navigationTheme().showRailBorder);
    EXPECT_FALSE(plain.workspaceTheme().separatedPanels);
    EXPECT_EQ(plain.workspaceTheme().panelRadius, 0);
    // The palette is not a metric set, so it outlives the first stripping; the second one takes it
    // away too, and it has no fallback.
    EXPECT_NO_THROW(plain.palette());

    const LumoraTheme bare = plain.withoutExtensions();
    EXPECT_THROW(bare.palette(), StateError);
    // The standard padding is 24 and the fallback's is 16, so the 16 seen above cannot have come
    // from the standard set.
    EXPECT_EQ(LumoraComponentTheme::standard().cardPadding, QMarginsF(24, 24, 24, 24));
}

TEST(LumoraThemeTest, ExtensionsLerp)
{
    const auto &a = LumoraWorkspaceTheme::standard();
    const auto &b = LumoraWorkspaceTheme::fallback();
    // A flag cannot be blended, so it switches at the half: 0.49 still gives the start's true, 0.5
    // already gives the end's false.
    EXPECT_TRUE(a.lerp(&b, 0.49).separatedPanels);
    EXPECT_FALSE(a.lerp(&b, 0.5).separatedPanels);
    EXPECT_DOUBLE_EQ(a.lerp(&b, 0.25).panelGap, 12);
    EXPECT_EQ(a.lerp(nullptr, 0.7), a);

    // lerp() takes the other set by pointer, where null means there is none, so the fallback needs
    // a name whose address can be taken.
    const auto &pageFallback = LumoraPageTheme::fallback();
    const auto page = LumoraPageTheme::standard().lerp(&pageFallback, 0.5);
    EXPECT_DOUBLE_EQ(page.headerGap, 28);
    // The fallback's width is 1120, as checked above, so halfway at 1150 puts the standard one at
    // 1180. In the same way paddings of 24 and 16 meet at 20.
    EXPECT_DOUBLE_EQ(page.maxContentWidth, 1150);

    const auto &componentFallback = LumoraComponentTheme::fallback();
    const auto comp = LumoraComponentTheme::standard().lerp(&componentFallback, 0.5);
    EXPECT_EQ(comp.cardPadding, QMarginsF(20, 20, 20, 20));
    EXPECT_DOUBLE_EQ(comp.cardRadius, 12);

    const auto &navigationFallback = LumoraNavigationTheme::fallback();
    const auto nav = LumoraNavigationTheme::standard().lerp(&navigationFallback, 0.5);
    EXPECT_TRUE(nav.showRailBorder);
    EXPECT_DOUBLE_EQ(nav.railWidth, 82);

    const auto &dark = LumoraPalette::dark();
    const auto mixed = LumoraPalette::light().lerp(&dark, 0.5);
    EXPECT_EQ(mixed.background, lerpColor(QColor("#F3F1F6"), QColor("#242430"), 0.5));
    EXPECT_EQ(LumoraPalette::light().lerp(nullptr, 0.5), LumoraPalette::light());
}

TEST(LumoraThemeTest, ThemeLerpBlendsColoursAndSwitchesBrightnessAtHalf)
{
    const LumoraTheme a = LumoraTheme::light(accentPresetColor(LumoraAccentPreset::blue));
    const LumoraTheme b = LumoraTheme::dark(accentPresetColor(LumoraAccentPreset::rose));
    EXPECT_EQ(LumoraTheme::lerp(a, b, 0), a);
    EXPECT_EQ(LumoraTheme::lerp(a, b, 1), b);
    // At 0.4 the colours have moved four tenths of the way to dark while the brightness is still
    // light, so isDark() does not tell how dark the blended colours are.
    const LumoraTheme mid = LumoraTheme::lerp(a, b, 0.4);
    EXPECT_FALSE(mid.isDark());
    EXPECT_TRUE(LumoraTheme::lerp(a, b, 0.5).isDark());
    EXPECT_EQ(mid.accent(), lerpColor(a.accent(), b.accent(), 0.4));
    EXPECT_EQ(mid.palette().surface, lerpColor(a.palette().surface, b.palette().surface, 0.4));

    // A set only one side has is kept as it is.
    const LumoraTheme plain = b.withoutMetricSets();
    // Both orders are tried, so the lone set is once at the end and once at the start. At 0.3 a
    // plain switch at the half would lose the one at the end.
    EXPECT_EQ(LumoraTheme::lerp(plain, a, 0.3).components(), LumoraComponentTheme::standard());
    EXPECT_EQ(LumoraTheme::lerp(a, plain, 0.3).components(), LumoraComponentTheme::standard());
}

TEST(LumoraWorkspacePaletteTest, ResolvesFromTheActivePalette)
{
    const LumoraTheme theme = LumoraTheme::light(Qt::blue);
    const auto w = LumoraWorkspacePalette::resolve(theme);
    const auto &p = LumoraPalette::light();
    EXPECT_EQ(w.canvas, p.background);
    // Navigation and panels share one palette role, so a change to surface moves both.
    EXPECT_EQ(w.navigationSurface, p.surface);
    EXPECT_EQ(w.panelSurface, p.surface);
    EXPECT_EQ(w.raisedSurface, p.surfaceRaised);
    EXPECT_EQ(w.pressedSurface, p.surfacePressed);
    EXPECT_EQ(w.divider, p.border);
    EXPECT_EQ(w.dividerStrong, p.borderStrong);
    EXPECT_EQ(w.mutedForeground, p.textMuted);
    EXPECT_EQ(w.panelShadow, p.shadow);
    // The workspace colours are read from the theme's palette, so resolving them fails in the same
    // way as palette() does once the extensions are gone.
    EXPECT_THROW(LumoraWorkspacePalette::resolve(theme.withoutExtensions()), StateError);
}

} // namespace
