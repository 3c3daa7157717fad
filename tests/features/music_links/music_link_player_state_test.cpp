/*
 * Drives a music link player against fake web views, a fake media player and a hand-moved clock,
 * and checks which outcome each request gets. A test builds the services around one playing link,
 * sets the snapshot the fake page will answer with, posts page messages or emits player signals,
 * then calls settle or advance before it looks at the request's status, error and trace. YouTube
 * and VK links run through a web view, Yandex links through a media player. Snapshots and fake
 * settings have to be in place before the step that reads them. The closing tests cover the VK
 * sign-in session by itself, with an in-memory cookie store.
 */
#include "link_player_fixture.h"

#include <limits>

// Walks one YouTube request from load to release. The page's word starts playback, but an "ended"
// message merely prompts a look at the page snapshot, and position against duration decides
// whether the request is marked played.
TEST_F(LinkPlayerFixture, YouTubePlaysThroughItsPageAndEndsOnlyWhenTheTimelineProvesIt)
{
    build(youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    // The fatal form of the check is needed because the lines below dereference the pointer; with
    // EXPECT the test would crash where it should report a failure.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->loaded, QUrl(QStringLiteral("https://api.example/api/v1/music/player/youtube?v=abc")));
    EXPECT_EQ(view->background, QColor::fromRgba(0xFF050607));
    EXPECT_EQ(view->layoutSize, QSize(960, 640)); // the preview is hidden
    EXPECT_EQ(state->activeRequestId(), QStringLiteral("y1"));
    EXPECT_TRUE(traced(QStringLiteral("player youtube bridge request=y1 frames=1 media=0 apiReady=true")));
    // The secret of this load is in the page channel the view got, and nowhere else.
    ASSERT_FALSE(state->messageSecret().isEmpty());
    EXPECT_TRUE(view->documentScripts.join(QString()).contains(state->messageSecret()));

    // Any frame can write a message; without this load's secret it counts for nothing.
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("playing"), Json::object(),
                       QStringLiteral("guessed")));
    // An empty secret is refused like a wrong one. The check after settle covers both messages, so
    // "ended" must not have started or finished anything either.
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("ended"), Json::object(), QString()));
    settle();
    EXPECT_FALSE(state->playbackStarted());

    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("playing")));
    settle();
    EXPECT_TRUE(state->playbackStarted());
    EXPECT_TRUE(traced(QStringLiteral("player playing request=y1")));

    // An end the page reports at 100 s of 180 s is checked twice, then ignored.
    youtubeSnapshot = Json{{"state", 0}, {"position", 100}, {"maxPosition", 100}, {"duration", 180}};
    // 100 s of 180 s leaves 80 s to go, so the claim cannot be true. The 2 s advance lets the
    // repeated check run out before the status is read.
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("ended")));
    advance(2000ms);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    EXPECT_TRUE(traced(QStringLiteral("ignore unverified youtube ended request=y1")));

    // At 178.5 s the timeline proves it.
    youtubeSnapshot = Json{{"state", 0}, {"position", 178.5}, {"maxPosition", 178.5}, {"duration", 180}};
    // With 178.5 s of 180 s the remaining 1.5 s is close enough to the end to be accepted. No
    // clock time has to pass here: settle alone brings the request to played.
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("ended")));
    settle();
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::played);
    EXPECT_TRUE(traced(QStringLiteral("youtube completed request=y1 reason=timeline")));

    // The coordinator moved on: the page is stopped and the view let go.
    advance(1000ms);
    EXPECT_FALSE(state->activeRequestId().has_value());
    EXPECT_TRUE(view == nullptr || view->disposed);
    EXPECT_TRUE(traced(QStringLiteral("player release request=y1")));
}

TEST_F(LinkPlayerFixture, TheHostedPageAddressFallsBackToTheLinkItself)
{
    build(playingLink(QStringLiteral("y1"), MusicLinkProvider::youtube, 180000, youtubeUrl));
    MusicLinkTrack track;
    track.canonicalUrl = youtubeUrl;
    EXPECT_EQ(state->playerUrl(track), QUrl(youtubeUrl));
    track.playerPath = QStringLiteral("/p");
    EXPECT_EQ(state->playerUrl(track), QUrl(QStringLiteral("https://api.example/api/v1/p")));
}

