#include "link_player_fixture.h"

#include <limits>

// Nothing a page does holds a request: the request's own page is the one
// page that speaks for it and a page that left it fails the request; every
// page script answers within its limit or the request fails once the page
// answers no probe either; once playing, a request ends or fails by its
// known duration and the overrun grace (60 s here).

namespace {

// A second request, asked for a minute after the first.
MusicLinkRequest laterLink(const QString &id, MusicLinkProvider provider, const QString &url)
{
    const MusicLinkRequest first = playingLink(id, provider, 180000, url);
    return MusicLinkRequest(id, first.track(), first.requester(), first.requestedAt() + std::chrono::minutes(1),
                            first.status(), std::nullopt, std::nullopt, std::nullopt);
}

struct PageLeftCase {
    const char *name;
    bool vk;
    // Where the top document went (a redirect, a pushed history entry).
    const char *address;
    // The reason the request fails with; none: it plays on.
    const char *reasonKey;
};

void PrintTo(const PageLeftCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerPageLeft : public LinkPlayerFixture, public testing::WithParamInterface<PageLeftCase> {};

} // namespace

TEST_P(LinkPlayerPageLeft, FailsTheRequestWithTheReasonOnceTheTopDocumentLeftItsOwnPage)
{
    const PageLeftCase &c = GetParam();
    build(c.vk ? playingLink(QStringLiteral("r1"), MusicLinkProvider::vk, 180000, vkUrl) : youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    const QString id = state->activeRequestId().value_or(QString());
    view->post(c.vk ? message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("playing"))
                    : message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), QStringLiteral("playing")));
    advance(2s);
    ASSERT_TRUE(state->playbackStarted());

    view->shown = QUrl(QString::fromLatin1(c.address));
    Q_EMIT view->addressChanged(view->shown);
    settle();
    if (!c.reasonKey) {
        EXPECT_EQ(statusOf(id), SpotifySongRequestStatus::playing);
        return;
    }
    EXPECT_EQ(statusOf(id), SpotifySongRequestStatus::failed);
    EXPECT_EQ(errorOf(id), QStringLiteral("T:") + QString::fromLatin1(c.reasonKey));
    EXPECT_TRUE(traced(QStringLiteral("page left request=") + id));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LinkPlayerPageLeft,
    testing::Values(
        PageLeftCase{"youtube_pushed_another_path", false, "https://api.example/api/v1/music/player/elsewhere",
                     "ui.linkPlayerPageLeft"},
        PageLeftCase{"youtube_another_query", false, "https://api.example/api/v1/music/player/youtube?v=zzz",
                     "ui.linkPlayerPageLeft"},
        PageLeftCase{"youtube_a_fragment", false, "https://api.example/api/v1/music/player/youtube?v=abc#t=3", nullptr},
        PageLeftCase{"youtube_a_blank_document", false, "about:blank", nullptr},
        PageLeftCase{"vk_another_track", true, "https://m.vk.com/audio-2001_78", "ui.linkPlayerPageLeft"},
        PageLeftCase{"vk_the_track_with_a_query", true, "https://m.vk.com/audio-2001_77?z=1", nullptr},
        PageLeftCase{"vk_sign_in_host", true, "https://id.vk.com/auth", "ui.vkMusicIsNotSignedInOpen_19a9e5"},
        PageLeftCase{"vk_sign_in_path", true, "https://m.vk.com/login?to=audio", "ui.vkMusicIsNotSignedInOpen_19a9e5"},
        PageLeftCase{"vk_a_strangers_sign_in", true, "https://evil.example/login", "ui.linkPlayerPageLeft"}),
    [](const testing::TestParamInfo<PageLeftCase> &testCase) { return std::string(testCase.param.name); });

namespace {

class LinkPlayerPageScriptsAgain : public LinkPlayerFixture, public testing::WithParamInterface<bool> {};

} // namespace

// Every load of the top document after the first (a reload, by the site or
// by a frame) gets the provider's bridge again: the new document has none.
TEST_P(LinkPlayerPageScriptsAgain, ThePageGetsItsBridgeAgainAfterEveryLoad)
{
    const bool vk = GetParam();
    build(vk ? playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, vkUrl) : youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    const QString bridge = vk ? QStringLiteral("lumora-vk-bridge-v10") : QStringLiteral("lumora-youtube-bridge-v2");
    const auto bridges = [view, &bridge] {
        return std::count_if(view->scripts.begin(), view->scripts.end(),
                             [&bridge](const QString &script) { return script.contains(bridge); });
    };
    advance(700ms);
    ASSERT_EQ(bridges(), 1);
    for (int load = 2; load <= 3; ++load) {
        Q_EMIT view->pageLoaded(true);
        advance(700ms);
        EXPECT_EQ(bridges(), load);
    }
    // A load that failed leaves no document to prepare.
    Q_EMIT view->pageLoaded(false);
    advance(700ms);
    EXPECT_EQ(bridges(), 3);
}

