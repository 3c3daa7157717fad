// A viewer's name as the screen shows it among other words: kept apart for
// direction, on one line, its own direction controls balanced inside.
#include "ui/localization/viewer_name_text.h"

#include <gtest/gtest.h>

namespace {

QString fromUtf8(const char *text) { return QString::fromUtf8(text); }

TEST(ViewerNameText, ANameIsSetApartForDirectionAndShownOnOneLine)
{
    struct ShownNameRow {
        const char *name;
        const char *viewerName;
        const char *platformName;
        const char *shown;
    };
    // U+2068 opens an isolate and U+2069 closes it. A name equal to the platform name is shown
    // once; otherwise the platform name follows in brackets, in an isolate of its own. In
    // "isolates left open" the name has two openers, U+2066 and U+2067, so two closers are added
    // before the outer one, three in all. A stray closer is dropped, as it would end the outer
    // isolate early and let the override after it reach the surrounding words.
    const ShownNameRow rows[] = {
        {"plain", "Ada", "Ada", "\u2068Ada\u2069"},
        {"renamed", "Nick", "Troll", "\u2068Nick\u2069 (\u2068Troll\u2069)"},
        {"override inside", "Eve\u202Emaps", "Eve\u202Emaps", "\u2068Eve\u202Emaps\u2069"},
        {"breaks of every kind", "a\nb\rc\r\nd\u2028e\u2029f\u0085g\vh\fi", "x",
         "\u2068a b c d e f g h i\u2069 (\u2068x\u2069)"},
        {"a stray isolate end", "\u2069\u202Eevil", "\u2069\u202Eevil", "\u2068\u202Eevil\u2069"},
        {"isolates left open", "\u2066a\u2067b", "\u2066a\u2067b", "\u2068\u2066a\u2067b\u2069\u2069\u2069"},
        {"a balanced isolate", "\u2067ab\u2069c", "\u2067ab\u2069c", "\u2068\u2067ab\u2069c\u2069"},
        {"empty", "", "", "\u2068\u2069"},
    };
    for (const ShownNameRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(viewerNameText(fromUtf8(row.viewerName), fromUtf8(row.platformName)), fromUtf8(row.shown));
    }
}

TEST(ViewerNameText, OneLineTextTurnsEveryBreakIntoOneSpace)
{
    // "\r\n" is one break and gives one space, while "\n\n" is two breaks and gives two.
    EXPECT_EQ(oneLineText(fromUtf8("one\r\ntwo\n\nthree\u2028four")), fromUtf8("one two  three four"));
    EXPECT_EQ(oneLineText(fromUtf8("\u05D0\u202E\ttab")), fromUtf8("\u05D0\u202E\ttab")) << "only breaks change";
}

} // namespace
