/*
 * Checks how the music queue turns loosely shaped JSON into rows, orders, viewers and addresses,
 * and how volume changes are thinned out before they are stored. Fields may be missing or of the
 * wrong type, and the tests fix what a function falls back to, often an empty optional. Table rows
 * run through one parameterised body per group; where the result is optional, the body first
 * asserts whether a value exists and then looks inside. The volume tests drive a throttle with a
 * virtual clock, so its windows pass without real waiting.
 */
#include "features/stream/domain/stream_music_queue_row_model.h"
#include "features/stream/domain/stream_music_queue_state.h"
#include "features/stream/domain/stream_music_volume_throttle.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

// Builds a request as it waits in the queue; the track stays an empty object unless a test needs
// its fields.
Json musicRequest(const char *id, const char *provider, Json track = Json::object())
{
    Json request{{"id", id}, {"provider", provider}, {"status", "queued"}, {"track", std::move(track)}};
    return request;
}

// Writes a reference as id/provider, so one comparison covers the order and both fields.
QStringList musicRefs(const QList<MusicQueueItemRef> &refs)
{
    QStringList list;
    for (const MusicQueueItemRef &ref : refs)
        list << ref.id + QLatin1Char('/') + ref.provider;
    return list;
}

} // namespace

// --- State normalisation --------------------------------------------------

struct MusicStateCase {
    const char *name;
    const char *state;
    bool nowPlaying;
    // Expected sizes after unusable entries are dropped and the history is cut, not the sizes
    // found in the JSON.
    qsizetype queue;
    qsizetype history;
    bool warning;
};

class MusicQueueStateReading : public ::testing::TestWithParam<MusicStateCase> {};

TEST_P(MusicQueueStateReading, ReadsTheMapLeniently)
{
    const MusicStateCase &row = GetParam();
    // A state that is not a map, such as the list [1,2], reads as an empty one instead of failing.
    const StreamMusicQueueState state = StreamMusicQueueState::fromWidgetState(parseJson(std::string_view(row.state)));
    EXPECT_EQ(state.nowPlaying.has_value(), row.nowPlaying);
    EXPECT_EQ(state.queue.size(), row.queue);
    EXPECT_EQ(state.history.size(), row.history);
    EXPECT_EQ(state.deviceWarningShown(), row.warning);
    // Empty means that none of the three is present; a queue alone is enough to make it false.
    EXPECT_EQ(state.isEmpty(), !row.nowPlaying && row.queue == 0 && row.history == 0);
}

// A field of the wrong kind counts as absent: a queue given as a map has no entries, and of five
// queue items the two maps survive. Twelve history entries shrink to five. The device warning
// needs a Spotify request as the current one and both flags as real booleans, so the text "true"
// or the number 1 leaves it hidden.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicQueueStateReading,
    ::testing::Values(
        MusicStateCase{"empty", "{}", false, 0, 0, false},
        MusicStateCase{"not_a_map", "[1,2]", false, 0, 0, false},
        MusicStateCase{"now_playing_not_a_map", R"({"nowPlaying":"x","queue":{"a":1},"history":7})", false, 0, 0,
                       false},
        MusicStateCase{"non_map_entries_dropped", R"({"queue":[{"id":"a"},3,"b",null,{"id":"c"}]})", false, 2, 0,
                       false},
        MusicStateCase{"history_of_twelve_shows_five",
                       R"({"history":[{},{},{},{},{},{},{},{},{},{},{},{}]})", false, 0, 5, false},
        MusicStateCase{"spotify_without_device_warns",
                       R"({"nowPlaying":{"provider":"spotify"},"spotifyDeviceUnavailable":true,
                           "spotifyDeviceWarningVisible":true})",
                       true, 0, 0, true},
        MusicStateCase{"link_request_never_warns",
                       R"({"nowPlaying":{"provider":"youtube"},"spotifyDeviceUnavailable":true,
                           "spotifyDeviceWarningVisible":true})",
                       true, 0, 0, false},
        MusicStateCase{"flags_only_as_booleans",
                       R"({"nowPlaying":{"provider":"spotify"},"spotifyDeviceUnavailable":"true",
                           "spotifyDeviceWarningVisible":1})",
                       true, 0, 0, false},
        MusicStateCase{"dismissed_warning_hidden",
                       R"({"nowPlaying":{"provider":"spotify"},"spotifyDeviceUnavailable":true,
                           "spotifyDeviceWarningVisible":false})",
                       true, 0, 0, false}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(MusicQueueStateText, ReadsValuesByTheirTextForm)
{
    // Text, numbers and booleans are given as text. Null, a list and a missing key give no value,
    // so a caller need not tell them apart.
    const Json map{{"s", "a"}, {"i", 42}, {"r", 1.5}, {"b", true}, {"n", nullptr}, {"l", Json::array()}};
    EXPECT_EQ(musicStateText(map, "s"), QStringLiteral("a"));
    EXPECT_EQ(musicStateText(map, "i"), QStringLiteral("42"));
    EXPECT_EQ(musicStateText(map, "r"), QStringLiteral("1.5"));
    EXPECT_EQ(musicStateText(map, "b"), QStringLiteral("true"));
    EXPECT_EQ(musicStateText(map, "n"), std::nullopt);
    EXPECT_EQ(musicStateText(map, "l"), std::nullopt);
    EXPECT_EQ(musicStateText(map, "missing"), std::nullopt);
}

