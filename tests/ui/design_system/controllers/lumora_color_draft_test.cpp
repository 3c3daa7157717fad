/*
 * Checks a colour being edited through hex text, opacity, presets and hue, saturation and value.
 * Each test makes a draft, applies edits, then compares the resulting colour with the text shown,
 * since the two may differ while the user is typing.
 */
#include "ui/design_system/controllers/lumora_color_draft.h"
#include "ui/design_system/theme/lumora_color_values.h"

#include <gtest/gtest.h>

namespace {

QString hexOf(const LumoraColorDraft &draft)
{
    return cssHexColor(draft.color());
}

TEST(LumoraColorDraft, StartsFromTheInitialColourAndItsEightDigits)
{
    const LumoraColorDraft draft(QColor(0xA7, 0x8B, 0xFA, 0x80));
    EXPECT_EQ(draft.hexText(), QStringLiteral("A78BFA80"));
    EXPECT_EQ(hexOf(draft), QStringLiteral("#A78BFA80"));
    EXPECT_NEAR(draft.alpha(), 128 / 255.0, 1e-12);
}

TEST(LumoraColorDraft, SixLowerCaseDigitsApplyAnOpaqueColourShownInCapitals)
{
    LumoraColorDraft draft(QColor(0x33, 0x33, 0x33, 0x40));
    draft.hexEdited(QStringLiteral("00ff0"));
    EXPECT_EQ(draft.hexText(), QStringLiteral("00ff0")); // partial text stays as typed
    EXPECT_EQ(hexOf(draft), QStringLiteral("#33333340"));
    // Six digits carry no opacity, so the old 0x40 gives way to FF and the text is rewritten with
    // eight digits.
    draft.hexEdited(QStringLiteral("00ff00"));
    EXPECT_EQ(hexOf(draft), QStringLiteral("#00FF00FF"));
    EXPECT_EQ(draft.hexText(), QStringLiteral("00FF00FF"));
}

TEST(LumoraColorDraft, LowerCaseEightDigitsStayAsTypedWhenTheyMatch)
{
    LumoraColorDraft draft(Qt::white);
    draft.hexEdited(QStringLiteral("a78bfa80"));
    EXPECT_EQ(hexOf(draft), QStringLiteral("#A78BFA80"));
    // Eight digits that differ from the colour's own only in case are not rewritten under the
    // user's hands.
    EXPECT_EQ(draft.hexText(), QStringLiteral("a78bfa80"));
}

TEST(LumoraColorDraft, SubmittingAPartialTextRestoresTheCurrentDigits)
{
    LumoraColorDraft draft(QColor(0x21, 0x96, 0xF3));
    draft.hexEdited(QStringLiteral("12"));
    EXPECT_EQ(draft.hexText(), QStringLiteral("12"));
    draft.hexSubmitted(QStringLiteral("12"));
    EXPECT_EQ(draft.hexText(), QStringLiteral("2196F3FF"));
    // Three digits are not read as a CSS short form; like other partial text, they are replaced by
    // the current digits.
    draft.hexSubmitted(QStringLiteral("FFF"));
    EXPECT_EQ(draft.hexText(), QStringLiteral("2196F3FF"));
}

TEST(LumoraColorDraft, APresetKeepsTheOpacityAndShowsAsSelected)
{
    LumoraColorDraft draft(Qt::white);
    // 0.5 of 255 is 127.5, which rounds to 128, the 80 at the end of the expected text.
    draft.setAlpha(0.5);
    const QColor red = LumoraColorDraft::presets().at(2);
    draft.choosePreset(red);
    EXPECT_EQ(hexOf(draft), QStringLiteral("#F4433680"));
    EXPECT_TRUE(draft.isPresetSelected(red));
    EXPECT_FALSE(draft.isPresetSelected(LumoraColorDraft::presets().at(0)));
}

TEST(LumoraColorDraft, SaturationZeroGivesGreyAndKeepsTheHue)
{
    LumoraColorDraft draft(QColor(0x21, 0x96, 0xF3));
    // A grey has no hue to recover, so the draft must remember it for raising the saturation again
    // to bring back the same tint.
    const double hue = draft.hue();
    draft.setSaturation(0);
    const QColor grey = draft.color();
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_DOUBLE_EQ(draft.hue(), hue);
    draft.setSaturation(1);
    EXPECT_EQ(hexOf(draft), cssHexColor(LumoraColorDraft::fromHsv(hue, 1, draft.value())));
}

TEST(LumoraColorDraft, EveryPresetSurvivesTheTripThroughHueSaturationAndValue)
{
    for (const QColor &preset : LumoraColorDraft::presets()) {
        const auto hsv = LumoraColorDraft::toHsv(preset);
        EXPECT_EQ(LumoraColorDraft::fromHsv(hsv.hue, hsv.saturation, hsv.value), preset) << preset.name().toStdString();
    }
}

} // namespace
