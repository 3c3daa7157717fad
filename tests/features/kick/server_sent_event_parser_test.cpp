/*
 * Runs ServerSentEventParser over fixed byte streams and compares the blocks it dispatches with
 * the expected ones. The first suite feeds each stream whole, then cut in two at every offset,
 * then byte by byte, so the blocks may not depend on where chunks end. The second suite gives the
 * parser very small limits and checks which blocks survive, what is reported as dropped and how
 * many bytes stay pending. A parser keeps state between feed calls, so each run starts with a new
 * one.
 */
#include "features/kick/data/server_sent_event_parser.h"

#include <gtest/gtest.h>

namespace {

// What one block should come out as; `id` "-" means the block had no id field.
struct ExpectedBlock {
    QByteArray data;
    // Empty means an id field without a value, which is not the same as no id field.
    QByteArray id;
    // The id in force after this block. It carries over from earlier blocks, so it can be set
    // while `id` is "-".
    QByteArray lastEventId;
    // Empty when the block had no event field, since a type does not carry over to the next block.
    QByteArray type;
};

// gtest appends the name to the test name, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct ParserCase {
    const char *name;
    QByteArray stream;
    std::vector<ExpectedBlock> blocks;
    // When left out, the parser must end the stream without a reconnection time.
    std::optional<qint64> retryMs = std::nullopt;
};

// The cuts are ascending offsets into the stream. The stream size is added as the last end, so no
// cuts means a single feed call; 10 bytes with a cut at 4 give bytes 0 to 3, then 4 to 9.
std::vector<ExpectedBlock> parseWhole(const QByteArray &stream, ServerSentEventParser &parser,
                                      const std::vector<qsizetype> &cuts)
{
    std::vector<ExpectedBlock> out;
    qsizetype from = 0;
    std::vector<qsizetype> ends = cuts;
    ends.push_back(stream.size());
    for (const qsizetype end : ends) {
        for (const ServerSentEvent &block : parser.feed(stream.mid(from, end - from)))
            out.push_back({block.data(), block.id ? *block.id : QByteArray("-"), block.lastEventId, block.type});
        from = end;
    }
    return out;
}

void expectBlocks(const std::vector<ExpectedBlock> &actual, const std::vector<ExpectedBlock> &expected)
{
    // A failed ASSERT leaves only this helper: it keeps the loop from indexing past the shorter
    // list, but the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].data, expected[i].data) << "block " << i;
        EXPECT_EQ(actual[i].id, expected[i].id) << "block " << i;
        EXPECT_EQ(actual[i].lastEventId, expected[i].lastEventId) << "block " << i;
        EXPECT_EQ(actual[i].type, expected[i].type) << "block " << i;
    }
}

class ServerSentEventParserTest : public ::testing::TestWithParam<ParserCase> {};

} // namespace

TEST_P(ServerSentEventParserTest, ReadsTheStreamWhole)
{
    ServerSentEventParser parser;
    expectBlocks(parseWhole(GetParam().stream, parser, {}), GetParam().blocks);
    EXPECT_EQ(parser.retryMs(), GetParam().retryMs);
}

// Chunks may end anywhere, also between the CR and LF of one line end.
TEST_P(ServerSentEventParserTest, ReadsTheSameWhenCutIntoChunksAtAnyByte)
{
    const QByteArray &stream = GetParam().stream;
    // Each cut needs a new parser, because the last id of one run would otherwise show up in the
    // blocks of the next.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        ServerSentEventParser parser;
        expectBlocks(parseWhole(stream, parser, {cut}), GetParam().blocks);
    }
    ServerSentEventParser byteByByte;
    // For n bytes the cuts are 1 to n - 1 and parseWhole adds n, so each chunk is one byte.
    std::vector<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < stream.size(); ++cut)
        everyByte.push_back(cut);
    expectBlocks(parseWhole(stream, byteByByte, everyByte), GetParam().blocks);
}

