/*
 * Runs the stream marker service against a real temporary SQLite database and a clock that the
 * tests advance by hand. A marker's moment is its capture time plus an adjustment, and its
 * position in a stream is that moment minus the stream's media start. Several tests check both the
 * marker the service returns and the one read back, because the two differ in platform order and
 * in offset precision. The offsets table is also counted directly, to show that previews, updates
 * and removals leave no stray rows.
 */
#include "features/stream_markers/application/stream_marker_service.h"
#include "features/stream_markers/data/sqlite_stream_marker_repository.h"

#include "support/await_task.h"
#include "support/virtual_clock.h"

#include "core/common/id_generator.h"
#include "core/sessions/domain/lumora_session.h"
#include "core/storage/database/lumora_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Common origin of the clock and the sessions, so expected offsets are plain differences from it.
const UtcTime markerTestBase = UtcTime::fromMicros(1'700'000'000'000'000);

// Offsets are measured from mediaStartedAt, while startedAt says when the stream joined the
// session. The live id follows from the platform, such as "live-kick".
PlatformStream markerTestStream(QString id, StreamPlatform platform, std::optional<UtcTime> mediaStartedAt,
                                UtcTime startedAt, std::optional<UtcTime> endedAt = std::nullopt)
{
    return PlatformStream(std::move(id), platform, QStringLiteral("live-") + toName(platform), mediaStartedAt,
                          startedAt, endedAt);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder,
// database and clock.
class StreamMarkerServiceTest : public ::testing::Test {
protected:
    StreamMarkerServiceTest()
    {
        // Built bottom up: the repository needs the open database, and the service needs the
        // repository.
        database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
        repository = std::make_unique<SqliteStreamMarkerRepository>(*database);
        service = std::make_unique<StreamMarkerService>(*repository, ids, clock);
    }
    ~StreamMarkerServiceTest() override { awaitTask(database->close()); }

    // The default session is given no streams, for tests where positions don't matter.
    StreamMarker create(std::chrono::microseconds adjustment, UtcTime capturedAt,
                        std::optional<QString> description = std::nullopt,
                        const LumoraSession &session = LumoraSession(QStringLiteral("session-1"), markerTestBase))
    {
        return awaitTask(
            service->create(adjustment, capturedAt, StreamMarkerAuthor::streamer(), std::move(description), session));
    }
    // Counts the rows of all markers, so rows left behind by an update or a removal show up too.
    qint64 offsetRowCount()
    {
        return awaitTask(database->select(QStringLiteral("SELECT COUNT(*) AS n FROM stream_marker_platform_offsets")))
            .first()
            .integer(u"n");
    }

    // Declared first and so destroyed last, after everything that uses the database file in it.
    QTemporaryDir directory;
    // Must stand before ids, which is initialised from it.
    VirtualClock clock{markerTestBase};
    MonotonicIdGenerator ids{clock};
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteStreamMarkerRepository> repository;
    std::unique_ptr<StreamMarkerService> service;
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct DescriptionCase {
    const char *name;
    std::optional<QString> given;
    std::optional<QString> stored;
};

class StreamMarkerDescriptionTest : public StreamMarkerServiceTest,
                                    public ::testing::WithParamInterface<DescriptionCase> {};

// Compares the returned and the stored text with the same expectation, so normalising only one of
// them fails.
TEST_P(StreamMarkerDescriptionTest, IsNormalisedAndStoredAsNormalised)
{
    const StreamMarker created = create(0s, markerTestBase, GetParam().given);
    EXPECT_EQ(created.description(), GetParam().stored);
    const std::optional<StreamMarker> stored = awaitTask(service->findById(created.markerId()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->description(), GetParam().stored);
}

// Blank text becomes no description. The last case fixes the order of the steps: one blank and 501
// letters must give 500 letters, so the text is trimmed before it is cut; cutting first would
// leave 499.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, StreamMarkerDescriptionTest,
    ::testing::Values(DescriptionCase{"none", std::nullopt, std::nullopt},
                      DescriptionCase{"blanks", QStringLiteral("  \t "), std::nullopt},
                      DescriptionCase{"trimmed", QStringLiteral("  big play \n"), QStringLiteral("big play")},
                      DescriptionCase{"exactly500", QString(500, QLatin1Char('a')), QString(500, QLatin1Char('a'))},
                      DescriptionCase{"cutAt500", QStringLiteral(" ") + QString(501, QLatin1Char('b')),
                                      QString(500, QLatin1Char('b'))}),
    [](const ::testing::TestParamInfo<DescriptionCase> &row) { return std::string(row.param.name); });

TEST_F(StreamMarkerServiceTest, CreateStoresAMarkerWithItsPositionsAndReadsItBack)
{
    // Set apart from the capture time of 90 s, so the check of createdAt shows that it comes from
    // the clock.
    clock.advance(5s);
    const UtcTime capturedAt = markerTestBase + 90s;
    // Kick is listed before YouTube, so the order expected below can't come from the session's own
    // order. Its media starts 1234 microseconds late to expose how offsets are rounded.
    const LumoraSession session(
        QStringLiteral("session-1"), markerTestBase, std::nullopt, true,
        {markerTestStream(QStringLiteral("s-kick"), StreamPlatform::kick, markerTestBase + 1234us, markerTestBase),
         markerTestStream(QStringLiteral("s-yt"), StreamPlatform::youtube, markerTestBase, markerTestBase)});
    const StreamMarkerAuthor moderator(StreamMarkerAuthorRole::moderator, QStringLiteral("Ann"), QStringLiteral("m1"));

    const StreamMarker created =
        awaitTask(service->create(-10s, capturedAt, moderator, QStringLiteral("goal"), session));

    EXPECT_TRUE(created.markerId().startsWith(u"marker-"));
    // 90 s less 10 s puts the marked moment 80 s after the base.
    EXPECT_EQ(created.markedAt(), capturedAt - 10s);
    EXPECT_EQ(created.adjustment(), -10s);
    EXPECT_EQ(created.createdAt(), markerTestBase + 5s);
    EXPECT_EQ(created.updatedAt(), created.createdAt());
    // Computed: fixed platform order, to the microsecond.
    ASSERT_EQ(created.platformTimestamps().size(), 2);
    EXPECT_EQ(created.platformTimestamps()[0].platform, StreamPlatform::youtube);
    EXPECT_EQ(created.platformTimestamps()[1].platform, StreamPlatform::kick);
    // That is 79,998,766 microseconds, still unrounded in the returned marker.
    EXPECT_EQ(created.platformTimestamps()[1].offset, 80s - 1234us);

    const std::optional<StreamMarker> stored = awaitTask(service->findById(created.markerId()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sessionId(), u"session-1");
    EXPECT_EQ(stored->capturedAt(), capturedAt);
    EXPECT_EQ(stored->markedAt(), created.markedAt());
    EXPECT_EQ(stored->createdBy().role(), StreamMarkerAuthorRole::moderator);
    EXPECT_EQ(stored->createdBy().displayName(), u"Ann");
    EXPECT_EQ(stored->createdBy().moderatorUserId(), QStringLiteral("m1"));
    // Read back: by platform name, offsets in whole milliseconds.
    ASSERT_EQ(stored->platformTimestamps().size(), 2);
    EXPECT_EQ(stored->platformTimestamps()[0].platform, StreamPlatform::kick);
    // The same offset is cut down to 79,998 ms. Rounding to the nearest millisecond would give
    // 79,999.
    EXPECT_EQ(stored->platformTimestamps()[0].offset, 80s - 2ms);
    EXPECT_EQ(stored->platformTimestamps()[0].streamId, u"s-kick");
    EXPECT_EQ(stored->platformTimestamps()[0].liveSessionId, QStringLiteral("live-kick"));
    EXPECT_EQ(stored->platformTimestamps()[1].platform, StreamPlatform::youtube);
    EXPECT_EQ(stored->platformTimestamps()[1].offset, 80s);

    // An unknown id gives an empty result, not an error.
    EXPECT_FALSE(awaitTask(service->findById(QStringLiteral("marker-unknown"))));
}

TEST_F(StreamMarkerServiceTest, PositionsCountOnlyStreamsWhoseMediaCoversTheMarkedMoment)
{
    // The preview below reaches this moment as a capture at 30 s plus an adjustment of 30 s.
    const UtcTime markedAt = markerTestBase + 60s;
    const LumoraSession session(
        QStringLiteral("session-1"), markerTestBase, std::nullopt, true,
        {// Media started exactly then: offset 0, counted.
         markerTestStream(QStringLiteral("yt"), StreamPlatform::youtube, markedAt, markerTestBase),
         // Two Twitch streams cover it: the one that joined later wins.
         markerTestStream(QStringLiteral("tw-late"), StreamPlatform::twitch, markerTestBase + 10s,
                          markerTestBase + 10s),
         markerTestStream(QStringLiteral("tw-early"), StreamPlatform::twitch, markerTestBase, markerTestBase),
         // Ended exactly then: counted; ended a microsecond before: not.
         markerTestStream(QStringLiteral("tt-ended-before"), StreamPlatform::tiktok, markerTestBase,
                          markerTestBase + 20s, markedAt - 1us),
         markerTestStream(QStringLiteral("kick-ended-then"), StreamPlatform::kick, markerTestBase, markerTestBase,
                          markedAt),
         // No media start: never counted.
         markerTestStream(QStringLiteral("tt-no-media"), StreamPlatform::tiktok, std::nullopt, markerTestBase)});

    const QList<StreamMarkerPlatformTimestamp> timestamps = service->previewTimestamps(30s, markerTestBase + 30s, session);

    // Three of the six streams remain: one each for YouTube, Twitch and Kick, and none for TikTok.
    ASSERT_EQ(timestamps.size(), 3);
    EXPECT_EQ(timestamps[0].streamId, u"yt");
    EXPECT_EQ(timestamps[0].offset, 0us);
    EXPECT_EQ(timestamps[1].streamId, u"tw-late");
    // 60 s less the media start at 10 s; the earlier Twitch stream would have given 60 s. The
    // later one is listed first, so simply taking the last match would fail here.
    EXPECT_EQ(timestamps[1].offset, 50s);
    EXPECT_EQ(timestamps[2].streamId, u"kick-ended-then");
    EXPECT_EQ(offsetRowCount(), 0) << "a preview stores nothing";

    // Before every media start: a marker of the session only, still stored.
    const StreamMarker early = create(0s, markerTestBase - 1s, std::nullopt, session);
    // A moment outside every stream gives an empty list and doesn't stop the marker from being
    // created.
    EXPECT_TRUE(early.platformTimestamps().isEmpty());
    EXPECT_EQ(awaitTask(service->forSession(QStringLiteral("session-1"))).size(), 1);
}

// Updates a marker against a session whose streams have changed. Identity, capture time and author
// must come from the old marker, and the positions from the new session.
TEST_F(StreamMarkerServiceTest, UpdateKeepsIdentityCaptureAndAuthorAndReplacesPositions)
{
    const LumoraSession before(
        QStringLiteral("session-1"), markerTestBase, std::nullopt, true,
        {markerTestStream(QStringLiteral("yt"), StreamPlatform::youtube, markerTestBase, markerTestBase)});
    const StreamMarkerAuthor moderator(StreamMarkerAuthorRole::moderator, QStringLiteral("Ann"), QStringLiteral("m1"));
    const StreamMarker created =
        awaitTask(service->create(0s, markerTestBase + 100s, moderator, QStringLiteral("first"), before));
    // Makes sure there is an old row to replace, otherwise the final count would prove nothing.
    ASSERT_EQ(offsetRowCount(), 1);

    // Moves the clock so that updatedAt must differ from the kept createdAt.
    clock.advance(30s);
    const LumoraSession after(
        QStringLiteral("session-1"), markerTestBase, std::nullopt, true,
        {markerTestStream(QStringLiteral("tw"), StreamPlatform::twitch, markerTestBase + 50s, markerTestBase + 50s),
         markerTestStream(QStringLiteral("kick"), StreamPlatform::kick, markerTestBase + 40s, markerTestBase)});
    // The new moment is 100 s less 20 s, so 80 s after the base, which both new streams cover.
    const StreamMarker updated = awaitTask(service->update(-20s, QStringLiteral("  "), created, after));

    EXPECT_EQ(updated.markerId(), created.markerId());
    EXPECT_EQ(updated.capturedAt(), created.capturedAt());
    EXPECT_EQ(updated.createdAt(), created.createdAt());
    EXPECT_EQ(updated.createdBy().displayName(), u"Ann");
    EXPECT_EQ(updated.markedAt(), markerTestBase + 80s);
    EXPECT_EQ(updated.updatedAt(), markerTestBase + 30s);
    EXPECT_FALSE(updated.description()) << "an empty text removes the description";

    const std::optional<StreamMarker> stored = awaitTask(service->findById(created.markerId()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->createdAt(), created.createdAt());
    EXPECT_EQ(stored->updatedAt(), markerTestBase + 30s);
    EXPECT_FALSE(stored->description());
    EXPECT_EQ(stored->createdBy().moderatorUserId(), QStringLiteral("m1"));
    ASSERT_EQ(stored->platformTimestamps().size(), 2);
    // Kick comes before Twitch by platform name, although the session lists Twitch first.
    EXPECT_EQ(stored->platformTimestamps()[0].streamId, u"kick");
    EXPECT_EQ(stored->platformTimestamps()[1].streamId, u"tw");
    // Three rows here would mean that the update had added positions without removing the old one.
    EXPECT_EQ(offsetRowCount(), 2) << "the YouTube row went away";
}

TEST_F(StreamMarkerServiceTest, ForSessionOrdersByMarkedThenCreatedTimeAndRemoveTakesThePositions)
{
    const LumoraSession session(
        QStringLiteral("session-1"), markerTestBase, std::nullopt, true,
        {markerTestStream(QStringLiteral("yt"), StreamPlatform::youtube, markerTestBase, markerTestBase)});
    // Created in the order late, early, tie, with the clock moved in between, so creation order
    // alone can't give the expected result.
    const StreamMarker late = create(0s, markerTestBase + 50s, QStringLiteral("late"), session);
    clock.advance(1s);
    const StreamMarker early = create(0s, markerTestBase + 10s, QStringLiteral("early"), session);
    clock.advance(1s);
    // 90 s less 40 s is 50 s, the same moment as the first marker, so only the creation time can
    // order the two.
    const StreamMarker tie = create(-40s, markerTestBase + 90s, QStringLiteral("tie, created later"), session);
    // Its moment at 5 s would come first in the list if the session filter failed. Its session is
    // given no streams, so it adds nothing to the offset count.
    create(0s, markerTestBase + 5s, QStringLiteral("other session"),
           LumoraSession(QStringLiteral("session-2"), markerTestBase));

    QStringList order;
    for (const StreamMarker &marker : awaitTask(service->forSession(QStringLiteral("session-1"))))
        order.append(marker.markerId());
    // The inner parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(order, (QStringList{early.markerId(), late.markerId(), tie.markerId()}));

    awaitTask(service->remove(late.markerId()));
    // Removing an unknown id must pass without an error and leave the other markers alone.
    awaitTask(service->remove(QStringLiteral("marker-unknown")));
    EXPECT_FALSE(awaitTask(service->findById(late.markerId())));
    EXPECT_EQ(awaitTask(service->forSession(QStringLiteral("session-1"))).size(), 2);
    // Each of the three markers had one YouTube position, and only the removed marker's row is
    // gone.
    EXPECT_EQ(offsetRowCount(), 2);
}

// Writes the row by SQL, past the service, to store an author that has an unrecognised role and a
// blank name. Reading it must still succeed, with the streamer's role and the default name in
// their place.
TEST_F(StreamMarkerServiceTest, StoredAuthorsFallBackToTheStreamer)
{
    awaitTask(database->execute(
        QStringLiteral("INSERT INTO stream_markers (marker_id, session_id, captured_at_us, marked_at_us, "
                       "created_at_us, updated_at_us, created_by_role, created_by_display_name) "
                       "VALUES ('marker-odd', 'session-1', 1, 1, 1, 1, 'admin', '   ')")));

    const std::optional<StreamMarker> stored = awaitTask(service->findById(QStringLiteral("marker-odd")));

    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->createdBy().role(), StreamMarkerAuthorRole::streamer);
    EXPECT_EQ(stored->createdBy().displayName(), u"Streamer");
    EXPECT_EQ(stored->createdBy().label(), u"Streamer");
    // Compared as text, so the order of the keys and the explicit null for the missing moderator
    // id are checked as well.
    EXPECT_EQ(dumpJson(stored->createdBy().toJson()),
              R"({"role":"streamer","displayName":"Streamer","moderatorUserId":null})");
}

} // namespace
