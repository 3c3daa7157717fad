/*
 * Exercises the path that viewer song requests take from JSON text through the request stores to
 * the controllers, for Spotify tracks and for music links. The first tests turn single entries
 * into objects and back and fix which bad values are replaced and which refuse the entry. The
 * fixture tests then use real files in a temporary folder, where one unreadable entry must cost
 * neither its neighbours nor the settings. The last ones run controllers on those stores and look
 * at what reaches the disk, when a change is announced and what is logged when a write fails.
 */
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/music_link_request_store.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/data/spotify_request_store.h"

#include "music_test_requests.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/await_task.h"
#include "support/failure_text.h"
#include "support/virtual_clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Opening with WriteOnly empties an existing file, so the bytes given are the whole content. The
// file is closed when the helper returns, which puts the bytes on disk before a store reads them.
// The ASSERT leaves just this helper: after a failed open the calling test carries on.
void writeMusicTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Where the message handler puts warnings. It points at a local list of the running test, so it
// has to be null again before that list goes away.
QStringList *capturedMusicWarnings = nullptr;

// Qt takes a plain function pointer as message handler, which rules out a capturing lambda and is
// why the list is reached through a global. While this handler is installed, messages of other
// types are swallowed, not passed on.
void captureMusicWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && capturedMusicWarnings)
        capturedMusicWarnings->append(message);
}

} // namespace