// One row of the start watchdog table. The snapshot is what the provider's page reports whenever
// it is asked; a null one stands for a page that gives no answer.
struct WatchdogCase {
    const char *name;
    MusicLinkProvider provider;
    Json snapshot;
    // The request must still be playing at this moment. For rows that fail, it lies shortly before
    // the deadline, so that the two times together bracket it.
    int quietUntilMs;
    int failsAtMs; // 0: never fails
    const char *message;
    // Whether the VK kick script must have run by quietUntilMs. The test combines it with the
    // provider, so a YouTube row expects no kick whatever is set here.
    bool kicks;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages; without it, it would fall back to dumping the struct's bytes. The other case structs
// have one for the same reason.
void PrintTo(const WatchdogCase &c, std::ostream *out) { *out << c.name; }

// The fixture supplies the test base class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base.
class LinkPlayerWatchdog : public LinkPlayerFixture, public testing::WithParamInterface<WatchdogCase> {};

// No page message is posted in this test. Whether playback started is therefore decided from the
// snapshots alone, and a row without a convincing snapshot must run into its deadline.
TEST_P(LinkPlayerWatchdog, GivesUpOnAStartThatNeverComes)
{
    const WatchdogCase &c = GetParam();
    const bool vk = c.provider == MusicLinkProvider::vk;
    // Services are built without starting the player, so that the snapshots are set before the
    // page is asked for the first time. Starting first could let an early check see the fixture's
    // default answer.
    buildServices(playingLink(QStringLiteral("r1"), c.provider, 180000, vk ? vkUrl : youtubeUrl));
    youtubeSnapshot = vk ? Json(nullptr) : c.snapshot;
    vkSnapshot = vk ? c.snapshot : Json(nullptr);
    startPlayer();
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    advance(std::chrono::milliseconds(c.quietUntilMs));
    EXPECT_EQ(statusOf(QStringLiteral("r1")), SpotifySongRequestStatus::playing);
    // Comparing the two booleans checks both directions: a row that expects kicks fails without
    // one, and a row that expects none fails on the first.
    EXPECT_EQ(view->countOf(MusicLinkPageScripts::vkKick()) > 0, c.kicks && vk);
    if (c.failsAtMs == 0) {
        // A further minute goes well beyond the deadlines in the table, which shows that the
        // watchdog has stood down and is not just late.
        advance(60s);
        EXPECT_EQ(statusOf(QStringLiteral("r1")), SpotifySongRequestStatus::playing);
        EXPECT_TRUE(state->playbackStarted());
        return;
    }
    // The clock is already at quietUntilMs, so only the difference is added: 30100 - 29900 moves
    // it 200 ms across the YouTube limit, 52100 - 40100 moves it 12 s for VK.
    advance(std::chrono::milliseconds(c.failsAtMs - c.quietUntilMs));
    EXPECT_EQ(statusOf(QStringLiteral("r1")), SpotifySongRequestStatus::failed);
    EXPECT_EQ(errorOf(QStringLiteral("r1")), QString::fromUtf8(c.message));
    EXPECT_EQ(state->errorText(), QString::fromUtf8(c.message));
}

// The YouTube rows pin the deadline to about 30 s and the start threshold to a position above
// 0.150 s: 0.150 still fails, 0.151 counts as started. VK is kicked before 40.1 s and gets until
// 52.1 s at the latest. A page that says the track was not found gets a different error from one
// that says nothing, and "everPlayed" for the right track counts as a start even though no
// "playing" message came.
INSTANTIATE_TEST_SUITE_P(
    Starts, LinkPlayerWatchdog,
    testing::Values(
        WatchdogCase{"youtube_silent", MusicLinkProvider::youtube, nullptr, 29900, 30100,
                     "YouTube did not start playback in time.", false},
        WatchdogCase{"youtube_at_150ms", MusicLinkProvider::youtube, Json{{"state", 2}, {"position", 0.150}}, 29900,
                     30100, "YouTube did not start playback in time.", false},
        WatchdogCase{"youtube_at_151ms", MusicLinkProvider::youtube, Json{{"state", 2}, {"position", 0.151}}, 30100, 0,
                     "", false},
        WatchdogCase{"vk_row_missing", MusicLinkProvider::vk,
                     Json{{"targetFound", false}, {"playing", false}, {"everPlayed", false}}, 40100, 52100,
                     "T:ui.vkTrackUnavailableFull", true},
        WatchdogCase{"vk_bridge_silent", MusicLinkProvider::vk, nullptr, 40100, 52100,
                     "VK Music did not start playback in time.", true},
        WatchdogCase{"vk_started_unseen", MusicLinkProvider::vk,
                     Json{{"targetFound", true}, {"targetIdentity", "-2001_77"}, {"everPlayed", true}}, 40100, 0, "",
                     false}),
    [](const testing::TestParamInfo<WatchdogCase> &testCase) { return std::string(testCase.param.name); });

// Time spent paused must not fail a request. The 45 s pause outlasts the 30 s limit, and after the
// resume a whole new window runs: still playing at 29 s, failed at 31 s. Counting the paused time
// would fail the request at once on resume.
TEST_F(LinkPlayerFixture, AWatchdogThatExpiresWhilePausedWaitsForTheResume)
{
    build(playingLink(QStringLiteral("y1"), MusicLinkProvider::youtube, 180000, youtubeUrl));
    awaitTask(coordinator->setPlaybackPaused(true));
    settle();
    advance(45s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    awaitTask(coordinator->setPlaybackPaused(false));
    settle();
    advance(29s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    advance(2s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::failed);
}

TEST_F(LinkPlayerFixture, AWebViewThatNeverInitializesFailsTheRequestAfterFifteenSeconds)
{
    buildServices(playingLink(QStringLiteral("y1"), MusicLinkProvider::youtube, 180000, youtubeUrl));
    // Set between building and starting, because the flag applies to the next initialization and
    // startPlayer is what triggers it.
    backends.failNextInitialize = true;
    startPlayer();
    // 14 s and then 16 s bracket the 15 s limit. The error text shows that the failure comes from
    // the time limit, wrapped in the player's own prefix.
    advance(14s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    advance(2s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::failed);
    EXPECT_EQ(errorOf(QStringLiteral("y1")),
              QStringLiteral("Player initialization failed: Bad state: Web view initialization timed out."));
}

// The address names the VK music section and no track. The link is refused before any page is
// opened, so the list of views must stay empty as well as the error being set.
TEST_F(LinkPlayerFixture, AVkLinkWithoutAnExactAudioIdFailsBeforeAnyWebView)
{
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, QStringLiteral("https://vk.com/music")));
    EXPECT_TRUE(backends.views.isEmpty());
    EXPECT_EQ(errorOf(QStringLiteral("v1")), QStringLiteral("VK Music needs a direct track link with an exact audio id."));
}

// Two scripts are at work on a VK page: the bootstrap is installed as a document script, the
// bridge is run later and is bound to one track. A "playing" message counts as confirmation when
// it comes from the bridge, not from the bootstrap.
TEST_F(LinkPlayerFixture, VkPagesGetTheMobileAgentTheBootstrapAndOnlyTheBridgeConfirms)
{
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, vkUrl), 0.4);
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->loaded, QUrl(QStringLiteral("https://m.vk.com/audio-2001_77")));
    EXPECT_EQ(view->userAgent, QString::fromLatin1(MusicLinkPlayerState::vkUserAgent));
    EXPECT_TRUE(view->documentScripts.join(QString()).contains(QStringLiteral("lumora-vk-bootstrap-v6")));
    advance(700ms);
    // The bridge is looked for among the scripts run on the page, not the document scripts, after
    // 700 ms have passed. It must contain the track's identity as a quoted string, which ties it
    // to this audio and not to whatever else the page plays.
    EXPECT_TRUE(std::any_of(view->scripts.begin(), view->scripts.end(), [](const QString &script) {
        return script.contains(QStringLiteral("lumora-vk-bridge-v10")) && script.contains(QStringLiteral("\"-2001_77\""));
    }));

    view->post(message(QStringLiteral("vk"), QStringLiteral("lumora-vk-bootstrap-v6"), QStringLiteral("playing")));
    settle();
    EXPECT_FALSE(state->playbackStarted());
    EXPECT_TRUE(traced(QStringLiteral("ignore unbound vk playing request=v1")));
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("playing")));
    settle();
    EXPECT_TRUE(state->playbackStarted());
    EXPECT_TRUE(state->vkPlaying());

    // A pause or resume reaches a VK page exactly once.
    const QString pause = MusicLinkPageScripts::pause(QStringLiteral("vk"), true);
    awaitTask(coordinator->setPlaybackPaused(true));
    // 3 s is longer than the span in which a YouTube pause is sent again (350 ms, then 900 ms), so
    // a repeated script would show up in the count.
    advance(3s);
    EXPECT_EQ(view->countOf(pause), 1);
}

