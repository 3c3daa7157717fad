/*
 * These tests pin down the text that starts a compact overlay and the lines later exchanged with
 * it. A launch argument joins a fixed prefix, a positive number and a token with "|", and the
 * decoder accepts only what the encoder could have produced. The line reader is stateful: chunks
 * go in through feed, finish hands over an unterminated last line, and error then tells whether
 * the bytes were acceptable. Json messages become one line each and are read back through the same
 * reader.
 */
#include "app/windowing/compact_overlay_launch_protocol.h"
#include "app/windowing/compact_overlay_line_reader.h"
#include "core/common/lumora_exception.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

// Each refused input would give a string that decode turns down: a number below 1, an empty token,
// or a token holding the separator. "a|b" would yield four fields instead of three.
TEST(CompactOverlayLaunchProtocolTest, EncodeRefusesWhatCannotBeDecoded)
{
    EXPECT_EQ(CompactOverlayLaunchProtocol::encode(12, QStringLiteral("abc")), QStringLiteral("lumora_compact_overlay|12|abc"));
    EXPECT_THROW(CompactOverlayLaunchProtocol::encode(0, QStringLiteral("abc")), ArgumentError);
    EXPECT_THROW(CompactOverlayLaunchProtocol::encode(-4, QStringLiteral("abc")), ArgumentError);
    EXPECT_THROW(CompactOverlayLaunchProtocol::encode(12, QString()), ArgumentError);
    EXPECT_THROW(CompactOverlayLaunchProtocol::encode(12, QStringLiteral("a|b")), ArgumentError);
}