// The bare names show the difference between fields: "id" alone clears the last id, while "data"
// alone still makes a block, with empty data. In the retry case 1500 is set first and "2x" is not
// all digits, so 1500 stays.
INSTANTIATE_TEST_SUITE_P(
    Streams, ServerSentEventParserTest,
    ::testing::Values(
        ParserCase{"OneEventWithId", "id: 7\ndata: {\"a\":1}\n\n", {{"{\"a\":1}", "7", "7", ""}}},
        ParserCase{"LinesEndInCrLf", "id: 1\r\ndata: x\r\n\r\nid: 2\r\ndata: y\r\n\r\n",
                   {{"x", "1", "1", ""}, {"y", "2", "2", ""}}},
        ParserCase{"LinesEndInCrAlone", "id: 1\rdata: x\r\rdata: y\r\r", {{"x", "1", "1", ""}, {"y", "-", "1", ""}}},
        ParserCase{"MixedLineEnds", "data: a\r\ndata: b\rdata: c\n\r\n", {{"a\nb\nc", "-", "", ""}}},
        ParserCase{"CommentsAreSkipped", ": keep-alive\n\n:\ndata: x\n: inside a block\n\n",
                   {{"x", "-", "", ""}}},
        ParserCase{"MultiLineDataJoinsWithLineFeeds", "data: {\"a\":\ndata:  1}\n\n", {{"{\"a\":\n 1}", "-", "", ""}}},
        ParserCase{"OnlyOneSpaceAfterTheColonIsRemoved", "data:x\ndata:  y\n\n", {{"x\n y", "-", "", ""}}},
        ParserCase{"AnIdWithoutDataIsNotDispatchedButKeptAsLastId", "id: 5\n\ndata: x\n\n",
                   {{"x", "-", "5", ""}}},
        ParserCase{"AnEmptyIdClearsTheLastId", "id: 5\ndata: a\n\nid\ndata: b\n\n",
                   {{"a", "5", "5", ""}, {"b", "", "", ""}}},
        ParserCase{"AnIdWithNulIsIgnored", QByteArray("id: a\0b\ndata: x\n\n", 18), {{"x", "-", "", ""}}},
        ParserCase{"EventTypeIsKeptPerBlock", "event: ping\ndata: 1\n\ndata: 2\n\n",
                   {{"1", "-", "", "ping"}, {"2", "-", "", ""}}},
        ParserCase{"RetryWithDigitsSetsTheReconnectionTime", "retry: 1500\n\nretry: 2x\n\ndata: x\n\n",
                   {{"x", "-", "", ""}}, 1500},
        ParserCase{"UnknownFieldsAndBareNamesAreIgnored", "foo: bar\nbaz\ndata\n\n", {{"", "-", "", ""}}},
        ParserCase{"ABlockCutOffByTheEndIsNotDispatched", "data: whole\n\ndata: cut off", {{"whole", "-", "", ""}}},
        ParserCase{"AByteOrderMarkAtTheStartIsSkipped", "\xEF\xBB\xBF" "data: x\n\n", {{"x", "-", "", ""}}},
        ParserCase{"NonAsciiBytesPassThrough", "data: \xC3\xA9t\xC3\xA9\n\n", {{"\xC3\xA9t\xC3\xA9", "-", "", ""}}}),
    [](const ::testing::TestParamInfo<ParserCase> &caseInfo) { return std::string(caseInfo.param.name); });

namespace {

// Small limits, so each case shows the rule with a few bytes.
constexpr ServerSentEventParser::Limits sseSmallLimits{.maxLineBytes = 16, .maxBlockBytes = 32};

struct OversizeCase {
    const char *name;
    QByteArray stream;
    QList<QByteArray> dispatched; // the data of the blocks that came through
    // Compared in order and as exact text, with one entry for each dropped block and not for each
    // long line.
    QList<QString> reports;
};

class ServerSentEventLimits : public ::testing::TestWithParam<OversizeCase> {};

QList<QByteArray> sseBlockData(const QList<ServerSentEvent> &blocks)
{
    QList<QByteArray> data;
    for (const ServerSentEvent &block : blocks)
        data.append(block.data());
    return data;
}

// The numbers in both texts are the values of sseSmallLimits, so they have to change together.
const QString sseLongLineReport = QStringLiteral("Dropped an event-stream line longer than 16 bytes.");
const QString sseLargeBlockReport = QStringLiteral("Dropped an event-stream block larger than 32 bytes.");

} // namespace

