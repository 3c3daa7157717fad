/*
 * Checks the colour helpers of the theme: reading and writing CSS hex text, luminance and
 * contrast, and mixing colours. A table of named cases covers the text the parser takes or
 * refuses, and a round trip then feeds the writer's output back into the parser, so the two must
 * agree on digit order. The remaining tests compare the colour maths with values worked out by
 * hand.
 */
#include "ui/design_system/theme/lumora_color_values.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ParseCase {
    const char *name;
    QString text;
    // Empty means the parser must refuse the text.
    std::optional<QColor> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseCssHexColorTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCssHexColorTest, ParsesOrRefuses)
{
    const ParseCase &c = GetParam();
    const auto parsed = parseCssHexColor(c.text);
    // Must be an ASSERT: going on after a mismatch would dereference an empty expected value
    // below.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
    if (parsed) {
        EXPECT_EQ(parsed->rgba(), c.expected->rgba()) << c.name;
    }
}

// Alpha comes last, so the 80 ending A78BFA80 gives 128, and six digits mean alpha 255. One hash
// may stand anywhere, but "##FFFFFF" is refused although six digits would remain without its
// hashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCssHexColorTest,
    ::testing::Values(ParseCase{"lowerSixDigits", "#a78bfa", QColor(167, 139, 250, 255)},
                      ParseCase{"eightDigitsWithBlanks", "  #000000CC \t", QColor(0, 0, 0, 204)},
                      ParseCase{"noHash", "A78BFA80", QColor(167, 139, 250, 128)},
                      ParseCase{"hashInsideIsDropped", "A78#BFA", QColor(167, 139, 250, 255)},
                      ParseCase{"threeDigits", "#FFF", std::nullopt},
                      ParseCase{"empty", "", std::nullopt},
                      ParseCase{"nonHexSix", "#GGGGGG", std::nullopt},
                      ParseCase{"sevenDigits", "#1234567", std::nullopt},
                      ParseCase{"twoHashes", "##FFFFFF", std::nullopt},
                      ParseCase{"innerBlank", "#FF FFFF", std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(CssHexColor, WritesRgbaUpperCaseAlphaLast)
{
    EXPECT_EQ(cssHexColor(QColor(167, 139, 250)), QStringLiteral("#A78BFAFF"));
    EXPECT_EQ(cssHexColor(QColor(255, 255, 255)), QStringLiteral("#FFFFFFFF"));
    EXPECT_EQ(cssHexColor(QColor(0, 0, 0, 0)), QStringLiteral("#00000000"));
    // Each channel below 16 keeps its leading zero.
    EXPECT_EQ(cssHexColor(QColor(1, 2, 3, 4)), QStringLiteral("#01020304"));
}

TEST(CssHexColor, RoundTripsEveryChannelValue)
{
    for (int v = 0; v < 256; ++v) {
        // 7 and 13 are odd, so modulo 256 both products pass through all 256 values in a scrambled
        // order; v = 37 gives (37, 218, 3, 225).
        const QColor c(v, 255 - v, (v * 7) % 256, (v * 13) % 256);
        const auto back = parseCssHexColor(cssHexColor(c));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->rgba(), c.rgba()) << v;
    }
}

TEST(ColorMaths, ContrastRuleSplitsLightAndDark)
{
    EXPECT_FALSE(isDarkColor(QColor(255, 255, 255)));
    EXPECT_TRUE(isDarkColor(QColor(0, 0, 0)));
    // (L + 0.05)^2 <= 0.15 puts the threshold near L = 0.337: lavender
    // (L ~ 0.336) is just dark, mint (L ~ 0.496) is light.
    EXPECT_TRUE(isDarkColor(QColor(0xA7, 0x8B, 0xFA)));
    EXPECT_FALSE(isDarkColor(QColor(0x34, 0xD3, 0x99)));
    EXPECT_NEAR(relativeLuminance(QColor(255, 255, 255)), 1.0, 1e-9);
    // In a grey the channel weights add up to 1, leaving the linearised channel: ((128/255 +
    // 0.055) / 1.055)^2.4.
    EXPECT_NEAR(relativeLuminance(QColor(128, 128, 128)), 0.2158605, 1e-6);
}

TEST(ColorMaths, ContrastRatioAndTheReadableColour)
{
    // (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is.
    EXPECT_NEAR(wcagContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(wcagContrastRatio(Qt::black, Qt::white), 21.0, 1e-9) << "symmetric";
    EXPECT_NEAR(wcagContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);

    // Amber text on a pale card reads under 4.5:1; taken towards the dark
    // text colour it reaches it, and no further than needed.
    const QColor amber(0xD9, 0x8A, 0x1C), card(0xF7, 0xF0, 0xE6), ink(0x1A, 0x1A, 0x22);
    ASSERT_LT(wcagContrastRatio(amber, card), 4.5);
    const QColor readable = readableColorOn(amber, card, ink, 4.5);
    EXPECT_GE(wcagContrastRatio(readable, card), 4.5);
    // Goes a fifth of the way back towards amber.
    EXPECT_LT(wcagContrastRatio(lerpColor(readable, amber, 0.2), card), 4.5) << "a step less would not read";
    // A colour that reads already stays; a target nothing reaches gives the text colour.
    EXPECT_EQ(readableColorOn(ink, card, Qt::black, 4.5), ink);
    EXPECT_EQ(readableColorOn(amber, card, QColor(0x80, 0x80, 0x80), 20), QColor(0x80, 0x80, 0x80));
}

TEST(ColorMaths, LerpAndBlend)
{
    const QColor a(0, 100, 200, 0);
    const QColor b(200, 0, 100, 255);
    EXPECT_EQ(lerpColor(a, b, 0).rgba(), a.rgba());
    EXPECT_EQ(lerpColor(a, b, 1).rgba(), b.rgba());
    // Alpha is mixed like the other channels, and 127.5 rounds up to 128.
    EXPECT_EQ(lerpColor(a, b, 0.5).rgba(), QColor(100, 50, 150, 128).rgba());

    // 0.56 * 255 = 142.8, which truncation would turn into 142.
    EXPECT_EQ(withAlpha(QColor(10, 20, 30), 0.56).alpha(), 143);
    // 24 % white over opaque black.
    EXPECT_EQ(alphaBlend(withAlpha(Qt::white, 0.24), Qt::black).rgba(), QColor(61, 61, 61).rgba());
    // A transparent foreground leaves the background.
    EXPECT_EQ(alphaBlend(QColor(255, 0, 0, 0), QColor(1, 2, 3)).rgba(), QColor(1, 2, 3).rgba());
}

} // namespace
