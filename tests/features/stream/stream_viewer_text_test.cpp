/*
 * Checks the small pure functions behind the viewer texts of the live chat: shortened names,
 * avatar initials, note entries and status icons. Shortening and icons run as tables of named
 * cases, where one test body compares the function's result with the expected value of each case.
 * The other two are plain tests with a few inputs each. No widgets or fixtures are involved.
 */
#include "features/stream/domain/stream_viewer_status.h"
#include "features/stream/domain/stream_viewer_text.h"

#include <gtest/gtest.h>

namespace {

// Works for any case type with a `name`. GoogleTest builds the test's name from it, so names must
// be unique within a suite and hold only letters, digits and underscores.
template <typename Case>
std::string streamCaseName(const ::testing::TestParamInfo<Case> &param)
{
    return param.param.name;
}

struct ShorteningCase {
    const char *name;
    QString text;
    QString expected;
};

class StreamNameShortening : public ::testing::TestWithParam<ShorteningCase> {};

TEST_P(StreamNameShortening, CutsAfterSixteenCodePoints)
{
    EXPECT_EQ(streamShortenedByCodePoints(GetParam().text, 16), GetParam().expected);
}

// One code point, which is what separates the two ways of counting: 16 of them take 32 UTF-16
// units, so a cut by units would already stop after 8.
const QString smile = QString::fromUtf8("😀"); // two UTF-16 units

// The limit is tested on both sides: 16 code points stay untouched, while 17 become the first 16
// plus an ellipsis. The ellipsis comes on top of the limit, and an empty name gets none.
INSTANTIATE_TEST_SUITE_P(
    Names, StreamNameShortening,
    ::testing::Values(ShorteningCase{"sixteen", QStringLiteral("abcdefghijklmnop"), QStringLiteral("abcdefghijklmnop")},
                      ShorteningCase{"seventeen", QStringLiteral("abcdefghijklmnopq"),
                                     QStringLiteral("abcdefghijklmnop…")},
                      ShorteningCase{"emojiWhole", smile.repeated(16), smile.repeated(16)},
                      ShorteningCase{"emojiCutByCodePoints", smile.repeated(17), smile.repeated(16) + QStringLiteral("…")},
                      ShorteningCase{"empty", QString(), QString()}),
    streamCaseName<ShorteningCase>);

// Surrounding spaces do not count, so a name of spaces alone is treated like an empty one. An
// emoji has no upper case and comes back whole, as both of its UTF-16 units.
TEST(StreamAvatarInitial, IsTheFirstWholeCodePointUpperCasedOrAQuestionMark)
{
    EXPECT_EQ(streamAvatarInitial(QStringLiteral("anna")), QStringLiteral("A"));
    EXPECT_EQ(streamAvatarInitial(QStringLiteral("  zed ")), QStringLiteral("Z"));
    EXPECT_EQ(streamAvatarInitial(QString()), QStringLiteral("?"));
    EXPECT_EQ(streamAvatarInitial(QStringLiteral("   ")), QStringLiteral("?"));
    EXPECT_EQ(streamAvatarInitial(smile + QStringLiteral("bob")), smile);
    // A lone surrogate is repaired before it could become half an initial.
    EXPECT_EQ(streamAvatarInitial(QString(QChar(0xD83D)) + QStringLiteral("x")), QString(QChar(0xFFFD)));
}

TEST(StreamNoteEntry, NamesTheViewerWithThePlatformNameAndTheLocalMinute)
{
    // The 41 seconds are there to show that they are dropped and not rounded: the entry says
    // 09:05.
    const QDateTime sent(QDate(2025, 2, 3), QTime(9, 5, 41));
    // The platform name follows in brackets only when it differs from the shown name; in the
    // second check both are equal and it appears once.
    EXPECT_EQ(streamNoteEntryText(QStringLiteral("Anna"), QStringLiteral("anna_tv"), sent, QStringLiteral("hello")),
              QStringLiteral("Anna (anna_tv) · 2025-02-03 09:05\nhello"));
    EXPECT_EQ(streamNoteEntryText(QStringLiteral("anna_tv"), QStringLiteral("anna_tv"), sent, QStringLiteral("hi")),
              QStringLiteral("anna_tv · 2025-02-03 09:05\nhi"));
}

struct StatusCase {
    const char *name;
    StreamViewerStatusFlags flags;
    // Compared as a whole list, so a missing icon, an extra one or a different order fails the
    // case.
    QList<StreamStatusIndicator> expected;
};

class StreamStatusIcons : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StreamStatusIcons, PicksTheIconsInTheirOrderWithTheViewersSwitchFirst)
{
    EXPECT_EQ(streamViewerStatusIndicators(GetParam().flags), GetParam().expected);
}