TEST(CompactOverlayLaunchProtocolTest, DecodeAcceptsOnlyTheExactForm)
{
    using Decoded = CompactOverlayLaunchProtocol::Decoded;
    // The number must be plain digits, so "+3" fails although it is a valid integer elsewhere, and
    // 99999999999 fails because it exceeds a 32-bit int. A missing, empty or extra field also
    // gives nullopt instead of a partial result.
    const struct {
        const char *argument;
        std::optional<Decoded> expected;
    } cases[] = {
        {"lumora_compact_overlay|12|abc", Decoded{12, QStringLiteral("abc")}},
        {"lumora_compact_overlay|0|abc", std::nullopt},
        {"lumora_compact_overlay|-3|abc", std::nullopt},
        {"lumora_compact_overlay|+3|abc", std::nullopt},
        {"lumora_compact_overlay|99999999999|abc", std::nullopt},
        {"lumora_compact_overlay|x|abc", std::nullopt},
        {"lumora_compact_overlay|12|", std::nullopt},
        {"lumora_compact_overlay|12", std::nullopt},
        {"other|12|abc", std::nullopt},
        {"lumora_compact_overlay|12|abc|more", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &item : cases)
        EXPECT_EQ(CompactOverlayLaunchProtocol::decode(QString::fromLatin1(item.argument)), item.expected)
            << item.argument;
}

TEST(CompactOverlayLaunchProtocolTest, TheWindowLaunchNeedsAWindowIdAndALaunchArgument)
{
    // The window id comes first and the encoded argument second, and neither may be absent or
    // malformed. Further arguments are ignored. The result lists the window id last: "3" followed
    // by the valid argument gives {4567, "tok", 3}.
    const QString valid = QStringLiteral("lumora_compact_overlay|4567|tok");
    EXPECT_FALSE(parseCompactOverlayWindowLaunch({QStringLiteral("0"), valid}));
    EXPECT_FALSE(parseCompactOverlayWindowLaunch({QStringLiteral("x"), valid}));
    EXPECT_FALSE(parseCompactOverlayWindowLaunch({valid}));
    EXPECT_FALSE(parseCompactOverlayWindowLaunch({QStringLiteral("3"), QStringLiteral("--profile")}));
    EXPECT_EQ(parseCompactOverlayWindowLaunch({QStringLiteral("3"), valid, QStringLiteral("anything")}),
              (CompactOverlayWindowLaunch{4567, QStringLiteral("tok"), 3}));
}

TEST(CompactOverlayLaunchProtocolTest, TokensAre22UrlSafeCharactersAndNeverRepeat)
{
    // Each character comes from a set of 64 and so carries 6 bits; 22 of them have room for 128
    // bits. None of them is "|", so a token can go into a launch argument.
    const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
    // A set drops duplicates, so it reaches 200 only if every generated token differs.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = CompactOverlayLaunchProtocol::newToken();
        EXPECT_TRUE(shape.match(token).hasMatch()) << token.toStdString();
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(CompactOverlayLineReaderTest, SplitsAtEveryLineEndAndChecksUtf8)
{
    // The limit below is 32, counted without the line end: 32 characters pass and 33 fail. A CR
    // that ends one chunk and an LF that starts the next are one line end; otherwise an empty line
    // would appear between "a" and "b". A character cut by a chunk border is completed (D0 then BF
    // is "п"), but one cut by a line end is an error. C0 AF is an overlong "/", and ED A0 80
    // encodes the surrogate U+D800. Lines completed before an error are still returned.
    const struct {
        const char *name;
        QList<QByteArray> chunks;
        QStringList lines;
        bool fails;
    } cases[] = {
        {"LF", {"a\nb\n"}, {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"CR LF", {"a\r\nb\r\n"}, {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"lone CR", {"a\rb\r"}, {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"CR LF across chunks", {"a\r", "\nb\n"}, {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"empty lines kept", {"\n\r\n"}, {QString(), QString()}, false},
        {"last line without end", {"a\nlast"}, {QStringLiteral("a"), QStringLiteral("last")}, false},
        {"multi-byte across chunks", {"\xD0", "\xBF\xD1\x80\xD0\xB8\n"}, {QString::fromUtf8("при")}, false},
        {"bad byte", {"ok\n\xFF\n"}, {QStringLiteral("ok")}, true},
        {"overlong encoding", {"\xC0\xAF\n"}, {}, true},
        {"encoded surrogate", {"\xED\xA0\x80\n"}, {}, true},
        {"cut sequence at a line end", {"\xD0\nx\n"}, {}, true},
        {"over-long line", {QByteArray(33, 'x') + '\n'}, {}, true},
        {"longest line", {QByteArray(32, 'x') + '\n'}, {QString(32, QLatin1Char('x'))}, false},
    };
    for (const auto &item : cases) {
        CompactOverlayLineReader reader(32);
        QStringList lines;
        for (const QByteArray &chunk : item.chunks)
            lines += reader.feed(chunk);
        // Without finish, "last" in "a\nlast" would stay in the reader, as no line end follows it.
        lines += reader.finish();
        EXPECT_EQ(lines, item.lines) << item.name;
        EXPECT_EQ(reader.error().has_value(), item.fails) << item.name;
    }
}

// An error is final. The valid line behind the bad one is dropped, both within the same chunk and
// in a later feed.
TEST(CompactOverlayLineReaderTest, NothingIsReadAfterAnError)
{
    CompactOverlayLineReader reader(1024);
    EXPECT_TRUE(reader.feed("\xFE\n{\"type\":\"ready\"}\n").isEmpty());
    EXPECT_TRUE(reader.feed("{\"type\":\"ready\"}\n").isEmpty());
    EXPECT_TRUE(reader.error().has_value());
}

// "type" precedes "token" because it was inserted first; sorted keys would reverse them. The line
// has no spaces and ends in a single LF, which the reader strips before the text is parsed again.
TEST(CompactOverlayLineReaderTest, MessagesAreCompactLinesInKeyOrder)
{
    Json hello = Json::object();
    hello["type"] = "hello";
    hello["token"] = "abc";
    EXPECT_EQ(compactOverlayLine(hello), QByteArray("{\"type\":\"hello\",\"token\":\"abc\"}\n"));
    CompactOverlayLineReader reader(1024);
    const QStringList lines = reader.feed(compactOverlayLine(hello));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(parseJson(lines.first()), hello);
}
