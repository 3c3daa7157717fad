/*
 * Checks which fonts Qt really resolves and draws with once loadLumoraFonts has run, not merely
 * which ones the theme asks for. The tests share one path: load the fonts, build a dark theme,
 * take its bodyMedium style. From there they look at the resolved font, at the glyph runs of a
 * laid-out line, and at painted pixels.
 */
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(LumoraFontsTest, BundledMontserratLoadsAndIsWhatTheThemeDraws)
{
    const QStringList families = loadLumoraFonts();
    ASSERT_TRUE(families.contains(QStringLiteral("Montserrat"))) << families.join(QStringLiteral(", ")).toStdString();
    const LumoraTheme theme = LumoraTheme::dark(Qt::blue);
    for (const int weight : {400, 500, 600, 700}) {
        const QFont font = theme.font(theme.textTheme().bodyMedium.withWeight(weight));
        // QFont only repeats the request; QFontInfo reports the font that was matched, so a
        // missing weight or a substituted family shows up here.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QStringLiteral("Montserrat"));
        EXPECT_EQ(info.weight(), weight);
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/lumora/assets/fonts/Montserrat_600SemiBold.ttf")));
}

TEST(LumoraFontsTest, CjkTextFallsBackToNotoCjk)
{
    loadLumoraFonts();
    const LumoraTheme theme = LumoraTheme::dark(Qt::blue);
    QTextLayout layout(QStringLiteral("Hi \u3053\u3093\u306B\u3061\u306F"), theme.font(theme.textTheme().bodyMedium));
    // The layout has no glyph runs until a line is created between beginLayout and endLayout. Each
    // run carries a single raw font, so mixed text reveals its fallback font as an additional run.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList used;
    for (const QGlyphRun &run : layout.glyphRuns())
        used.append(run.rawFont().familyName());
    EXPECT_TRUE(used.contains(QStringLiteral("Montserrat"))) << used.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(used.contains(QStringLiteral("Noto Sans CJK JP"))) << used.join(QStringLiteral(", ")).toStdString();
}

TEST(LumoraFontsTest, EmojiInChatAreDrawnInColour)
{
    loadLumoraFonts();
    const LumoraTheme theme = LumoraTheme::dark(Qt::blue);
    const QFont font = theme.font(theme.textTheme().bodyMedium);
    QImage image(64, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("\U0001F602"));
    painter.end();
    // Black text on white is grey wherever it is drawn; a colour emoji is not.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison is evaluated before the addition, so a pixel adds 1 or 0. For example
            // (255, 200, 80) has a spread of 175 and counts, while (90, 90, 90) has 0 and does
            // not.
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    }
    EXPECT_GT(coloured, 20);
}

} // namespace