struct VkForgedCase {
    const char *name;
    const char *event;
    const char *source; // what the forged message claims to be
};

void PrintTo(const VkForgedCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerVkForged : public LinkPlayerFixture, public testing::WithParamInterface<VkForgedCase> {};

// The document secret lives in every frame's bootstrap: whatever carries it
// can neither end, fail nor sign out a VK request, whatever source it names.
TEST_P(LinkPlayerVkForged, OnlyTheBridgeEndsFailsOrSignsOutAVkRequest)
{
    const VkForgedCase &c = GetParam();
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, vkUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    // Playback is confirmed first, so that the forged message meets a running request and a
    // refusal cannot be put down to the track not having started.
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("playing")));
    settle();
    const QString event = QString::fromLatin1(c.event);
    const QString source = QString::fromLatin1(c.source);
    // Both posts carry the same fields, so they differ just in who signs them and which source
    // they name. The code matters to the "error" rows and is along for the ride in the others.
    const Json fields = Json{{"code", 150}};
    // The document secret is passed explicitly here. The later post leaves that argument out, and
    // the fixture's helper then signs it as the bridge does.
    view->post(message(QStringLiteral("vk"), source, event, fields, state->messageSecret()));
    settle();
    EXPECT_EQ(statusOf(QStringLiteral("v1")), SpotifySongRequestStatus::playing);
    EXPECT_TRUE(traced(QStringLiteral("ignore unbound vk ") + event + QStringLiteral(" request=v1")));

    // The same message signed by the bridge counts.
    view->post(message(QStringLiteral("vk"), vkBridgeSource, event, fields));
    settle();
    // The three events lead to different outcomes, so the test asks no more than that the request
    // has left the playing state.
    EXPECT_NE(statusOf(QStringLiteral("v1")), SpotifySongRequestStatus::playing);
}

