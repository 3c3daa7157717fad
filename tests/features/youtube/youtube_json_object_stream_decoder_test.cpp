/*
 * Cuts fixed byte bodies into chunks, feeds them to the streaming decoder and checks which objects
 * come out, when they do, and how the body ends. Each object carries a number "n", so a list of
 * numbers stands for the objects emitted and their order. The order of calls is feed() for each
 * chunk, then finish(), which must come last because only then can a cut-off value be told from
 * one still arriving. Later tests set a size limit and check that larger elements are reported and
 * skipped, and that a listener can stop the decoder.
 */
#include "features/youtube/data/youtube_json_object_stream_decoder.h"

#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One byte per chunk puts a cut at each position, inside escapes and multi-byte characters too.
// Three bytes gives chunks that mix the end of one token with the start of the next.
enum class Chunking { whole, oneByte, threeBytes };

struct DecoderCase {
    const char *name;
    QByteArray body;
    Chunking chunking;
    // The "n" field of each emitted object, in order.
    QList<int> expected;
    // Absent: the body ends normally.
    std::optional<QString> error;
};

// Both fields can be filled at once: objects emitted before a failure stay in the list next to the
// error.
struct Decoded {
    QList<int> objects;
    std::optional<QString> error;
    // Objects seen before each chunk was fed: shows when an object was emitted.
    QList<int> countsAfterChunk;
};

// Runs a whole body through a decoder without a size limit argument. Errors derived from
// LumoraException become a result; any other exception escapes and fails the test.
Decoded decode(const QByteArray &body, Chunking chunking)
{
    Decoded result;
    // Returning true asks for more. An object without "n" is recorded as -1, so it can't pass for
    // an expected one.
    YouTubeJsonObjectStreamDecoder decoder([&](Json object) {
        result.objects.append(object.value("n", -1));
        return true;
    });
    // The step must be at least 1 or the loop would not advance. An empty body skips the loop,
    // leaving only finish() to run.
    const qsizetype step = chunking == Chunking::whole ? std::max<qsizetype>(1, body.size())
                           : chunking == Chunking::oneByte ? 1
                                                           : 3;
    try {
        for (qsizetype at = 0; at < body.size(); at += step) {
            decoder.feed(body.mid(at, step));
            // Taken after feed() returns, so entry i already includes the objects completed by
            // chunk i.
            result.countsAfterChunk.append(int(result.objects.size()));
        }
        // Inside the try as well, so that an error found only at the end of the body is recorded
        // like one thrown by feed().
        decoder.finish();
    } catch (const LumoraException &error) {
        result.error = error.message();
    }
    return result;
}

const QString incomplete = QStringLiteral("Incomplete YouTube streaming JSON response.");

class DecoderTable : public ::testing::TestWithParam<DecoderCase> {};

// Compares the error even when none is expected, so a body that should end normally fails the test
// if it throws. For cut-off bodies the objects before the cut are required as well.
TEST_P(DecoderTable, CutsCompleteObjectsOutOfTheStreamedBody)
{
    const DecoderCase &row = GetParam();
    const Decoded decoded = decode(row.body, row.chunking);
    EXPECT_EQ(decoded.objects, row.expected);
    EXPECT_EQ(decoded.error, row.error);
}

// The last rows draw the line between an ended and a truncated body. The outer array may stay
// open, so "[" ends normally, but an open value may not, so "[{" fails. A bare 42 at the end
// passes, as nothing marks a number as unfinished, while an unclosed string or half a character
// fails. Bytes that can never be UTF-8 get a message of their own. A byte order mark, a no-break
// space and an ideographic space between values are skipped like ordinary blanks.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecoderTable,
    ::testing::Values(
        DecoderCase{"twoPagesOneBytePerChunk", R"([{"n":1,"items":[]},{"n":2}])", Chunking::oneByte, {1, 2}, {}},
        DecoderCase{"pagesSplitAcrossChunks", "[ {\"n\":1} ,\n\r\t{\"n\":2},{\"n\":3}]", Chunking::threeBytes,
                    {1, 2, 3}, {}},
        DecoderCase{"bracketsAndEscapedQuotesInStrings",
                    R"([{"n":1,"t":"a } ] { [ \" } \\"},{"n":2,"t":"\\\"]"}])", Chunking::oneByte, {1, 2}, {}},
        DecoderCase{"arrayAfterArray", R"([{"n":1}] [{"n":2}])", Chunking::oneByte, {1, 2}, {}},
        DecoderCase{"topLevelObjectOutsideAnArray", R"({"n":7} {"n":8})", Chunking::whole, {7, 8}, {}},
        DecoderCase{"nestedArrayEmitsItsObjects", R"([[{"n":1},5,{"n":2}],{"n":3}])", Chunking::oneByte,
                    {1, 2, 3}, {}},
        DecoderCase{"scalarElementsAreSkippedWithoutStalling",
                    R"([5, "str,ing]", true, null, -1.5e3, {"n":1}, "x", {"n":2}])", Chunking::oneByte, {1, 2}, {}},
        DecoderCase{"scalarAtTheEndOfTheBody", R"([{"n":1}, 42)", Chunking::whole, {1}, {}},
        DecoderCase{"unicodeWhitespaceBetweenValues", "\xEF\xBB\xBF[\xC2\xA0{\"n\":1}\xE3\x80\x80,{\"n\":2}]",
                    Chunking::oneByte, {1, 2}, {}},
        DecoderCase{"multiByteCharactersSplitBetweenChunks", "[{\"n\":1,\"t\":\"\xF0\x9F\x98\x80 \xC3\xA9\"}]",
                    Chunking::oneByte, {1}, {}},
        DecoderCase{"endsRightAfterTheOpeningBracket", "[", Chunking::whole, {}, {}},
        DecoderCase{"endsAfterObjectsAndATrailingComma", R"([{"n":1},)", Chunking::oneByte, {1}, {}},
        DecoderCase{"emptyBody", "", Chunking::whole, {}, {}},
        DecoderCase{"truncatedAfterBracketAndBrace", "[{", Chunking::whole, {}, incomplete},
        DecoderCase{"truncatedMidObject", R"([{"n":1},{"n":2,"t":"ab)", Chunking::threeBytes, {1}, incomplete},
        DecoderCase{"truncatedInsideAScalarString", R"([{"n":1}, "abc)", Chunking::whole, {1}, incomplete},
        DecoderCase{"truncatedMidCharacter", "[{\"n\":1}, \xE2\x82", Chunking::whole, {1}, incomplete},
        DecoderCase{"malformedUtf8", "[{\"n\":1,\"t\":\"\xC0\xAF\"}]", Chunking::whole, {},
                    QStringLiteral("Malformed UTF-8 in the YouTube live chat stream.")}),
    [](const ::testing::TestParamInfo<DecoderCase> &row) { return std::string(row.param.name); });

