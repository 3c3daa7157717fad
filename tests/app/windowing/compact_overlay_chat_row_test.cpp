/*
 * Checks how a chat row of the compact overlay breaks a viewer's name and message into lines. The
 * test builds a row, asks it for the lines it would draw at a given width, and measures them again
 * with fonts made from the same context and scale. The parameterised test holds for names and
 * messages of very different shapes, and the last test compares exact text for the line breaks a
 * message can contain.
 */
#include "app/windowing/compact_overlay_lists.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/viewer_name_text.h"
#include "support/table_texts.h"
#include "support/virtual_clock.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

// One row of the table. The defaults describe a plain row, visible and without a spoiler at normal
// text size, so a case names only what differs.
struct ChatRowCase {
    const char *name;
    QString user;
    QString text;
    bool hidden = false;
    bool spoiler = false;
    double fontScale = 1;
};

// The members are built in the order they are declared: the scope refers to the clock and the
// texts, and the context to the scope and the texts. Moving one above what it refers to would pass
// on an object that is not built yet.
class CompactOverlayChatRowTest : public ::testing::TestWithParam<ChatRowCase> {
protected:
    CompactOverlayChatRowTest() : scope(clock, texts, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)))
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
    }

    VirtualClock clock;
    TableTexts texts;
    LumoraThemeScope scope;
    CompactOverlayViewContext context{scope, texts};
};

// The part of a line up to and with the name's ": ".
qsizetype nameLength(const QString &line)
{
    // For "Mia: hello there" the separator is at 3, so the result is 5 and covers "Mia: ". Without
    // a separator it is 0, which the test below takes as a missing name.
    const qsizetype separator = line.indexOf(QStringLiteral(": "));
    return separator < 0 ? 0 : separator + 2;
}

// gtest puts this into the test's name, so the case names must be unique and use only letters,
// digits and underscores.
std::string chatRowCaseName(const ::testing::TestParamInfo<ChatRowCase> &row)
{
    return row.param.name;
}

} // namespace

// Whatever the name, every line is as wide as it is drawn (the name bold,
// the message in its own font) and fits the row; a long name is cut with an
// ellipsis and its isolate closed, so the message starts on the first line
// and is shown whole; the message's line breaks are spaces.
TEST_P(CompactOverlayChatRowTest, EveryLineFitsInTheFontsItIsDrawnInAndTheMessageKeepsItsRoom)
{
    const ChatRowCase &c = GetParam();
    CompactOverlayChatRow row(context,
                              CompactOverlayMessageEntry{.hidden = c.hidden,
                                                         .id = QStringLiteral("m1"),
                                                         .platform = QStringLiteral("twitch"),
                                                         .spoiler = c.spoiler,
                                                         .text = c.text,
                                                         .user = viewerNameText(c.user)},
                              c.fontScale);
    constexpr int rowWidth = 320;
    // A hidden row has 22 less for its text: 298 of the 320.
    const int available = rowWidth - (c.hidden ? 22 : 0);
    // Both fonts must follow the row's own choices, bold for the name and italic for a spoiler
    // message. Otherwise the widths below would be measured in a font that is not drawn.
    QFont name = context.font(scope.textTheme().bodyMedium, c.fontScale);
    name.setWeight(QFont::Bold);
    QFont message = context.font(scope.textTheme().bodyMedium, c.fontScale);
    message.setItalic(c.spoiler);

    const QStringList lines = row.drawnLines(rowWidth);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.size(), CompactOverlayChatRow::maximumLines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first line carries the name. On later lines a ": " belongs to the message and
        // must not be measured in bold.
        const qsizetype inName = i == 0 ? nameLength(lines[i]) : 0;
        const qreal drawn = QFontMetricsF(name).horizontalAdvance(lines[i].left(inName)) +
                            QFontMetricsF(message).horizontalAdvance(lines[i].mid(inName));
        EXPECT_LE(drawn, available + 0.5) << "line " << i << " runs past the edge: " << lines[i].toStdString();
    }

    const QString first = lines.first();
    const QString namePart = first.left(nameLength(first));
    ASSERT_FALSE(namePart.isEmpty()) << first.toStdString();
    EXPECT_LE(QFontMetricsF(name).horizontalAdvance(namePart), available * CompactOverlayChatRow::nameShare + 0.5);
    // U+2066, U+2067 and U+2068 open a directional isolate and U+2069 closes one. An isolate left
    // open would let the name's direction reach into the message. The long_own_isolate case brings
    // an opener without a close, so cutting that name must still leave the counts equal.
    const qsizetype opened = namePart.count(QChar(0x2066)) + namePart.count(QChar(0x2067)) + namePart.count(QChar(0x2068));
    EXPECT_EQ(opened, namePart.count(QChar(0x2069))) << "the name's isolate is left open";
    // The raw name is measured, without what viewerNameText adds. The check goes one way: a name
    // that fits its share is not required to lack an ellipsis.
    if (QFontMetricsF(name).horizontalAdvance(c.user) > available * CompactOverlayChatRow::nameShare) {
        EXPECT_TRUE(namePart.contains(QChar(0x2026))) << "a long name is cut with an ellipsis";
    }

    // Joining with a space puts back the one lost where a line wrapped, and simplified() evens out
    // runs of spaces. A word split over two lines would gain a space and fail, so this also checks
    // that words stay whole in these cases.
    const QString shown = lines.join(QLatin1Char(' ')).mid(namePart.size());
    EXPECT_EQ(shown.simplified(), oneLineText(c.text).simplified()) << "the message is not shown whole";
    for (const QString &line : lines)
        for (const QChar breaking : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
            EXPECT_FALSE(line.contains(breaking)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, CompactOverlayChatRowTest,
    ::testing::Values(
        ChatRowCase{"short", QStringLiteral("Mia"), QStringLiteral("hello there")},
        ChatRowCase{"five_hundred_characters", QString(500, QLatin1Char('W')), QStringLiteral("hello there")},
        ChatRowCase{"long_with_spaces", QStringLiteral("Wide Name ").repeated(40), QStringLiteral("hi")},
        ChatRowCase{"long_hidden_spoiler", QString(300, QLatin1Char('M')), QStringLiteral("covered words here"), true,
                    true},
        ChatRowCase{"long_own_isolate", QStringLiteral("\u2067") + QString(200, QChar(0x05D0)),
                    QStringLiteral("shalom"), false, false, 1.4},
        ChatRowCase{"line_breaks", QStringLiteral("Mia"), QStringLiteral("one\ntwo\u2028three")}),
    chatRowCaseName);

// The breaks of a message become spaces, as on the other one-line views.
TEST_F(CompactOverlayChatRowTest, AMessagesLineBreaksReadAsSpaces)
{
    // Nothing is simplified here, so "\r\n" must become one space and not two: "LF\r\nCR" reads
    // "LF CR". Joining the lines with a space gives the same text whether or not the row wrapped.
    // As a TEST_F on a parameterised fixture, this test must not call GetParam().
    CompactOverlayChatRow row(context,
                              CompactOverlayMessageEntry{.id = QStringLiteral("m1"),
                                                         .platform = QStringLiteral("youtube"),
                                                         .text = QStringLiteral("line\npara\u2029LF\r\nCR\rend"),
                                                         .user = viewerNameText(QStringLiteral("Mia"))},
                              1);
    EXPECT_EQ(row.drawnLines(600).join(QLatin1Char(' ')),
              viewerNameText(QStringLiteral("Mia")) + QStringLiteral(": line para LF CR end"));
}