// Both voice indicators use the same picture. They differ in the text key and in the last value,
// which is false for the viewer's switch and true for a block of the single message.
const StreamStatusIndicator voiceOff{QStringLiteral("assets/svg/voice.svg"), QStringLiteral("ui.voiceoverDisabled_6dd846"),
                                     false};
const StreamStatusIndicator voiceBlocked{QStringLiteral("assets/svg/voice.svg"),
                                         QStringLiteral("ui.voiceoverBlockedForThisMessage_3d65ab"), true};
// The same pairing as for the voice: one picture, with the key and the last value telling the
// switch from the block.
const StreamStatusIndicator widgetOff{QStringLiteral("assets/svg/chat.svg"), QStringLiteral("ui.chatWidgetDisabled_f5d063"),
                                      false};
const StreamStatusIndicator widgetBlocked{QStringLiteral("assets/svg/chat.svg"),
                                          QStringLiteral("ui.messageBlockedFromChatWidget_02ff83"), true};
const StreamStatusIndicator musicOff{QStringLiteral("assets/svg/music.svg"),
                                     QStringLiteral("ui.musicRequestsDisabled_4314b8"), false};
// Shares its picture and its last value with `spam` below, so only the text key tells the two
// apart.
const StreamStatusIndicator blacklisted{QStringLiteral("assets/svg/blocked.svg"),
                                        QStringLiteral("ui.blacklistedMessage_9d2ef6"), false};
const StreamStatusIndicator spam{QStringLiteral("assets/svg/blocked.svg"), QStringLiteral("ui.spamMessage_7cd36c"), false};

// Flags that a case leaves out keep their defaults, and the first case shows that the defaults
// give no icon. When a viewer's switch and a message block are both set, only the switch is shown,
// so speech off plus a speech block gives one icon and not two. Likewise a blacklisted message
// that is also spam gives only the blacklist icon.
INSTANTIATE_TEST_SUITE_P(
    Flags, StreamStatusIcons,
    ::testing::Values(
        StatusCase{"none", {}, {}},
        StatusCase{"viewerSpeechOffWinsOverTheMessageBlock",
                   {.speechEnabled = false, .speechBlockedForMessage = true}, {voiceOff}},
        StatusCase{"messageSpeechBlockIsAWarning", {.speechBlockedForMessage = true}, {voiceBlocked}},
        StatusCase{"widgetSwitchAndBlock", {.widgetMessagesEnabled = false, .blockedFromChatWidget = true}, {widgetOff}},
        StatusCase{"widgetBlockOnly", {.blockedFromChatWidget = true}, {widgetBlocked}},
        StatusCase{"blacklistedWinsOverSpam", {.spam = true, .blacklisted = true}, {blacklisted}},
        StatusCase{"spam", {.spam = true}, {spam}},
        StatusCase{"allInOrder",
                   {.speechEnabled = false, .widgetMessagesEnabled = false, .musicRequestsEnabled = false,
                    .blacklisted = true},
                   {voiceOff, widgetOff, musicOff, blacklisted}}),
    streamCaseName<StatusCase>);

} // namespace