// Three events times two claimed sources. The "as_bridge" rows show that naming the bridge is not
// enough, the "as_bootstrap" rows that the real owner of the document secret has no say in these
// events either.
INSTANTIATE_TEST_SUITE_P(
    Frames, LinkPlayerVkForged,
    testing::Values(VkForgedCase{"ended_as_bridge", "ended", "lumora-vk-bridge-v10"},
                    VkForgedCase{"error_as_bridge", "error", "lumora-vk-bridge-v10"},
                    VkForgedCase{"login_as_bridge", "loginRequired", "lumora-vk-bridge-v10"},
                    VkForgedCase{"ended_as_bootstrap", "ended", "lumora-vk-bootstrap-v6"},
                    VkForgedCase{"error_as_bootstrap", "error", "lumora-vk-bootstrap-v6"},
                    VkForgedCase{"login_as_bootstrap", "loginRequired", "lumora-vk-bootstrap-v6"}),
    [](const testing::TestParamInfo<VkForgedCase> &testCase) { return std::string(testCase.param.name); });

// One progress report for a track of 180000 ms, with the "playing" flag sent alongside the
// position and whether the request should end because of it.
struct VkProgressCase {
    const char *name;
    qint64 positionMs;
    bool playing;
    bool ends;
};

void PrintTo(const VkProgressCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerVkProgress : public LinkPlayerFixture, public testing::WithParamInterface<VkProgressCase> {};

// Position and playing state are both needed. At 179200 ms just 800 ms are left, so a stopped
// player has finished, while one still playing is left to run out. At 120000 ms a stopped player
// is merely paused or stalled, with 60 s to go.
TEST_P(LinkPlayerVkProgress, AProgressReportNearTheEndEndsTheTrackOnlyWhenStopped)
{
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, vkUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("playing")));
    settle();
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("progress"),
                       Json{{"positionMs", GetParam().positionMs}, {"durationMs", 180000}, {"playing", GetParam().playing}}));
    settle();
    EXPECT_EQ(statusOf(QStringLiteral("v1")),
              GetParam().ends ? SpotifySongRequestStatus::played : SpotifySongRequestStatus::playing);
}

INSTANTIATE_TEST_SUITE_P(Ends, LinkPlayerVkProgress,
                         testing::Values(VkProgressCase{"stopped_near_end", 179200, false, true},
                                         VkProgressCase{"still_playing_near_end", 179200, true, false},
                                         VkProgressCase{"stopped_midway", 120000, false, false}),
                         [](const testing::TestParamInfo<VkProgressCase> &testCase) { return std::string(testCase.param.name); });

// Covers a VK page that never reports its end. The player looks at the snapshot by itself once the
// track should be over: a position far from the end gets a kick, one near the end completes the
// request.
TEST_F(LinkPlayerFixture, TheVkEndFallbackKicksAStalledPageAndEndsByPosition)
{
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, vkUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("playing")));
    settle();
    // Checked at 188 s: stalled at 120 s, so the page is kicked and checked again 5 s later.
    vkSnapshot = Json{{"positionMs", 120000}, {"playing", false}, {"everPlayed", true}};
    // 187 s and then 189 s bracket the first check at 188 s, which is the 180 s duration plus 8 s
    // of slack.
    advance(187s);
    EXPECT_EQ(view->countOf(MusicLinkPageScripts::vkKick()), 0);
    advance(2s);
    EXPECT_EQ(view->countOf(MusicLinkPageScripts::vkKick()), 1);
    EXPECT_EQ(statusOf(QStringLiteral("v1")), SpotifySongRequestStatus::playing);
    // One second short of 180000 ms is near enough to count as the end. The snapshot is swapped
    // before the clock moves, so the repeat check due at 193 s reads the new position.
    vkSnapshot = Json{{"positionMs", 179000}, {"playing", false}, {"everPlayed", true}};
    advance(5s);
    EXPECT_EQ(statusOf(QStringLiteral("v1")), SpotifySongRequestStatus::played);
    EXPECT_TRUE(traced(QStringLiteral("vk fallback verified end request=v1 position=179000ms duration=180000ms")));
}

// Durations from a VK page snapshot or from the track's record are outside
// numbers: the end fallback uses them only within the track limit, and its
// timer arithmetic never wraps into an early end.
struct VkDurationCase {
    const char *name;
    qint64 recordMs;
    // The page snapshot's "durationMs" at the end check (none: absent).
    std::optional<qint64> snapshotMs;
    // Whether the end check runs and the track then ends 30 s after its
    // expected end (the 180 s a sound duration gives).
    bool endsAfterThreeMinutes;
};