// --- Row keys and reordering ------------------------------------------------

TEST(MusicQueueRowKey, StandsInForAMissingIdOrProvider)
{
    // A key joins music-queue, the provider and the id by hyphens. A missing id becomes item and
    // the row's index, a missing provider becomes music, and a numeric id is used by its text.
    EXPECT_EQ(streamMusicQueueRowKey(musicRequest("a", "spotify"), 0), QStringLiteral("music-queue-spotify-a"));
    EXPECT_EQ(streamMusicQueueRowKey(Json{{"provider", "youtube"}}, 3), QStringLiteral("music-queue-youtube-item-3"));
    EXPECT_EQ(streamMusicQueueRowKey(Json{{"id", 7}}, 1), QStringLiteral("music-queue-music-7"));
}

struct ReorderCase {
    const char *name;
    qsizetype start;
    // A gap in the list as it stands before the row is taken out: with three rows, 0 is above the
    // first and 3 below the last.
    qsizetype insertion;
    std::optional<QStringList> expected;
};

class MusicQueueReorder : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(MusicQueueReorder, SendsTheNewOrderOrNothing)
{
    const ReorderCase &row = GetParam();
    const QList<Json> queue{musicRequest("a", "spotify"), musicRequest("b", "youtube"), musicRequest("c", "vk")};
    const auto order = streamMusicQueueReorder(queue, row.start, row.insertion);
    // Stops on a mismatch, so with an order in hand row.expected is sure to hold one too and may
    // be dereferenced.
    ASSERT_EQ(order.has_value(), row.expected.has_value());
    if (order) {
        EXPECT_EQ(musicRefs(*order), *row.expected);
    }
}