INSTANTIATE_TEST_SUITE_P(Providers, LinkPlayerPageScriptsAgain, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &testCase) { return testCase.param ? "vk" : "youtube"; });

namespace {

struct SilentPageCase {
    const char *name;
    // The scripts the page holds its answer to once playing; none: all.
    const char *holds;
    bool fails;
};

void PrintTo(const SilentPageCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerSilentPage : public LinkPlayerFixture, public testing::WithParamInterface<SilentPageCase> {};

} // namespace

// A page that stops answering (a frame's endless loop holds the page's
// thread) fails its request after the script limit and a probe's, and the
// queue moves on to the next request at once; a page slow to answer one
// script while it still answers the probe plays on.
TEST_P(LinkPlayerSilentPage, FailsTheRequestOnlyWhenThePageAnswersNothing)
{
    const SilentPageCase &c = GetParam();
    buildQueue({youtubeLinkWithPlayerPage(), laterLink(QStringLiteral("y2"), MusicLinkProvider::youtube, youtubeUrl)});
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    // The page goes with its request.
    const QPointer<FakeMusicLinkWebView> silent(view);
    view->post(message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), QStringLiteral("playing")));
    advance(3s);
    ASSERT_TRUE(state->playbackStarted());

    Completion gate;
    view->heldScripts = &gate;
    if (c.holds) {
        const QString held = QString::fromLatin1(c.holds);
        view->holdsOnly = [held](const QString &script) { return script.contains(held); };
    }
    // The page says the track ended: the player asks its timeline.
    view->post(message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), QStringLiteral("ended")));
    advance(19s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    advance(2s);
    if (!c.fails) {
        EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
        EXPECT_FALSE(traced(QStringLiteral("page not answering")));
        view->heldScripts = nullptr;
        gate.complete();
        return;
    }
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::failed);
    EXPECT_EQ(errorOf(QStringLiteral("y1")), QStringLiteral("T:ui.linkPlayerPageNotAnswering"));
    EXPECT_TRUE(traced(QStringLiteral("page not answering request=y1")));
    // The next request has its page at once, without waiting on the silent
    // one (no script runs on it as it goes).
    EXPECT_EQ(state->activeRequestId(), QStringLiteral("y2"));
    EXPECT_EQ(backends.views.size(), 2);
    EXPECT_TRUE(silent.isNull() || silent->disposed);
    gate.complete();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Pages, LinkPlayerSilentPage,
                         testing::Values(SilentPageCase{"answers_nothing", nullptr, true},
                                         SilentPageCase{"slow_to_answer_its_timeline", "lumoraLinkPlayer", false}),
                         [](const testing::TestParamInfo<SilentPageCase> &testCase) { return std::string(testCase.param.name); });

namespace {

struct BoundCase {
    const char *name;
    MusicLinkProvider provider;
    // What the page's snapshot says from the start on (the track: 180 s).
    Json snapshot;
    SpotifySongRequestStatus outcome;
    // A trace line of the outcome.
    const char *traceLine;
};

void PrintTo(const BoundCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerRequestBound : public LinkPlayerFixture, public testing::WithParamInterface<BoundCase> {};

} // namespace

// Whatever the page says, a 180 s request is over 60 s after its end
// (240 s of playing): ended when the page's position proves the end, failed
// with the reason otherwise; never before.
TEST_P(LinkPlayerRequestBound, EndsOrFailsTheRequestByItsDurationAndTheGrace)
{
    const BoundCase &c = GetParam();
    const bool vk = c.provider == MusicLinkProvider::vk;
    build(vk ? playingLink(QStringLiteral("r1"), MusicLinkProvider::vk, 180000, vkUrl) : youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    const QString id = state->activeRequestId().value_or(QString());
    (vk ? vkSnapshot : youtubeSnapshot) = c.snapshot;
    view->post(vk ? message(QStringLiteral("vk"), vkBridgeSource, QStringLiteral("playing"))
                  : message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), QStringLiteral("playing")));
    settle();
    advance(239s);
    EXPECT_EQ(statusOf(id), SpotifySongRequestStatus::playing) << coordinator->debugTrace().join('\n').toStdString();
    advance(2s);
    EXPECT_EQ(statusOf(id), c.outcome) << coordinator->debugTrace().join('\n').toStdString();
    if (c.outcome == SpotifySongRequestStatus::failed) {
        EXPECT_EQ(errorOf(id), QStringLiteral("T:ui.linkPlayerTrackOverran"));
    }
    EXPECT_TRUE(traced(QString::fromLatin1(c.traceLine))) << coordinator->debugTrace().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LinkPlayerRequestBound,
    testing::Values(
        BoundCase{"vk_never_played", MusicLinkProvider::vk,
                  Json{{"positionMs", 0}, {"playing", false}, {"everPlayed", false}}, SpotifySongRequestStatus::failed,
                  "request bound passed request=r1"},
        BoundCase{"vk_playing_on_midway", MusicLinkProvider::vk,
                  Json{{"positionMs", 30000}, {"playing", true}, {"everPlayed", true}}, SpotifySongRequestStatus::failed,
                  "request bound passed request=r1"},
        BoundCase{"vk_playing_at_its_end", MusicLinkProvider::vk,
                  Json{{"positionMs", 179000}, {"playing", true}, {"everPlayed", true}}, SpotifySongRequestStatus::played,
                  "vk bound verified end request=r1 position=179000ms duration=180000ms"},
        BoundCase{"youtube_playing_on_midway", MusicLinkProvider::youtube,
                  Json{{"state", 1}, {"position", 100}, {"maxPosition", 100}, {"duration", 180}},
                  SpotifySongRequestStatus::failed, "request bound passed request=y1"},
        BoundCase{"youtube_at_its_end_unannounced", MusicLinkProvider::youtube,
                  Json{{"state", 2}, {"position", 179.5}, {"maxPosition", 179.5}, {"duration", 180}},
                  SpotifySongRequestStatus::played, "youtube completed request=y1 reason=bound"}),
    [](const testing::TestParamInfo<BoundCase> &testCase) { return std::string(testCase.param.name); });

