#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

TEST(LumoraFontsTest, BundledMontserratLoadsAndIsWhatTheThemeDraws)
{
    const QStringList families = loadLumoraFonts();
    ASSERT_TRUE(families.contains(QStringLiteral("Montserrat"))) << families.join(QStringLiteral(", ")).toStdString();
    const LumoraTheme theme = LumoraTheme::dark(Qt::blue);
    for (const int weight : {400, 500, 600, 700}) {
        const QFont font = theme.font(theme.textTheme().bodyMedium.withWeight(weight));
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
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList used;
    for (const QGlyphRun &run : layout.glyphRuns())
        used.append(run.rawFont().familyName());
    EXPECT_TRUE(used.contains(QStringLiteral("Montserrat"))) << used.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(used.contains(QStringLiteral("Noto Sans CJK JP"))) << used.join(QStringLiteral(", ")).toStdString();
}

} // namespace