// Taking a row out shifts the later ones up, so moving row 0 to gap 3 lands it at index 2. The
// gaps directly above and below the dragged row, start and start + 1, would leave the order as it
// is and therefore give nothing. The rows with a start or a gap outside the list give nothing
// either.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicQueueReorder,
    ::testing::Values(ReorderCase{"first_to_end", 0, 3, QStringList{"b/youtube", "c/vk", "a/spotify"}},
                      ReorderCase{"last_to_front", 2, 0, QStringList{"c/vk", "a/spotify", "b/youtube"}},
                      ReorderCase{"dropped_below_itself", 0, 1, std::nullopt},
                      ReorderCase{"dropped_on_itself", 1, 1, std::nullopt},
                      ReorderCase{"middle_down_one", 1, 3, QStringList{"a/spotify", "c/vk", "b/youtube"}},
                      ReorderCase{"start_out_of_range", 3, 0, std::nullopt},
                      ReorderCase{"negative_start", -1, 0, std::nullopt},
                      ReorderCase{"insertion_past_end", 0, 5, std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(MusicQueueReorder, LeavesEntriesWithoutIdOutOfTheOrder)
{
    // The dragged row is the one without an id. It cannot be named in the order, so the result
    // lists a and c, and a result is given although their sequence has not changed.
    const QList<Json> queue{musicRequest("a", "spotify"), Json{{"provider", "youtube"}}, musicRequest("c", "vk")};
    const auto order = streamMusicQueueReorder(queue, 1, 0);
    ASSERT_TRUE(order);
    EXPECT_EQ(musicRefs(*order), (QStringList{"a/spotify", "c/vk"}));
}

// --- Row texts ----------------------------------------------------------------

struct RowTextCase {
    const char *name;
    const char *request;
    bool nowPlaying;
    bool paused;
    const char *title;
    const char *providerLabel;
    const char *subtitle; // with the status key in place of its translation
    bool playing;
};

class MusicQueueRowTexts : public ::testing::TestWithParam<RowTextCase> {};

TEST_P(MusicQueueRowTexts, ShowWhatTheRequestCarries)
{
    const RowTextCase &row = GetParam();
    const StreamMusicQueueRowModel model =
        StreamMusicQueueRowModel::of(parseJson(std::string_view(row.request)), row.nowPlaying, row.paused);
    // The marker keeps a missing title distinct from an empty one.
    EXPECT_EQ(model.title.value_or(QStringLiteral("<none>")), QString::fromUtf8(row.title));
    EXPECT_EQ(model.providerLabel, QString::fromUtf8(row.providerLabel));
    // Passing the key where the translated status belongs keeps the expected subtitles independent
    // of any language.
    EXPECT_EQ(model.subtitle(model.statusKey.value_or(QString())), QString::fromUtf8(row.subtitle));
    EXPECT_EQ(model.playing, row.playing);
}

// A subtitle joins the artists, album and status that are there by a middle dot. Empty artists are
// skipped, the album is trimmed, and one that repeats the provider is dropped. The provider comes
// from the request, then from the track, and is Spotify when neither names one. A status shows for
// the current entry, not for queue rows; there the paused flag overrides a status of playing,
// while waitingForDevice wins over the flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicQueueRowTexts,
    ::testing::Values(
        RowTextCase{"link_album_repeating_label_left_out",
                    R"({"provider":"youtube","track":{"name":"Song","artists":["A","","B"],"album":"youtube"}})",
                    false, false, "Song", "YouTube", "A, B", false},
        RowTextCase{"spotify_album_kept",
                    R"({"provider":"spotify","track":{"name":"S","artists":["X"],"album":" Album ",
                        "providerLabel":"Spotify"}})",
                    false, false, "S", "Spotify", "X · Album", false},
        RowTextCase{"untitled_unknown_provider", R"({"track":{}})", false, false, "<none>", "Spotify", "", false},
        RowTextCase{"track_provider_when_request_has_none", R"({"track":{"provider":"vk","name":"V"}})", false,
                    false, "V", "VK Music", "", false},
        RowTextCase{"playing_now", R"({"provider":"yandex","status":"playing","track":{"name":"Y"}})", true, false,
                    "Y", "Yandex Music", "", true},
        RowTextCase{"paused_by_coordinator", R"({"provider":"spotify","status":"playing","track":{"name":"P"}})",
                    true, true, "P", "Spotify", "ui.paused_c7dfb6", false},
        RowTextCase{"waiting_for_device", R"({"provider":"spotify","status":"waitingForDevice","track":{}})", true,
                    true, "<none>", "Spotify", "ui.waitingForSpotifyDevice_413274", false},
        RowTextCase{"starting", R"({"provider":"spotify","status":"starting","track":{"artists":["Z"]}})", true,
                    false, "<none>", "Spotify", "Z · ui.starting_e5f580", false},
        RowTextCase{"queue_row_has_no_status", R"({"provider":"spotify","status":"paused","track":{}})", false,
                    true, "<none>", "Spotify", "", false}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// --- Requester --------------------------------------------------------------

struct RequesterCase {
    const char *name;
    const char *requester;
    std::optional<const char *> userId;
};