void PrintTo(const VkDurationCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerVkDurations : public LinkPlayerFixture, public testing::WithParamInterface<VkDurationCase> {};

TEST_P(LinkPlayerVkDurations, TheEndFallbackNeverEndsATrackEarly)
{
    const VkDurationCase &row = GetParam();
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, row.recordMs, vkUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("playing")));
    settle();
    // Stalled two minutes in, having played: kicked at every check until the
    // track is 30 s past its end.
    vkSnapshot = Json{{"positionMs", 120000}, {"playing", false}, {"everPlayed", true}};
    // Without a value the key is left out altogether, so the player has just the track's record to
    // go by.
    if (row.snapshotMs)
        vkSnapshot["durationMs"] = *row.snapshotMs;
    // 209 s is one second short of 180 s + 30 s, so nothing may have ended yet. With checks at 188
    // s and every 5 s after it, the first one past 210 s falls at 213 s, which the next 7 s, up to
    // 216 s, take in.
    advance(209s);
    EXPECT_EQ(statusOf(QStringLiteral("v1")), SpotifySongRequestStatus::playing) << "ended early";
    // A kick is the visible sign that the end check ran. With an unusable record no check may run
    // in this time, so the count has to stay at zero.
    EXPECT_EQ(view->countOf(MusicLinkPageScripts::vkKick()) > 0, row.endsAfterThreeMinutes);
    advance(7s);
    EXPECT_EQ(statusOf(QStringLiteral("v1")),
              row.endsAfterThreeMinutes ? SpotifySongRequestStatus::played : SpotifySongRequestStatus::playing);
    if (row.endsAfterThreeMinutes) {
        // The reason is checked too, since the position stays at 120000 ms and cannot prove an
        // end; the time limit has to be what finished the track. The whole trace is printed if it
        // was not.
        EXPECT_TRUE(traced(QStringLiteral("vk conservative fallback end request=v1"))) << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    }
}

// Adding even 8 s to a value 1000 ms below the qint64 maximum would overflow, and a wrapped
// negative delay would fire at once. A bad snapshot value is passed over in favour of the sound
// 180000 ms record. A bad record with no snapshot duration leaves nothing to time the end by, so
// the request keeps playing.
INSTANTIATE_TEST_SUITE_P(
    Durations, LinkPlayerVkDurations,
    testing::Values(VkDurationCase{"sound", 180000, std::nullopt, true},
                    VkDurationCase{"snapshot_agrees", 180000, 180000, true},
                    VkDurationCase{"snapshot_near_int64_max", 180000, std::numeric_limits<qint64>::max() - 1000, true},
                    VkDurationCase{"snapshot_beyond_the_track_limit", 180000, 2 * 3600 * 1000, true},
                    VkDurationCase{"record_near_int64_max", std::numeric_limits<qint64>::max() - 1000, std::nullopt, false}),
    [](const testing::TestParamInfo<VkDurationCase> &testCase) { return std::string(testCase.param.name); });

// A script's result can arrive after the player object has been destroyed. The waiting code then
// resumes with an error and must neither touch the player nor start another wait on its clock.
TEST_F(LinkPlayerFixture, APageScriptThatFailsAfterThePlayerIsGoneLeavesThePlayerAlone)
{
    build(youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    // The page keeps the scripts run from now on, as a page does while it
    // closes; then it goes and they fail.
    const Completion pageGone;
    view->heldScripts = &pageGone;
    // Holding scripts begins before this message because "playing" is what sets off the
    // stabilizing script. Posted earlier, the script would complete at once and nothing would be
    // pending when the player goes.
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("playing")));
    settle();
    ASSERT_TRUE(state->playbackStarted());
    ASSERT_EQ(view->countOf(MusicLinkPageScripts::youtubeStabilize()), 1) << "the playing page is being steadied";

    state->detach();
    settle();
    state.reset();
    // Counted after the player is gone and before the script fails, so that the comparison below
    // sees just what the late failure adds.
    const std::size_t timers = clock.pendingTimers();
    pageGone.fail(std::make_exception_ptr(StateError(QStringLiteral("The page is gone."))));
    settle();
    // Fewer timers, as the scripts' time limits go with them; none new.
    EXPECT_LE(clock.pendingTimers(), timers) << "a player that is gone waited on its clock";
}