TEST(SpotifySongRequestRecord, WritesAndReadsBackTheSameRequest)
{
    // The time is in microseconds since 1970: 1'700'000'000 s is 2023-11-14 22:13:20 UTC, and the
    // remaining 123'456 µs must show up as the six decimals checked below.
    const SpotifySongRequest request =
        spotifyTestRequest(QStringLiteral("7"), SpotifySongRequestStatus::played, 1'700'000'000'123'456)
            .copyWith({.queueOrderKey = 42, .endedAt = UtcTime::fromMicros(1'700'000'100'000'000),
                       .actionBy = QStringLiteral("Streamer"), .error = QStringLiteral("late")});
    const Json json = request.toJson();
    // The written order of keys counts. Sorted by name, "actionBy" would come before "id", so this
    // fails if the JSON type stops keeping insertion order.
    EXPECT_EQ(json.begin().key(), "id");
    EXPECT_EQ(json["requestedAt"], "2023-11-14T22:13:20.123456Z");
    // The round trip goes through real text, not just the JSON object, so a value lost in dumping
    // or parsing shows up too.
    const SpotifySongRequest back = SpotifySongRequest::fromJson(parseJson(dumpJson(json)));
    EXPECT_EQ(back.toJson(), json);
}

TEST(SpotifySongRequestRecord, ReadsLenientFieldsAndRefusesBrokenEntries)
{
    // An unusable value inside a well-formed entry falls back instead of refusing it: an unknown
    // status becomes queued, an unknown platform twitch, a missing time the epoch, and the 3 among
    // the artists is dropped. Numbers differ by field: the duration is rounded (1500.6 gives
    // 1501), while the order key is cut (9.7 gives 9).
    const SpotifySongRequest request = SpotifySongRequest::fromJson(parseJson(std::string_view(
        R"({"id":"a","status":"dancing","track":{"artists":["A",3,"B"],"durationMs":1500.6,"explicit":"yes"},)"
        R"("requester":{"platform":"myspace"},"queueOrderKey":9.7})")));
    EXPECT_EQ(request.status(), SpotifySongRequestStatus::queued);
    EXPECT_EQ(request.requestedAt(), UtcTime::fromMicros(0));
    EXPECT_EQ(request.track().artists, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(request.track().durationMs, 1501);
    EXPECT_FALSE(request.track().explicitContent);
    EXPECT_EQ(request.track().name, QStringLiteral("Spotify track"));
    EXPECT_EQ(request.requester().platform, StreamPlatform::twitch);
    EXPECT_EQ(request.requester().userKey, QStringLiteral("unknown"));
    EXPECT_EQ(request.requester().displayName, QStringLiteral("Viewer"));
    EXPECT_EQ(request.queueOrderKey(), 9);

    // Track and requester must both be objects. Here the requester is absent; in the link entry
    // below the track is an array. Each kind of request names itself in its error text.
    EXPECT_EQ(failureTextOf([] { SpotifySongRequest::fromJson(parseJson(std::string_view(R"({"id":"a","track":{}})"))); }),
              QStringLiteral("FormatException: Invalid Spotify request history entry."));
    EXPECT_EQ(failureTextOf([] {
                  MusicLinkRequest::fromJson(parseJson(std::string_view(R"({"id":"a","track":[],"requester":{}})")));
              }),
              QStringLiteral("FormatException: Invalid Music Link request history entry."));
    // An id that is a number is refused as well. Just the fact of a failure is checked, so the
    // wording is free to change.
    EXPECT_FALSE(failureTextOf([] {
                     SpotifySongRequest::fromJson(
                         parseJson(std::string_view(R"({"id":5,"track":{},"requester":{}})")));
                 }).isEmpty());
}

// One number as it would stand in the file, with what each of the two fields must make of it.
struct RequestIntegerCase {
    const char *name;
    const char *value; // JSON text of "queueOrderKey" and of the track's "durationMs"
    std::optional<qint64> queueOrderKey; // absent: the entry is refused
    std::optional<qint64> durationMs;    // of a Spotify track: absent when no integer can hold it
};

// gtest finds this by argument lookup and prints the name in failures; without it the row would
// appear as raw bytes.
void PrintTo(const RequestIntegerCase &row, std::ostream *out) { *out << row.name; }

class SongRequestIntegers : public ::testing::TestWithParam<RequestIntegerCase> {};

// Whole numbers of a request file are checked before they become integers:
// the order key refuses the entry, the track's duration is left out.
TEST_P(SongRequestIntegers, AreCheckedBeforeTheyBecomeIntegers)
{
    const RequestIntegerCase &row = GetParam();
    const std::string value(row.value);
    // The number is pasted in as text so that the parser sees it exactly as written. A qint64
    // could not even hold 9223372036854775808.
    const Json withDuration = parseJson(R"({"id":"a","track":{"durationMs":)" + value + R"(},"requester":{}})");
    // An empty optional in the row means the track must come back without a duration, while the
    // entry itself still loads.
    EXPECT_EQ(SpotifySongRequest::fromJson(withDuration).track().durationMs, row.durationMs);
    const Json withKey = parseJson(R"({"id":"a","track":{},"requester":{},"queueOrderKey":)" + value + "}");
    if (row.queueOrderKey) {
        // This also covers the extreme that fits: 9223372036854775807 has to survive to the last
        // digit, so the key must not pass through a double on its way.
        EXPECT_EQ(SpotifySongRequest::fromJson(withKey).queueOrderKey(), row.queueOrderKey);
    } else {
        EXPECT_EQ(failureTextOf([&] { SpotifySongRequest::fromJson(withKey); }),
                  QStringLiteral("FormatException: Invalid value of \"queueOrderKey\"."));
    }
}

// The fraction row shows the two conversions side by side: 9.5 is cut to 9 for the key and rounded
// to 10 for the duration. Negative numbers pass unchanged in both fields. The rows at and beyond
// 2^63 guard the conversion itself, since casting a real that is out of range to an integer is
// undefined in C++.
INSTANTIATE_TEST_SUITE_P(
    Values, SongRequestIntegers,
    ::testing::Values(
        RequestIntegerCase{"whole", "42", 42, 42}, RequestIntegerCase{"fraction", "9.5", 9, 10},
        RequestIntegerCase{"negative", "-3", -3, -3},
        RequestIntegerCase{"largest", "9223372036854775807", std::numeric_limits<qint64>::max(),
                           // as a real, 2^63: one past the largest
                           std::nullopt},
        RequestIntegerCase{"onePastLargest", "9223372036854775808", std::nullopt, std::nullopt},
        RequestIntegerCase{"hugeExponent", "1e300", std::nullopt, std::nullopt},
        RequestIntegerCase{"hugeNegativeExponent", "-1e300", std::nullopt, std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(SpotifySongRequestRecord, CopyWithKeepsWhatIsNotGivenAndClearsTheError)
{
    const SpotifySongRequest failed = spotifyTestRequest(QStringLiteral("1"), SpotifySongRequestStatus::failed, 5)
                                          .copyWith({.queueOrderKey = 3, .error = QStringLiteral("boom")});
    // A field left out of the changes means "keep", as the order key 3 shows. An absent error
    // therefore cannot mean "remove it", and removal needs the separate clearError flag.
    const SpotifySongRequest retried = failed.copyWith({.status = SpotifySongRequestStatus::queued, .clearError = true});
    EXPECT_EQ(retried.queueOrderKey(), 3);
    EXPECT_FALSE(retried.error().has_value());
    EXPECT_EQ(retried.status(), SpotifySongRequestStatus::queued);
}

// Gives each test an empty data folder with both stores on it; the two request files live side by
// side in that folder.
class MusicRequestFilesTest : public testing::Test {
protected:
    // Must stay above the stores: members are built in this order, and the stores ask the folder
    // for its path. On the way out the stores go first and the folder with its files last.
    QTemporaryDir folder;
    VirtualClock clock;
    SpotifyRequestStore spotifyStore{folder.path()};
    MusicLinkRequestStore linkStore{folder.path()};
};

TEST_F(MusicRequestFilesTest, MissingFilesGiveDefaults)
{
    // Nothing has been written yet. Reading must still succeed, with an empty history and default
    // settings, because that is the state of a new installation.
    const SpotifyRequestStoredState spotify = awaitTask(spotifyStore.read());
    EXPECT_TRUE(spotify.history.isEmpty());
    EXPECT_EQ(spotify.settings.queueLimit(), 25);
    const MusicLinkStoredState links = awaitTask(linkStore.read());
    EXPECT_TRUE(links.history.isEmpty());
    EXPECT_TRUE(links.settings.enabled());
    EXPECT_EQ(links.settings.youtubeLinkPolicy(), YouTubeLinkPolicy::allYouTube);
}

TEST_F(MusicRequestFilesTest, SpotifyFileKeepsTheNewest250AndRoundTrips)
{
    // Ids 0 to 250 with rising times make 251 requests, one more than is kept. After the round
    // trip "0", the oldest, is gone, and the list runs from "1" to "250" in the order it was
    // given.
    QList<SpotifySongRequest> requests;
    for (int i = 0; i < 251; ++i)
        requests.append(spotifyTestRequest(QString::number(i), SpotifySongRequestStatus::played, 1000 + i));
    const SpotifyRequestSettings settings = SpotifyRequestSettings().copyWith({.queueLimit = 7, .allowExplicit = true});
    awaitTask(spotifyStore.write(requests, settings));
    const SpotifyRequestStoredState read = awaitTask(spotifyStore.read());
    // Stops the test on a wrong size, because first() and last() must not be called on an empty
    // list. The test sees the result of write and read together, so it does not tell which of them
    // trims.
    ASSERT_EQ(read.history.size(), 250);
    EXPECT_EQ(read.history.first().id(), QStringLiteral("1"));
    EXPECT_EQ(read.history.last().id(), QStringLiteral("250"));
    EXPECT_TRUE(read.settings.allowExplicit());
    EXPECT_EQ(read.settings.queueLimit(), 7);
}

namespace {

// A request file with one entry that cannot be read among readable ones.
struct BrokenEntryCase {
    const char *name;
    const char *brokenEntry; // JSON of the history entry between "a" and "b"
};

void PrintTo(const BrokenEntryCase &row, std::ostream *out) { *out << row.name; }

// The fixture already is a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class MusicRequestBrokenEntries : public MusicRequestFilesTest,
                                  public testing::WithParamInterface<BrokenEntryCase> {};

// Builds a whole request file with the broken entry in the middle, so a reader that stops at the
// first bad entry loses "b" and one that gives up altogether loses "a" too.
QByteArray musicFileWithBrokenEntry(const char *settings, const char *broken)
{
    // Left without its closing brace on purpose: each use below appends its own id and then closes
    // the object.
    const QByteArray good = R"({"track":{},"requester":{},"status":"played","requestedAt":"2026-01-01T00:00:00.000Z")";
    return QByteArray(R"({"settings":)") + settings + R"(,"history":[)" + good + R"(,"id":"a"},)" + broken + ","
           + good + R"(,"id":"b"}]})";
}

} // namespace

// One entry that cannot be read is skipped: the other entries and the
// settings survive, and the next write keeps them.
TEST_P(MusicRequestBrokenEntries, LoseNothingElse)
{
    const char *broken = GetParam().brokenEntry;
    // The same broken entry is put into both files, so both kinds of request have to refuse it.
    // The limit 7 differs from the default 25, which shows that the settings were read and not
    // replaced by defaults.
    writeMusicTestFile(spotifyStore.filePath(), musicFileWithBrokenEntry(R"({"queueLimit":7})", broken));
    const SpotifyRequestStoredState spotify = awaitTask(spotifyStore.read());
    ASSERT_EQ(spotify.history.size(), 2);
    EXPECT_EQ(spotify.history[0].id(), QStringLiteral("a"));
    EXPECT_EQ(spotify.history[1].id(), QStringLiteral("b"));
    // The count tells the caller that something was left out, which the shorter history alone
    // would not reveal.
    EXPECT_EQ(spotify.skippedEntries, 1);
    EXPECT_EQ(spotify.settings.queueLimit(), 7);

    writeMusicTestFile(linkStore.filePath(), musicFileWithBrokenEntry(R"({"allowVk":false})", broken));
    const MusicLinkStoredState links = awaitTask(linkStore.read());
    ASSERT_EQ(links.history.size(), 2);
    EXPECT_EQ(links.skippedEntries, 1);
    EXPECT_FALSE(links.settings.allowVk());
    // "allowYouTube" is not in the file, so it takes its default of true next to the stored false
    // of "allowVk".
    EXPECT_TRUE(links.settings.allowYouTube());

    // Written back, what was read is all there.
    awaitTask(linkStore.write(links.history, links.settings));
    // The count is back to 0 because the write saved just the two entries that had been read. The
    // broken one is therefore gone from the file after the first write.
    const MusicLinkStoredState again = awaitTask(linkStore.read());
    EXPECT_EQ(again.history.size(), 2);
    EXPECT_EQ(again.skippedEntries, 0);
    EXPECT_FALSE(again.settings.allowVk());
}

// Each row breaks the entry at another place: a track that is text, an entry that is no object, a
// text field or time holding a number, and order keys that do not fit 64 bits, once by far and
// once by one. All other parts of each object are valid, so the named fault alone must cause the
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Entries, MusicRequestBrokenEntries,
    testing::Values(BrokenEntryCase{"trackNotAnObject", R"({"id":"x","track":"song","requester":{}})"},
                    BrokenEntryCase{"notAnObject", "7"},
                    BrokenEntryCase{"textFieldOfWrongType", R"({"id":"x","track":{},"requester":{},"actionBy":3})"},
                    BrokenEntryCase{"orderKeyBeyond64Bits",
                                    R"({"id":"x","track":{},"requester":{},"queueOrderKey":1e300})"},
                    BrokenEntryCase{"orderKeyOnePastLargest",
                                    R"({"id":"x","track":{},"requester":{},"queueOrderKey":9223372036854775808})"},
                    BrokenEntryCase{"timeNotText", R"({"id":"x","track":{},"requester":{},"requestedAt":5})"}));

TEST_F(MusicRequestFilesTest, EntriesWithoutAnIdAreDroppedWithoutCountingAsBroken)
{
    // An empty id is still text, so this entry is not malformed; it is merely left out. That is
    // why the count of skipped entries stays 0 here, unlike for an entry that fails to parse.
    writeMusicTestFile(linkStore.filePath(),
                       R"({"settings":{"allowVk":false,"youtubeLinkPolicy":"musicOnly"},)"
                       R"("history":[{"id":"","track":{},"requester":{}},{"id":"l1","track":{},"requester":{}}]})");
    const MusicLinkStoredState links = awaitTask(linkStore.read());
    ASSERT_EQ(links.history.size(), 1);
    EXPECT_EQ(links.history.first().id(), QStringLiteral("l1"));
    EXPECT_EQ(links.skippedEntries, 0);
    EXPECT_EQ(links.settings.youtubeLinkPolicy(), YouTubeLinkPolicy::musicOnly);
}

TEST_F(MusicRequestFilesTest, ControllersEndARequestThatWasPlayingAtRestartAndStoreIt)
{
    // Fixes "now" at nine seconds after the epoch, so the end time the controller stamps can be
    // compared exactly.
    clock.setNow(UtcTime::fromMicros(9'000'000));
    // The API objects are needed just to build the controllers. Their address is port 1 of the
    // local machine and the token is a constant, so no real service is involved.
    SpotifyPrototypeApi spotifyApi([](bool) -> QCoro::Task<QString> { co_return QStringLiteral("t"); },
                                   QStringLiteral("http://127.0.0.1:1/api"), clock);
    FakeSpotifyDesktopControl desktop;
    MusicLinkApi linkApi([](bool) -> QCoro::Task<QString> { co_return QStringLiteral("t"); },
                         QStringLiteral("http://127.0.0.1:1/api"), clock);
    // The state is handed over as if it had been loaded at start-up. The file itself does not
    // exist yet, so what is read from the store later was put there by the controller.
    SpotifySongRequestController spotify(
        spotifyApi, desktop, {SpotifyRequestSettings(), {spotifyTestRequest(QStringLiteral("s"), SpotifySongRequestStatus::playing, 10)}},
        spotifyStore, clock);
    MusicLinkRequestController links(
        linkApi,
        {MusicLinkSettings(),
         {linkTestRequest(QStringLiteral("l"), SpotifySongRequestStatus::playing, 10),
          linkTestRequest(QStringLiteral("q"), SpotifySongRequestStatus::queued, 20)}},
        linkStore, clock);
    // Initializing is what ends the interrupted request and saves it. Nobody else calls write in
    // this test.
    awaitTask(spotify.initialize());
    awaitTask(links.initialize());

    // value(0) gives a default request when the list is empty, so a missing write ends in failed
    // checks instead of an access past the end.
    const SpotifySongRequest ended = awaitTask(spotifyStore.read()).history.value(0);
    EXPECT_EQ(ended.status(), SpotifySongRequestStatus::skipped);
    EXPECT_EQ(ended.endedAt(), UtcTime::fromMicros(9'000'000));
    EXPECT_EQ(ended.actionBy(), QStringLiteral("Lumora restart"));
    const MusicLinkStoredState storedLinks = awaitTask(linkStore.read());
    ASSERT_EQ(storedLinks.history.size(), 2);
    // Just the playing request is ended; the queued one keeps its status and stays in line for the
    // new session.
    EXPECT_EQ(storedLinks.history[0].status(), SpotifySongRequestStatus::skipped);
    EXPECT_EQ(storedLinks.history[1].status(), SpotifySongRequestStatus::queued);
    // The controller's own list starts with "q" although "l" is first in the file, so the two
    // orders must not be mixed up.
    EXPECT_EQ(links.history().first().id(), QStringLiteral("q"));
}

TEST_F(MusicRequestFilesTest, LinkSettingsUpdateIsStoredThenPublished)
{
    MusicLinkApi linkApi([](bool) -> QCoro::Task<QString> { co_return QStringLiteral("t"); },
                         QStringLiteral("http://127.0.0.1:1/api"), clock);
    MusicLinkRequestController links(linkApi, {}, linkStore, clock);
    int published = 0;
    // The slot reads the file while the signal is being delivered. If the controller announced the
    // change before the write had finished, it would find no file or the old value there.
    QObject::connect(&links, &MusicLinkRequestController::changed, &links, [&] {
        ++published;
        EXPECT_FALSE(awaitTask(linkStore.read()).settings.allowYouTube());
    });
    awaitTask(links.updateSettings(links.settings().copyWith({.allowYouTube = false})));
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(links.settings().allowYouTube());
    // After dispose an update may still be awaited without failing, but the signal must stay
    // silent: the count remains 1.
    links.dispose();
    awaitTask(links.updateSettings(links.settings().copyWith({.allowVk = false})));
    EXPECT_EQ(published, 1);
}

// A request file that cannot be written: each failed write is logged under
// the controller's tag, and the write after it first says it recovers from it.
TEST_F(MusicRequestFilesTest, AFailedWriteIsLoggedAndTheNextOneRecoversFromIt)
{
    // The data folder is a plain file: no request file can be written under it.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    // A file takes the place of the data folder, so opening anything below it fails on each
    // platform without touching permissions.
    writeMusicTestFile(blocked, "not a folder");
    SpotifyPrototypeApi spotifyApi([](bool) -> QCoro::Task<QString> { co_return QStringLiteral("t"); },
                                   QStringLiteral("http://127.0.0.1:1/api"), clock);
    FakeSpotifyDesktopControl desktop;
    MusicLinkApi linkApi([](bool) -> QCoro::Task<QString> { co_return QStringLiteral("t"); },
                         QStringLiteral("http://127.0.0.1:1/api"), clock);
    // Both controllers get stores rooted at the blocked path, so the fixture's two stores play no
    // part here.
    SpotifySongRequestController spotify(spotifyApi, desktop, {}, SpotifyRequestStore(blocked), clock);
    MusicLinkRequestController links(linkApi, {}, MusicLinkRequestStore(blocked), clock);

    // One controller's log tag, the file its error must name, and the action that makes it write
    // twice in a row. The action captures the controllers by reference and has to run while they
    // live.
    struct Case {
        const char *tag;
        const char *fileName;
        std::function<void()> writeTwice;
    };
    const Case cases[] = {
        {"[DazuzOror][Links] ", "music_link_requests.json",
         [&] {
             awaitTask(links.updateSettings(links.settings().copyWith({.allowVk = false})));
             awaitTask(links.updateSettings(links.settings().copyWith({.allowYandex = false})));
         }},
        {"[DazuzOror][Spotify] ", "spotify_song_requests.json",
         [&] {
             // Saving unchanged settings still writes the file; if the controller skipped equal
             // settings, this case would log nothing.
             awaitTask(spotify.updateSettings(spotify.settings()));
             awaitTask(spotify.updateSettings(spotify.settings()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        QStringList warnings;
        // The list is set before the handler goes in and cleared after the old handler is back, so
        // the handler cannot run with a pointer to a list that has gone.
        capturedMusicWarnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(captureMusicWarning);
        c.writeTwice();
        qInstallMessageHandler(previous);
        capturedMusicWarnings = nullptr;

        const QString tag = QString::fromLatin1(c.tag);
        // Drops warnings that come from elsewhere, such as Qt itself. The tag has to be escaped
        // because its square brackets would otherwise be read as character classes.
        warnings = warnings.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(tag)));
        const QString failed = tag + QStringLiteral("persistence failed: ");
        const QString recovering = tag + QStringLiteral("previous persistence failed; recovering: ");
        // Two failed writes give three lines: the first failure, then the second attempt's notice
        // that it recovers from it, then the second failure. The ASSERT also guards the three
        // indexes used below.
        ASSERT_EQ(warnings.size(), 3) << warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(warnings[0].startsWith(failed)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[1].startsWith(recovering)) << warnings[1].toStdString();
        EXPECT_TRUE(warnings[2].startsWith(failed)) << warnings[2].toStdString();
        // Each line carries the write's error, which names the file.
        const QString error = warnings[0].mid(failed.size());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.fileName))) << error.toStdString();
        // The notice repeats the first error word for word, so the controller has to keep that
        // error until the next write.
        EXPECT_EQ(warnings[1].mid(recovering.size()), error);
    }
    spotify.dispose();
    links.dispose();
}