// The bound counts playing time only: a pause moves it on by its length.
TEST_F(LinkPlayerFixture, ARequestsBoundLeavesItsPausesOut)
{
    build(youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    youtubeSnapshot = Json{{"state", 1}, {"position", 100}, {"maxPosition", 100}, {"duration", 180}};
    view->post(message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), QStringLiteral("playing")));
    settle();
    advance(60s);
    awaitTask(coordinator->setPlaybackPaused(true));
    advance(100s);
    awaitTask(coordinator->setPlaybackPaused(false));
    advance(175s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::playing);
    advance(10s);
    EXPECT_EQ(statusOf(QStringLiteral("y1")), SpotifySongRequestStatus::failed);
    EXPECT_EQ(errorOf(QStringLiteral("y1")), QStringLiteral("T:ui.linkPlayerTrackOverran"));
}

namespace {

struct PageDurationCase {
    const char *name;
    // The duration the page reports, in seconds (the request's: 60 s).
    Json duration;
    // Where the page's timeline stands when it says "ended".
    double positionSeconds;
    SpotifySongRequestStatus outcome;
    const char *traceLine;
};

void PrintTo(const PageDurationCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerPageDuration : public LinkPlayerFixture, public testing::WithParamInterface<PageDurationCase> {};

} // namespace

// A page that played its 60 s and says "ended" proves the end by its
// position at the request's own known duration, whatever duration it
// reports; an end far from that duration is still not believed.
TEST_P(LinkPlayerPageDuration, AnEndedPageAtTheRequestsKnownDurationHasPlayed)
{
    const PageDurationCase &c = GetParam();
    build(youtubeLinkWithPlayerPage(60000));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    youtubeSnapshot = Json{{"state", 1}, {"position", 1}, {"maxPosition", 1}, {"duration", c.duration}};
    view->post(message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), QStringLiteral("playing")));
    advance(2s);
    ASSERT_TRUE(state->playbackStarted());
    advance(std::chrono::milliseconds(qint64(c.positionSeconds * 1000)) - 2s);

    youtubeSnapshot = Json{{"state", 0}, {"position", c.positionSeconds}, {"maxPosition", c.positionSeconds},
                           {"duration", c.duration}};
    view->post(message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), QStringLiteral("ended")));
    advance(3s);
    const std::string trace = coordinator->debugTrace().join('\n').toStdString();
    EXPECT_EQ(statusOf(QStringLiteral("y1")), c.outcome) << trace;
    EXPECT_TRUE(traced(QString::fromLatin1(c.traceLine))) << trace;
}

INSTANTIATE_TEST_SUITE_P(
    Durations, LinkPlayerPageDuration,
    testing::Values(
        PageDurationCase{"its_own", 60, 60, SpotifySongRequestStatus::played, "youtube completed request=y1"},
        PageDurationCase{"zero", 0, 60, SpotifySongRequestStatus::played, "youtube completed request=y1"},
        PageDurationCase{"negative", -5, 60, SpotifySongRequestStatus::played, "youtube completed request=y1"},
        PageDurationCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), 60,
                         SpotifySongRequestStatus::played, "youtube completed request=y1"},
        PageDurationCase{"none", nullptr, 60, SpotifySongRequestStatus::played, "youtube completed request=y1"},
        PageDurationCase{"ten_hours", 36000, 60, SpotifySongRequestStatus::played, "youtube completed request=y1"},
        PageDurationCase{"zero_midway", 0, 30, SpotifySongRequestStatus::playing, "ignore unverified youtube ended"},
        PageDurationCase{"ten_hours_midway", 36000, 30, SpotifySongRequestStatus::playing,
                         "ignore unverified youtube ended"}),
    [](const testing::TestParamInfo<PageDurationCase> &testCase) { return std::string(testCase.param.name); });