TEST_P(ServerSentEventLimits, DropsTheOversizedBlockReportsItOnceAndResumesAfterTheNextBlankLine)
{
    const OversizeCase &c = GetParam();
    ServerSentEventParser whole(sseSmallLimits);
    EXPECT_EQ(sseBlockData(whole.feed(c.stream)), c.dispatched);
    EXPECT_EQ(whole.takeDropReports(), c.reports);
    // Taking the reports also clears them.
    EXPECT_TRUE(whole.takeDropReports().isEmpty());
    EXPECT_LE(whole.pendingBytes(), sseSmallLimits.maxLineBytes);

    ServerSentEventParser byteByByte(sseSmallLimits);
    QList<QByteArray> dispatched;
    for (qsizetype i = 0; i < c.stream.size(); ++i) {
        dispatched += sseBlockData(byteByByte.feed(c.stream.mid(i, 1)));
        // Checking after every byte also catches a buffer that grows past the limit and shrinks
        // again later.
        EXPECT_LE(byteByByte.pendingBytes(), sseSmallLimits.maxLineBytes);
    }
    EXPECT_EQ(dispatched, c.dispatched);
    EXPECT_EQ(byteByByte.takeDropReports(), c.reports);
}

// "data: 0123456789" is 6 + 10 = 16 bytes and just passes, so the field name counts towards the
// line limit. In BlockOverItsLimitIsDropped no line is longer than 14 bytes, but the joined data
// would be 8+1+8+1+8+1+6 = 33 bytes, one over 32. A block that never ends is reported without
// waiting for its blank line.
INSTANTIATE_TEST_SUITE_P(
    Caps, ServerSentEventLimits,
    ::testing::Values(
        OversizeCase{"LineAtTheLimitPasses", "data: 0123456789\n\n", {"0123456789"}, {}},
        OversizeCase{"LongLineDropsItsBlock",
                     "data: kept\n\ndata: one\ndata: 0123456789abcdef\ndata: after\n\ndata: next\n\n",
                     {"kept", "next"}, {sseLongLineReport}},
        OversizeCase{"LongLineWithoutAnEndIsNeverKept", "data: " + QByteArray(200, 'x'), {}, {sseLongLineReport}},
        OversizeCase{"TwoLongLinesInOneBlockAreOneReport",
                     "data: " + QByteArray(40, 'x') + "\ndata: " + QByteArray(40, 'y') + "\n\ndata: ok\n\n", {"ok"},
                     {sseLongLineReport}},
        OversizeCase{"BlockOverItsLimitIsDropped", "data: aaaaaaaa\ndata: bbbbbbbb\ndata: cccccccc\ndata: dddddd\n\ndata: ok\n\n",
                     {"ok"}, {sseLargeBlockReport}},
        OversizeCase{"BlockThatNeverEndsStaysBounded",
                     "data: aaaaaaaa\ndata: bbbbbbbb\ndata: cccccccc\ndata: dddddddd\ndata: eeeeeeee\ndata: ffff\n",
                     {}, {sseLargeBlockReport}},
        OversizeCase{"EachDroppedBlockIsReported",
                     "data: " + QByteArray(20, 'x') + "\n\ndata: ok\n\ndata: " + QByteArray(20, 'y') + "\r\n\r\n",
                     {"ok"}, {sseLongLineReport, sseLongLineReport}}),
    [](const ::testing::TestParamInfo<OversizeCase> &testCase) { return std::string(testCase.param.name); });
