#include "link_player_fixture.h"

// What a link player page may say and where the program's scripts go: only
// the provider's bridge in the top document of the provider's own page acts
// on the request; child frames and strangers' pages (pop-ups, redirects) get
// no channel, no secret and no hearing.

namespace {

const QUrl strangerVkPage(QStringLiteral("https://vk.com.evil.example/audio-2001_77"));

class LinkPlayerPageScripts : public LinkPlayerFixture, public testing::WithParamInterface<bool> {};

} // namespace

TEST_P(LinkPlayerPageScripts, GiveTheChannelAndTheSecretsOnlyToTheTopDocumentOfTheProvidersOwnPages)
{
    const bool vk = GetParam();
    build(vk ? playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, vkUrl) : youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    const QString top = view->documentScripts.join(QString());
    const QString frames = view->childFrameScripts.join(QString());
    EXPECT_TRUE(top.contains(state->messageSecret()));
    EXPECT_TRUE(top.contains(QStringLiteral("__lumoraHostPost")));
    EXPECT_FALSE(frames.contains(state->messageSecret()));
    EXPECT_FALSE(frames.contains(QStringLiteral("Object.defineProperty(window, \"__lumoraHostPost\"")));
    // Every frame still gets the bootstrap that holds VK's audio back.
    EXPECT_EQ(frames.contains(QStringLiteral("lumora-vk-bootstrap-v6")), vk);

    // A pop-up or a navigation may take the page only to the request's own
    // page: not to another page of the provider's site either.
    ASSERT_TRUE(view->pageRule);
    EXPECT_TRUE(view->pageRule(view->loaded));
    EXPECT_FALSE(view->pageRule(vk ? strangerVkPage : QUrl(QStringLiteral("https://api.example/api/v1/other"))));
    EXPECT_FALSE(view->pageRule(vk ? QUrl(QStringLiteral("https://m.vk.com/audio-2001_78"))
                                   : QUrl(QStringLiteral("https://api.example/api/v1/music/player/youtube?v=zzz"))));
    EXPECT_FALSE(view->pageRule(QUrl(QStringLiteral("about:blank"))));
}

INSTANTIATE_TEST_SUITE_P(Providers, LinkPlayerPageScripts, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &testCase) { return testCase.param ? "vk" : "youtube"; });