// With one byte per chunk, the chunk index equals the byte index. The braces close at bytes 7 and
// 15, so the count must go from 0 to 1 between chunks 6 and 7, and from 1 to 2 between chunks 14
// and 15.
TEST(YouTubeJsonObjectStreamDecoder, EmitsEachObjectAsSoonAsItsClosingBraceArrives)
{
    const QByteArray body = R"([{"n":1},{"n":2}])";
    const Decoded decoded = decode(body, Chunking::oneByte);
    const qsizetype firstClose = body.indexOf('}');
    const qsizetype secondClose = body.lastIndexOf('}');
    EXPECT_EQ(decoded.countsAfterChunk[firstClose - 1], 0);
    EXPECT_EQ(decoded.countsAfterChunk[firstClose], 1);
    EXPECT_EQ(decoded.countsAfterChunk[secondClose - 1], 1);
    EXPECT_EQ(decoded.countsAfterChunk[secondClose], 2);
}

// The braces of {"n":} balance, so the cut succeeds and the parse fails. The first object has been
// emitted by then and stays; only the presence of an error is checked, not its text.
TEST(YouTubeJsonObjectStreamDecoder, AValueThatIsNotJsonFailsTheBody)
{
    EXPECT_EQ(decode(R"([{"n":1},{"n":}])", Chunking::whole).objects, QList<int>{1});
    EXPECT_TRUE(decode(R"([{"n":1},{"n":}])", Chunking::whole).error.has_value());
}

TEST(YouTubeJsonObjectStreamDecoder, AHugeElementIsReportedAndDroppedWithoutBeingBuffered)
{
    QList<int> objects;
    QList<qsizetype> oversized;
    // The second callback gets the size of each element that was dropped, and 1024 is the limit in
    // bytes.
    YouTubeJsonObjectStreamDecoder decoder(
        [&](Json object) {
            objects.append(object.value("n", -1));
            return true;
        },
        [&](qsizetype bytes) { oversized.append(bytes); }, 1024);
    // Leaves the second object open inside a string, so all the filler that follows belongs to
    // that one element.
    decoder.feed(QByteArray(R"([{"n":1},{"n":2,"big":")"));
    const QByteArray filler(256, 'x');
    qsizetype largestBuffer = 0;
    // 400 chunks of 256 bytes make 102400 bytes, which is why the reported size must exceed
    // 100000.
    for (int i = 0; i < 400; ++i) { // about 100 KB of one page
        decoder.feed(filler);
        largestBuffer = std::max(largestBuffer, decoder.bufferedBytes());
    }
    decoder.feed(QByteArray(R"("},{"n":3}])"));
    decoder.finish();
    EXPECT_EQ(objects, (QList<int>{1, 3}));
    ASSERT_EQ(oversized.size(), 1);
    EXPECT_GT(oversized.first(), 100000);
    // The buffer may pass the limit by no more than one chunk, as it is read after each feed: 1024
    // + 256 = 1280 bytes. The reported size counts the whole element, including bytes that were
    // never kept.
    EXPECT_LE(largestBuffer, 1024 + 256);
}

