#include "core/common/desktop_entry_exec.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

// Every reserved character quotes the argument; a plain one (also "%",
// "=", letters of any script) leaves it as it is, so an opener that only
// splits at spaces starts it.
TEST(DesktopEntryExec, AnArgumentIsQuotedOnlyWhenItHoldsAReservedCharacter)
{
    const struct {
        const char *argument;
        const char *written;
    } cases[] = {
        {"/usr/bin/lumora_desk", "/usr/bin/lumora_desk"},
        {"/opt/lumora-desk_1.2+x,y=z@h:p/lumora", "/opt/lumora-desk_1.2+x,y=z@h:p/lumora"},
        {"/home/ü 配信/lumora", "\"/home/ü 配信/lumora\""},
        {"/x/100%/l", "/x/100%%/l"},
        {"/x/%u/l", "/x/%%u/l"},
        {"", "\"\""},
        {"/a b", "\"/a b\""},
        {"/a\tb", "\"/a\tb\""},
        {"/a\nb", "\"/a\nb\""},
        {"/a\"b", "\"/a\\\"b\""},
        {"/a'b", "\"/a'b\""},
        {"/a\\b", "\"/a\\\\b\""},
        {"/a>b", "\"/a>b\""},
        {"/a<b", "\"/a<b\""},
        {"~/b", "\"~/b\""},
        {"/a|b", "\"/a|b\""},
        {"/a&b", "\"/a&b\""},
        {"/a;b", "\"/a;b\""},
        {"/a$b", "\"/a\\$b\""},
        {"/a*b", "\"/a*b\""},
        {"/a?b", "\"/a?b\""},
        {"/a#b", "\"/a#b\""},
        {"/a(b)", "\"/a(b)\""},
        {"/a`b`", "\"/a\\`b\\`\""},
        {"/50% off/$x", "\"/50%% off/\\$x\""},
    };
    for (const auto &item : cases) {
        const QString argument = QString::fromUtf8(item.argument);
        const QString written = desktopExecArgument(argument);
        EXPECT_EQ(written, QString::fromUtf8(item.written)) << item.argument;
        // Read back through the file's spelling, the argument is what was
        // written (field codes stay doubled until a desktop expands them).
        const std::optional<QStringList> read = desktopExecArguments(desktopEntryStringValue(written));
        ASSERT_TRUE(read.has_value()) << item.argument;
        EXPECT_EQ(*read, QStringList{QString(argument).replace(QLatin1Char('%'), QStringLiteral("%%"))})
            << item.argument;
    }
}

TEST(DesktopEntryExec, TheFileSpellingEscapesBackslashesAndLineBreaks)
{
    EXPECT_EQ(desktopEntryStringValue("\"/a\\\\b\" %u"), "\"/a\\\\\\\\b\" %u");
    EXPECT_EQ(desktopEntryStringValue("a\nb\tc\rd"), "a\\nb\\tc\\rd");
    EXPECT_EQ(desktopEntryStringValueRead("a\\sb\\nc\\td\\re\\\\f\\"), "a b\nc\td\re\\f\\");
}

TEST(DesktopEntryExec, AnExecValueIsSplitIntoItsArgumentsByTheRules)
{
    const struct {
        const char *execValue;
        std::optional<QStringList> arguments;
    } cases[] = {
        {"/usr/bin/lumora %u", QStringList{"/usr/bin/lumora", "%u"}},
        {"\"/opt/Lumora Desk/lumora\"  %u", QStringList{"/opt/Lumora Desk/lumora", "%u"}},
        {"env \"/a\\\\\\\\b\\\\$c\\\\`d\\\\`\\\\\"e\"", QStringList{"env", "/a\\b$c`d`\"e"}},
        {"\"\" x", QStringList{"", "x"}},
        {"", QStringList{}},
        {"\"/a b", std::nullopt},           // the quote never ends
        {"/a|b", std::nullopt},             // reserved outside quotes
        {"\"/a$b\"", std::nullopt},         // must take a backslash inside them
        {"\"/a\\\\qb\"", std::nullopt},     // not an escape of the quoting rules
    };
    for (const auto &item : cases)
        EXPECT_EQ(desktopExecArguments(QString::fromUtf8(item.execValue)), item.arguments) << item.execValue;
}