class MusicQueueRequester : public ::testing::TestWithParam<RequesterCase> {};

TEST_P(MusicQueueRequester, ResolvesOnlyAConsistentViewer)
{
    const RequesterCase &row = GetParam();
    // The requester is parsed by itself and then wrapped, so a row can also supply a plain string
    // where a map belongs.
    Json request{{"requester", parseJson(std::string_view(row.requester))}};
    const std::optional<PlatformUser> user = streamMusicRequester(request);
    ASSERT_EQ(user.has_value(), row.userId.has_value());
    if (user) {
        EXPECT_EQ(user->platformUserId(), QString::fromUtf8(*row.userId));
        // The resolved user carries the viewer role and no other.
        EXPECT_EQ(user->roles(), QList<PlatformUserRole>{PlatformUserRole::viewer});
    }
}

// A user key is the platform's name, a colon and an id, so twitch:123 on twitch gives 123. The
// prefix has to agree with the platform field, Twitch with a capital is not a known platform, the
// id must not be empty, and a display name of spaces is as good as none.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicQueueRequester,
    ::testing::Values(
        RequesterCase{"twitch_viewer", R"({"platform":"twitch","userKey":"twitch:123","displayName":" Ann "})", "123"},
        RequesterCase{"empty_after_colon", R"({"platform":"twitch","userKey":"twitch:","displayName":"Ann"})",
                      std::nullopt},
        RequesterCase{"other_platform_prefix", R"({"platform":"kick","userKey":"twitch:1","displayName":"Ann"})",
                      std::nullopt},
        RequesterCase{"unknown_platform", R"({"platform":"Twitch","userKey":"Twitch:1","displayName":"Ann"})",
                      std::nullopt},
        RequesterCase{"no_name", R"({"platform":"youtube","userKey":"youtube:1","displayName":"  "})", std::nullopt},
        RequesterCase{"not_a_map", R"("twitch:1")", std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// --- Addresses a row may open ----------------------------------------------------

struct ExternalUriCase {
    const char *name;
    const char *track;
    const char *provider;
    std::optional<const char *> expected;
};

class MusicQueueExternalUri : public ::testing::TestWithParam<ExternalUriCase> {};

TEST_P(MusicQueueExternalUri, OffersOnlyWebAddresses)
{
    const ExternalUriCase &row = GetParam();
    const auto url = streamMusicExternalUri(parseJson(std::string_view(row.track)), QString::fromUtf8(row.provider));
    ASSERT_EQ(url.has_value(), row.expected.has_value());
    if (url) {
        // Compared fully encoded, since other text forms of a QUrl may decode some escapes and
        // hide a difference.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), std::string(*row.expected));
    }
}

// The source address is tried first, and a refused one does not end the search: after file: comes
// the external address. A web address needs a host. Without one, a Spotify track gets a page built
// from its id, which is trimmed and preferred to the uri; escaping keeps ../../evil?x=1 a single
// path segment. The alert(1) row needs the j delimiter because its text contains the characters
// that close a plain raw string.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicQueueExternalUri,
    ::testing::Values(
        ExternalUriCase{"source_first",
                        R"({"sourceUrl":"https://youtu.be/x","spotifyUrl":"https://open.spotify.com/track/1"})",
                        "youtube", "https://youtu.be/x"},
        ExternalUriCase{"file_address_passed_over",
                        R"({"sourceUrl":"file:///etc/passwd","externalUrl":"http://example.com/a"})", "vk",
                        "http://example.com/a"},
        ExternalUriCase{"script_and_hostless_refused",
                        R"j({"sourceUrl":"javascript:alert(1)","spotifyUrl":"https://","uri":"spotify:track:"})j",
                        "youtube", std::nullopt},
        ExternalUriCase{"spotify_web_page_from_uri", R"({"uri":"spotify:track:4uLU6hMCjMI75M1A2tKUQC"})", "spotify",
                        "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC"},
        ExternalUriCase{"spotify_web_page_from_id", R"({"id":" abc ","uri":"spotify:track:zzz"})", "spotify",
                        "https://open.spotify.com/track/abc"},
        ExternalUriCase{"spotify_id_cannot_leave_the_track_path", R"({"id":"../../evil?x=1"})", "spotify",
                        "https://open.spotify.com/track/..%2F..%2Fevil%3Fx%3D1"},
        ExternalUriCase{"link_without_addresses", R"({"id":"abc"})", "youtube", std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(MusicQueueSpotifyLaunch, TriesOnlyTheSpotifyScheme)
{
    // Wraps the uri in a request and collects the candidates in the order they are returned.
    const auto urls = [](const char *uri) {
        QStringList list;
        for (const QUrl &url : streamSpotifyLaunchCandidates(Json{{"track", {{"uri", uri}}}}))
            list << url.toString();
        return list;
    };
    // The track's own uri comes first, trimmed, followed by the bare scheme as the fallback.
    EXPECT_EQ(urls(" spotify:track:abc "), (QStringList{"spotify:track:abc", "spotify:"}));
    // An address with another scheme, web or file, is left out and the fallback alone remains.
    EXPECT_EQ(urls("https://example.com/run"), QStringList{"spotify:"});
    EXPECT_EQ(urls("file:///bin/sh"), QStringList{"spotify:"});
    EXPECT_EQ(urls(""), QStringList{"spotify:"});
}

// --- Volume ------------------------------------------------------------------------

TEST(MusicQueueVolume, SliderValuesAreRoundedToHundredths)
{
    EXPECT_DOUBLE_EQ(streamMusicSliderVolume(0.333), 0.33);
    // Half a hundredth rounds up: 33.5 becomes 34.
    EXPECT_DOUBLE_EQ(streamMusicSliderVolume(0.335), 0.34);
    EXPECT_DOUBLE_EQ(streamMusicSliderVolume(1.0), 1.0);
}

TEST(MusicQueueVolume, ADragStoresAFewTimesASecondAndItsLastValue)
{
    VirtualClock clock;
    // Declared before the throttle whose callback writes to it, so it is destroyed after the
    // throttle.
    QList<double> stored;
    StreamMusicVolumeThrottle throttle(clock, [&](double volume) { stored << volume; });
    // A drag of one second with a pointer move every 10 ms.
    for (int step = 0; step <= 100; ++step) {
        // 101 requests climb from 0.2 to 0.2 + 100 × 0.005 = 0.7.
        throttle.request(0.2 + step * 0.005);
        clock.advance(std::chrono::milliseconds(10));
    }
    // The first value is stored at once and later ones when a window ends, so a handful of the 101
    // requests come through. The exact number depends on the window's length, hence a range.
    EXPECT_LE(stored.size(), 6);
    EXPECT_GE(stored.size(), 4);
    EXPECT_DOUBLE_EQ(stored.first(), 0.2);
    // finish() stores a value that is still waiting, so the drag's last position is kept even when
    // its window has not ended.
    throttle.finish();
    EXPECT_DOUBLE_EQ(stored.last(), 0.7);
    const auto count = stored.size();
    // Nothing may stay scheduled after finish(); a late timer would store once more.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(stored.size(), count);
}

TEST(MusicQueueVolume, AValueWaitingAtTheEndOfTheWindowIsStoredThen)
{
    VirtualClock clock;
    QList<double> stored;
    StreamMusicVolumeThrottle throttle(clock, [&](double volume) { stored << volume; });
    throttle.request(0.1);
    // This falls inside the window opened by 0.1, so it waits. shownValue() gives it already,
    // which keeps a slider from jumping back to the stored 0.1.
    throttle.request(0.4);
    EXPECT_EQ(stored, QList<double>{0.1});
    EXPECT_EQ(throttle.shownValue(), 0.4);
    // The window ends and the waiting value is stored without a further request.
    clock.advance(StreamMusicVolumeThrottle::interval);
    EXPECT_EQ(stored, (QList<double>{0.1, 0.4}));
    // With nothing waiting, finish() must not store 0.4 a second time.
    throttle.finish();
    EXPECT_EQ(stored, (QList<double>{0.1, 0.4}));
}