// An error message is weighed against time, source and the page snapshot. It is ignored early in
// playback, ignored from an unknown source, and fails the request once playback is past the grace
// period and the position stands still.
TEST_F(LinkPlayerFixture, YouTubeErrorsAreVerifiedAndFailOnlyAStalledTrustedPage)
{
    build(playingLink(QStringLiteral("y1"), MusicLinkProvider::youtube, 180000, youtubeUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("playing")));
    settle();
    // The snapshot stays at 10 s for the rest of the test, which is what makes the page look
    // stalled whenever an error is checked.
    youtubeSnapshot = Json{{"state", 2}, {"position", 10}, {"maxPosition", 10}, {"duration", 180}};
    advance(10s);
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("error"), Json{{"code", 150}}));
    advance(3s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    EXPECT_TRUE(traced(QStringLiteral("ignore youtube error during cold-start grace request=y1")));

    // The clock stands at 13 s after the first error; this takes it to 25 s, past the cold-start
    // grace, so the next refusal is due to the source name and not to the time.
    advance(12s);
    // A source that only names itself is not trusted.
    view->post(message(QStringLiteral("youtube"), QStringLiteral("somebody"), QStringLiteral("error"), Json{{"code", 5}}));
    advance(3s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("error"), Json{{"code", 150}}));
    advance(3s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::failed);
    EXPECT_EQ(errorOf(QStringLiteral("y1")), QStringLiteral("Link player error 150."));
    // One outcome per binding.
    view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("ended")));
    settle();
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::failed);
}

// A single pause may be lost on a YouTube page, so the script runs at once, again by 350 ms and a
// third time by 1250 ms. A newer command has to cancel the older one's repeats, or a late resume
// would undo the pause.
TEST_F(LinkPlayerFixture, AYouTubePauseIsRepeatedUntilAResumeOvertakesIt)
{
    build(playingLink(QStringLiteral("y1"), MusicLinkProvider::youtube, 180000, youtubeUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    advance(3s);
    const QString pause = MusicLinkPageScripts::pause(QStringLiteral("youtube"), true);
    const QString resume = MusicLinkPageScripts::pause(QStringLiteral("youtube"), false);
    awaitTask(coordinator->setPlaybackPaused(true));
    settle();
    EXPECT_EQ(view->countOf(pause), 1);
    advance(350ms);
    EXPECT_EQ(view->countOf(pause), 2);
    advance(900ms);
    EXPECT_EQ(view->countOf(pause), 3);

    awaitTask(coordinator->setPlaybackPaused(true == false));
    settle();
    // The count is taken here instead of being fixed in the test, because what matters is that it
    // does not grow once the next pause has been given.
    const int resumes = view->countOf(resume);
    awaitTask(coordinator->setPlaybackPaused(true));
    settle();
    advance(2s);
    // The older resume's repetitions stopped once the pause came.
    EXPECT_EQ(view->countOf(resume), resumes);
}

TEST_F(LinkPlayerFixture, ARequestReplacedWhileItsPageStillTalksIsLeftAlone)
{
    build(playingLink(QStringLiteral("y1"), MusicLinkProvider::youtube, 180000, youtubeUrl));
    // Skipping can delete the view, and QPointer turns null when that happens, which makes the
    // later check before posting meaningful.
    QPointer<FakeMusicLinkWebView> view = backends.lastView();
    ASSERT_NE(view, nullptr);
    // Saved before the skip, so that the late message carries the secret that was valid for the
    // skipped request's page.
    const QString oldSecret = state->messageSecret();
    awaitTask(coordinator->skipCurrent());
    advance(500ms);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::skipped);
    EXPECT_FALSE(state->activeRequestId().has_value());
    if (view)
        view->post(message(QStringLiteral("youtube"), bridgeSource, QStringLiteral("error"), Json{{"code", 1}}, oldSecret));
    advance(3s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::skipped);
    EXPECT_FALSE(errorOf(QStringLiteral("y1")).has_value());
}

// The record starts without a duration, so whatever is read back came from the messages. The bound
// is inclusive: 9999 ms is dropped, 10000 ms is stored. The lambda asks for the current track
// afresh each time, as the report changes it.
TEST_F(LinkPlayerFixture, DurationsBelowTenSecondsAreNotReported)
{
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, std::nullopt, vkUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    const auto durationOf = [this] { return links->nowPlaying()->track().durationMs; };
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("duration"), Json{{"durationMs", 9999}}));
    settle();
    EXPECT_FALSE(durationOf().has_value());
    view->post(message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("duration"), Json{{"durationMs", 10000}}));
    settle();
    EXPECT_EQ(durationOf(), 10000);
}

// --- Yandex Music -----------------------------------------------------------------