struct HugeElementCase {
    const char *name;
    QByteArray start;  // the element's first bytes
    QByteArray filler; // repeated to about 100 KB
    QByteArray end;    // the element's last bytes, then the next page and the end
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it, failure messages would show the struct's raw bytes instead of the row's
// name.
void PrintTo(const HugeElementCase &row, std::ostream *out) { *out << row.name; }

class YouTubeJsonObjectStreamDecoderBound : public ::testing::TestWithParam<HugeElementCase> {};

// The bound covers every element of the streamed array, whatever its kind.
TEST_P(YouTubeJsonObjectStreamDecoderBound, AHugeElementOfAnyKindIsNeverBuffered)
{
    const HugeElementCase &row = GetParam();
    QList<int> objects;
    QList<qsizetype> oversized;
    YouTubeJsonObjectStreamDecoder decoder(
        [&](Json object) {
            objects.append(object.value("n", -1));
            return true;
        },
        [&](qsizetype bytes) { oversized.append(bytes); }, 1024);
    // Page 1 and the first bytes of the large element arrive together. Page 3 follows in row.end
    // and shows that decoding picks up again at the right byte.
    decoder.feed(QByteArray(R"([{"n":1},)") + row.start);
    qsizetype largestBuffer = 0;
    for (int i = 0; i < 400; ++i) {
        decoder.feed(row.filler);
        largestBuffer = std::max(largestBuffer, decoder.bufferedBytes());
    }
    decoder.feed(row.end);
    decoder.finish();
    EXPECT_EQ(objects, (QList<int>{1, 3}));
    // One report per element, although hundreds of chunks arrive after the limit is passed.
    ASSERT_EQ(oversized.size(), 1);
    EXPECT_GT(oversized.first(), 100000);
    EXPECT_LE(largestBuffer, 1024 + 256);
}

// While skipping, the decoder must still follow the syntax: the row of brackets and escaped quotes
// would otherwise end its string early. The literal "trrr…" is not valid JSON but causes no error,
// as a dropped element is not parsed.
INSTANTIATE_TEST_SUITE_P(
    Kinds, YouTubeJsonObjectStreamDecoderBound,
    ::testing::Values(HugeElementCase{"object", R"({"n":2,"big":")", QByteArray(256, 'x'), R"("},{"n":3}])"},
                      HugeElementCase{"array", R"([{"n":2},")", QByteArray(256, 'x'), R"("],{"n":3}])"},
                      HugeElementCase{"string", R"(")", QByteArray(256, 'x'), R"(",{"n":3}])"},
                      HugeElementCase{"stringOfBracketsAndEscapes", R"(")", QByteArray(R"({[\"\\)").repeated(64),
                                      R"(",{"n":3}])"},
                      HugeElementCase{"number", "1", QByteArray(256, '7'), R"(,{"n":3}])"},
                      HugeElementCase{"literal", "t", QByteArray(256, 'r'), R"(,{"n":3}])"}),
    [](const auto &row) { return std::string(row.param.name); });

// A number has no closing byte of its own. Here neither a comma nor a bracket follows, so the end
// of the body has to end it, and the report must give all 100 bytes against a limit of 64.
TEST(YouTubeJsonObjectStreamDecoder, AHugeScalarCutByTheEndOfTheBodyIsReportedToo)
{
    QList<qsizetype> oversized;
    YouTubeJsonObjectStreamDecoder decoder([](Json) { return true; },
                                           [&](qsizetype bytes) { oversized.append(bytes); }, 64);
    decoder.feed(QByteArray(R"([{"n":1},)"));
    decoder.feed(QByteArray(100, '9'));
    EXPECT_EQ(decoder.bufferedBytes(), 0);
    decoder.finish();
    EXPECT_EQ(oversized, QList<qsizetype>{100});
}

// The limit must hold inside a single feed() too. The middle object is 14 + 100 + 2 = 116 bytes,
// over the limit of 64, and is already complete when the call begins.
TEST(YouTubeJsonObjectStreamDecoder, AnOversizedValueArrivingInOneReadIsDroppedToo)
{
    QList<int> objects;
    int oversized = 0;
    YouTubeJsonObjectStreamDecoder decoder(
        [&](Json object) {
            objects.append(object.value("n", -1));
            return true;
        },
        [&](qsizetype) { ++oversized; }, 64);
    decoder.feed(QByteArray(R"([{"n":1},{"n":2,"pad":")") + QByteArray(100, 'x') + QByteArray(R"("},{"n":3}])"));
    decoder.finish();
    EXPECT_EQ(objects, (QList<int>{1, 3}));
    EXPECT_EQ(oversized, 1);
}

TEST(YouTubeJsonObjectStreamDecoder, StopsReadingWhenTheListenerCancels)
{
    int seen = 0;
    // Returns true for the first object and false for the second. The third sits in the same chunk
    // and must not be emitted any more.
    YouTubeJsonObjectStreamDecoder decoder([&](Json) { return ++seen < 2; });
    decoder.feed(QByteArray(R"([{"n":1},{"n":2},{"n":3}])"));
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(decoder.isStopped());
    // Feeding a stopped decoder does nothing and does not throw, so data that arrives late is
    // harmless to the caller.
    decoder.feed(QByteArray(R"({"n":4})"));
    EXPECT_EQ(seen, 2);
}

} // namespace
