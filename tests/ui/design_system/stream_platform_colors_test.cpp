/*
 * Checks that the lookup by enum value and the lookup by value name give the same fixed ARGB
 * colour for a platform, and that text matching no value name, including a null string, falls back
 * to one neutral colour.
 */
#include "ui/design_system/theme/stream_platform_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamPlatformColorsTest, EachPlatformHasItsOpaqueColourByValueAndByValueName)
{
    struct Row {
        StreamPlatform platform;
        QRgb argb;
    };
    const Row rows[] = {
        {StreamPlatform::youtube, 0xFFFF5A5F},
        {StreamPlatform::twitch, 0xFF9B6CFF},
        {StreamPlatform::tiktok, 0xFF5EDFE0},
        {StreamPlatform::kick, 0xFF53FC18},
    };
    // Stops the test before the loop when the enum has a value without a row here, so a new
    // platform needs its colour added.
    ASSERT_EQ(std::size(rows), enumValues<StreamPlatform>().size());
    for (const Row &row : rows) {
        SCOPED_TRACE(toName(row.platform).toStdString());
        EXPECT_EQ(streamPlatformColor(row.platform).rgba(), row.argb);
        EXPECT_EQ(streamPlatformColorNamed(toName(row.platform)).rgba(), row.argb);
    }
}

TEST(StreamPlatformColorsTest, TextsThatNameNoPlatformGetTheNeutralColour)
{
    // Display labels and other spellings are not value names.
    for (const QString &text : {QStringLiteral("YouTube"), QStringLiteral("TWITCH"), QStringLiteral(" kick"),
                                QStringLiteral("facebook"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(streamPlatformColorNamed(text).rgba(), 0xFF93A0B4);
    }
}

} // namespace