TEST_F(LinkPlayerFixture, YandexPlaysTheSignedStreamAndEndsOnItsCompletion)
{
    build(playingLink(QStringLiteral("x1"), MusicLinkProvider::yandex, std::nullopt,
                      QStringLiteral("https://music.yandex.ru/track/4242")));
    FakeMusicLinkMediaPlayer *player = backends.lastPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(backends.views.isEmpty());
    EXPECT_EQ(yandex.requested, QStringList{QStringLiteral("4242")});
    EXPECT_EQ(player->opened, QUrl(yandex.address));
    EXPECT_EQ(player->plays, 1);
    EXPECT_EQ(player->volume, 100);
    EXPECT_EQ(player->muted, false);

    // A completion before any playing signal is not the end: play again.
    player->emitCompleted();
    settle();
    EXPECT_EQ(player->plays, 2);
    EXPECT_EQ(statusOf(QStringLiteral("x1")), SpotifySongRequestStatus::playing);

    player->emitPlaying(true);
    settle();
    EXPECT_TRUE(state->playbackStarted());
    // The ten-second floor for reported durations applies to the media player as well: 9500 ms
    // leaves the track without a duration.
    player->emitDuration(9500);
    settle();
    EXPECT_FALSE(links->nowPlaying()->track().durationMs.has_value());
    player->emitDuration(10000);
    settle();
    EXPECT_EQ(links->nowPlaying()->track().durationMs, 10000);

    // Muting reaches mpv's own mute besides the volume.
    awaitTask(coordinator->togglePlaybackMute());
    advance(1s);
    EXPECT_EQ(player->muted, true);
    EXPECT_EQ(player->volume, 0);

    player->emitCompleted();
    settle();
    EXPECT_EQ(statusOf(QStringLiteral("x1")), SpotifySongRequestStatus::played);
    advance(1s);
    EXPECT_TRUE(player == nullptr || player->disposed);
}

// The stream is opened during the pause but not played. The 40 s wait shows that the start limit
// does not run while paused; it begins with the resume, so 29 s later the request is alive and at
// 31 s it has failed.
TEST_F(LinkPlayerFixture, AYandexRequestStartedWhilePausedWaitsForTheResume)
{
    buildServices(playingLink(QStringLiteral("x1"), MusicLinkProvider::yandex, std::nullopt,
                              QStringLiteral("https://music.yandex.ru/track/4242")));
    // Must come before startPlayer: the case here is a request that begins while playback is
    // already paused, not one paused after its start.
    awaitTask(coordinator->setPlaybackPaused(true));
    startPlayer();
    FakeMusicLinkMediaPlayer *player = backends.lastPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->opened.isEmpty());
    EXPECT_EQ(player->plays, 0);
    advance(40s);
    EXPECT_EQ(statusOf(QStringLiteral("x1")), SpotifySongRequestStatus::playing);

    awaitTask(coordinator->setPlaybackPaused(false));
    settle();
    EXPECT_EQ(player->plays, 1);
    advance(29s);
    EXPECT_EQ(statusOf(QStringLiteral("x1")), SpotifySongRequestStatus::playing);
    advance(2s);
    EXPECT_EQ(errorOf(QStringLiteral("x1")), QStringLiteral("Yandex Music did not start playback in time."));
}

// The address is what the fake stream source hands out. An empty playerError means that the player
// reports nothing and the failure has to come from the address itself.
struct YandexFailureCase {
    const char *name;
    const char *address;
    const char *playerError;
    const char *message;
};