namespace {

struct StrangerCase {
    const char *name;
    bool vkRequest;
    const char *provider; // what the message names
    const char *source;
    const char *event;
    Json fields;
    const char *shownAddress; // the page the view shows when it arrives; empty: the one it loaded
    const char *ignoredTrace;
};

void PrintTo(const StrangerCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerStrangerMessage : public LinkPlayerFixture, public testing::WithParamInterface<StrangerCase> {};

} // namespace

// Each message carries a secret of the load, as one a frame stole would:
// naming another provider, not coming from the provider's bridge, or
// arriving from a page that is not the provider's own, it changes nothing.
// The same message from the bridge on the request's own page does.
TEST_P(LinkPlayerStrangerMessage, ChangesNothingWhereTheBridgeWould)
{
    const StrangerCase &c = GetParam();
    build(c.vkRequest ? playingLink(QStringLiteral("r1"), MusicLinkProvider::vk, 180000, vkUrl)
                      : youtubeLinkWithPlayerPage());
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    const QString id = state->activeRequestId().value_or(QString());
    const QString event = QString::fromLatin1(c.event);
    if (*c.shownAddress)
        view->shown = QUrl(QString::fromLatin1(c.shownAddress));
    view->post(message(QString::fromLatin1(c.provider), QString::fromLatin1(c.source), event, c.fields));
    advance(2s);
    EXPECT_EQ(statusOf(id), SpotifySongRequestStatus::playing);
    EXPECT_FALSE(state->playbackStarted());
    EXPECT_TRUE(traced(QString::fromLatin1(c.ignoredTrace))) << coordinator->debugTrace().join('\n').toStdString();

    view->shown = view->loaded;
    view->post(c.vkRequest ? message(QStringLiteral("vk"), vkBridgeSource, event, c.fields)
                           : message(QStringLiteral("youtube"), QStringLiteral("lumora-youtube-wrapper-v2"), event, c.fields));
    advance(2s);
    EXPECT_TRUE(statusOf(id) != SpotifySongRequestStatus::playing || state->playbackStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LinkPlayerStrangerMessage,
    testing::Values(
        StrangerCase{"vk_named_yandex_ends", true, "yandex", "lumora-vk-bridge-v10", "ended", Json::object(), "",
                     "ignore web message of provider=yandex request=r1 event=ended"},
        StrangerCase{"vk_named_yandex_runs_ten_hours", true, "yandex", "lumora-vk-bridge-v10", "duration",
                     Json{{"durationMs", 36000000}}, "", "ignore web message of provider=yandex request=r1 event=duration"},
        StrangerCase{"vk_named_youtube_fails", true, "youtube", "lumora-youtube-wrapper-v2", "error", Json{{"code", 150}},
                     "", "ignore web message of provider=youtube request=r1 event=error"},
        StrangerCase{"youtube_named_vk_signs_out", false, "vk", "lumora-vk-bridge-v10", "loginRequired", Json::object(),
                     "", "ignore web message of provider=vk request=y1 event=loginRequired"},
        StrangerCase{"youtube_unknown_script_plays", false, "youtube", "lumora-youtube-frame", "playing", Json::object(),
                     "", "ignore unbound youtube playing request=y1 source=lumora-youtube-frame"},
        StrangerCase{"vk_bridge_on_a_stranger_page_ends", true, "vk", "lumora-vk-bridge-v10", "ended", Json::object(),
                     "https://vk.com.evil.example/audio-2001_77",
                     "ignore web message of page=vk.com.evil.example request=r1 event=ended"},
        StrangerCase{"youtube_page_on_a_stranger_page_fails", false, "youtube", "lumora-youtube-wrapper-v2", "error",
                     Json{{"code", 150}}, "https://evil.example/api/v1/music/player/youtube?v=abc",
                     "ignore web message of page=evil.example request=y1 event=error"}),
    [](const testing::TestParamInfo<StrangerCase> &testCase) { return std::string(testCase.param.name); });

// A stranger's page in the view (a pop-up's or a redirect's) gets no bridge,
// and what the snapshot script finds there does not count.
TEST_F(LinkPlayerFixture, TheVkBridgeAndItsSnapshotsReachOnlyAVkPage)
{
    build(playingLink(QStringLiteral("v1"), MusicLinkProvider::vk, 180000, vkUrl));
    FakeMusicLinkWebView *view = backends.lastView();
    ASSERT_NE(view, nullptr);
    view->shown = strangerVkPage;
    vkSnapshot = Json{{"targetFound", true}, {"targetIdentity", "-2001_77"}, {"everPlayed", true}, {"playing", true}};
    advance(700ms);
    const auto bridges = [view] {
        QStringList found;
        for (const QString &script : view->scripts)
            if (script.contains(QStringLiteral("lumora-vk-bridge-v10")))
                found.append(script);
        return found;
    };
    EXPECT_TRUE(bridges().isEmpty());
    EXPECT_TRUE(traced(QStringLiteral("vk bridge withheld from page=vk.com.evil.example request=v1")));
    advance(41s);
    EXPECT_FALSE(state->playbackStarted()) << "a stranger's snapshot confirmed playback";
    EXPECT_EQ(view->countOf(MusicLinkPageScripts::vkSnapshot()), 0);

    // Loaded again on VK's page, the bridge goes in, bound to that page's origin.
    view->shown = view->loaded;
    Q_EMIT view->pageLoaded(true);
    advance(700ms);
    ASSERT_EQ(bridges().size(), 1);
    EXPECT_TRUE(bridges().first().contains(QStringLiteral("location.origin !== \"https://m.vk.com\"")));
}