void PrintTo(const YandexFailureCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerYandexFailure : public LinkPlayerFixture, public testing::WithParamInterface<YandexFailureCase> {};

TEST_P(LinkPlayerYandexFailure, FailsTheRequestWithAPlainMessage)
{
    buildServices(playingLink(QStringLiteral("x1"), MusicLinkProvider::yandex, std::nullopt,
                              QStringLiteral("https://music.yandex.ru/track/4242")));
    yandex.address = QString::fromUtf8(GetParam().address);
    startPlayer();
    // A refused address may leave no player behind, so the pointer is checked before use, and the
    // error is emitted just for rows that name one.
    if (FakeMusicLinkMediaPlayer *player = backends.lastPlayer(); player && *GetParam().playerError)
        player->emitError(QString::fromUtf8(GetParam().playerError));
    settle();
    EXPECT_EQ(statusOf(QStringLiteral("x1")), SpotifySongRequestStatus::failed);
    EXPECT_EQ(errorOf(QStringLiteral("x1")), QString::fromUtf8(GetParam().message));
}

// Plain http and a local file are both turned down before playback with the same message. The
// https row gets past that check and fails later, which is why its text speaks of playback and not
// of initialization.
INSTANTIATE_TEST_SUITE_P(
    Streams, LinkPlayerYandexFailure,
    testing::Values(
        YandexFailureCase{"plain_http", "http://streams.example/track.mp3", "",
                          "Yandex Music initialization failed: Bad state: The stream address is not a secure https address."},
        YandexFailureCase{"local_file", "file:///etc/passwd", "",
                          "Yandex Music initialization failed: Bad state: The stream address is not a secure https address."},
        YandexFailureCase{"player_error", "https://streams.example/track.mp3", "loading failed",
                          "Yandex Music playback failed: loading failed"}),
    [](const testing::TestParamInfo<YandexFailureCase> &testCase) { return std::string(testCase.param.name); });

// --- VK browser session -------------------------------------------------------------

#include "features/music_links/application/vk_browser_cookies.h"
#include "features/music_links/application/vk_music_browser_session_controller.h"

namespace {

// Cookie store held in memory and keyed by host, so the scheme and path of an origin make no
// difference. It keeps a log of deletions in the order they were made, which lets a test check how
// far a sign-out got.
class FakeVkCookies final : public VkBrowserCookies {
public:
    QCoro::Task<void> ensureReady() override { co_return; }
    QCoro::Task<QStringList> cookieNames(QUrl origin) override
    {
        // The exception is stored in the coroutine and surfaces where the task is awaited, as a
        // failed cookie read would. Deletion does not look at this list.
        if (failing.contains(origin.host()))
            throw StateError(QStringLiteral("cookies of ") + origin.host() + QStringLiteral(" unreadable"));
        co_return byHost.value(origin.host());
    }
    QCoro::Task<void> deleteCookie(QString name, QUrl origin) override
    {
        byHost[origin.host()].removeAll(name);
        deleted.append(origin.host() + QLatin1Char(':') + name);
        co_return;
    }
    QHash<QString, QStringList> byHost;
    QStringList failing;
    QStringList deleted;
};

struct VkCookieCase {
    const char *name;
    const char *host;
    const char *cookie;
    VkMusicBrowserSessionState expected;
};

void PrintTo(const VkCookieCase &c, std::ostream *out) { *out << c.name; }

class VkSessionCookies : public testing::TestWithParam<VkCookieCase> {};

} // namespace

TEST_P(VkSessionCookies, ASessionIsARemixsidCookieOnEitherSessionOrigin)
{
    FakeVkCookies cookies;
    // The unrelated cookie comes first, so a controller that looked at the first name alone, or
    // took any cookie for a session, would be caught.
    cookies.byHost[QString::fromUtf8(GetParam().host)] = {QStringLiteral("other"), QString::fromUtf8(GetParam().cookie)};
    VkMusicBrowserSessionController session(cookies);
    awaitTask(session.refresh());
    EXPECT_EQ(session.state(), GetParam().expected);
    EXPECT_FALSE(session.errorText().has_value());
}

// The name is matched as a prefix without regard to case: REMIXSID_2 counts, remixsi is one letter
// short. The last row has the right name on id.vk.com, which is not an origin that proves a
// session.
INSTANTIATE_TEST_SUITE_P(
    Cookies, VkSessionCookies,
    testing::Values(VkCookieCase{"national", "vk.ru", "remixsid", VkMusicBrowserSessionState::connected},
                    VkCookieCase{"international_capitals", "vk.com", "REMIXSID_2", VkMusicBrowserSessionState::connected},
                    VkCookieCase{"shorter_prefix", "vk.com", "remixsi", VkMusicBrowserSessionState::disconnected},
                    VkCookieCase{"other_origin", "id.vk.com", "remixsid", VkMusicBrowserSessionState::disconnected}),
    [](const testing::TestParamInfo<VkCookieCase> &testCase) { return std::string(testCase.param.name); });

// Origins are handled one after another, vk.ru before vk.com, and the cookies of one are deleted
// before the next is read. A failure halfway therefore leaves the earlier deletions in place and
// ends in the error state.
TEST(VkSession, SignOutDeletesEveryOriginsCookiesAndStopsAtAFailure)
{
    FakeVkCookies cookies;
    cookies.byHost[QStringLiteral("vk.ru")] = {QStringLiteral("remixsid"), QStringLiteral("a")};
    cookies.byHost[QStringLiteral("oauth.vk.com")] = {QStringLiteral("b")};
    VkMusicBrowserSessionController session(cookies);
    int notified = 0;
    QObject::connect(&session, &VkMusicBrowserSessionController::changed, &session, [&notified] { ++notified; });
    awaitTask(session.disconnect());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);
    // QStringList compares in order, so this pins the sequence of origins as well as the set of
    // cookies. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(cookies.deleted, (QStringList{QStringLiteral("vk.ru:remixsid"), QStringLiteral("vk.ru:a"),
                                            QStringLiteral("oauth.vk.com:b")}));
    EXPECT_EQ(notified, 2); // checking, then disconnected

    // A failing origin stops the sign-out there: later origins keep their cookies.
    cookies.deleted.clear();
    cookies.byHost[QStringLiteral("vk.ru")] = {QStringLiteral("remixsid")};
    cookies.byHost[QStringLiteral("id.vk.com")] = {QStringLiteral("c")};
    cookies.failing = {QStringLiteral("vk.com")};
    // The failure is kept in the controller's state and error text and is not thrown to the
    // caller, so this await returns normally.
    awaitTask(session.disconnect());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::error);
    EXPECT_EQ(session.errorText(), QStringLiteral("Bad state: cookies of vk.com unreadable"));
    EXPECT_EQ(cookies.deleted, QStringList{QStringLiteral("vk.ru:remixsid")});

    // After dispose nothing changes or notifies.
    session.dispose();
    // Read after dispose, so that just the refresh is measured.
    const int before = notified;
    awaitTask(session.refresh());
    EXPECT_EQ(notified, before);
}
