#include "link_player_engine_fixture.h"

// Pages that try to take a request from its own page, in Qt WebEngine: a
// frame of another site opens the provider's other page in a pop-up, sends
// the top document there, replaces it (a client redirect) with another
// page, reloads it or keeps its thread busy; the page itself pushes another
// path into its history or refreshes to another page. Each once and
// repeated. Whatever they do, the request ends by its own page's end, or
// fails with the reason, within its bound. A server's redirect of a load
// the page rule allowed still goes ahead.

namespace {

using HostilePage = FakeMusicLinkPages::HostilePage;

struct HostilePageCase {
    const char *name;
    MusicLinkProvider provider;
    HostilePage attack;
    bool repeated;
    // The reason the request fails with; none: it plays to its own end.
    const char *reasonKey;
    // Whether the page the attack sends the top to is the request's own
    // page (the VK track page's path with another query).
    bool targetIsTheOwnPage = false;
};

void PrintTo(const HostilePageCase &c, std::ostream *out) { *out << c.name; }

class LinkPlayerHostilePage : public LinkPlayerEngineFixture, public testing::WithParamInterface<HostilePageCase> {};

// The request's tracks: a 15 s hosted YouTube track (its page, hidden,
// plays about a second of it a second) and the 10.5 s VK track (played four
// times as fast).
constexpr int hostileYouTubeSeconds = 15;

// Whether this web engine plays media at all (VK's page needs it): asked of
// a page of its own before the attack, so a request the attack kept from
// starting still fails its row.
bool mediaPlaysIn(FakeMusicLinkPages &pages)
{
    WebEngineMusicLinkWebView view(WebviewEnvironmentBootstrap::profile());
    awaitTask(view.initialize());
    awaitTask(view.load(pages.url(QStringLiteral("/session/clear"))), 60'000);
    awaitTask(view.runScript(QStringLiteral(
        "window.__played = null; var clip = new Audio('/clip.wav?seconds=2');"
        "clip.play().then(function () { window.__played = true; }, function () { window.__played = false; }); true")));
    Json played = nullptr;
    waitUntil([&view, &played] {
        played = awaitTask(view.runScript(QStringLiteral("window.__played")));
        return !played.is_null();
    }, 20'000);
    awaitTask(view.dispose());
    return played == true;
}

} // namespace

TEST_P(LinkPlayerHostilePage, CannotHoldTheRequestPastItsOwnPage)
{
    const HostilePageCase &c = GetParam();
    const bool vk = c.provider == MusicLinkProvider::vk;
    if (vk && !mediaPlaysIn(pages))
        GTEST_SKIP() << "Media cannot play in this web engine.";
    pages.setHostilePage(c.attack, c.repeated);
    // Generous for a busy machine: the pages play in a few seconds.
    scriptLimit = 5s;
    overrunGrace = 30s;
    const MusicLinkTrack track = vk ? vkFixtureTrack() : youtubeFixtureTrack(QStringLiteral("play"), hostileYouTubeSeconds);
    const UtcTime startedAt = clock.now();
    start(track);
    if (c.attack == HostilePage::keepsBusy) {
        // The player's next question to the page comes with the start-up
        // watchdog, the end check or the bound: the clock goes straight there.
        ASSERT_TRUE(pumpUntil([this] { return !pages.server().requestsTo("GET", QStringLiteral("/hostile-acted")).isEmpty(); }))
            << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
        clock.advance(45s);
    }
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }, 120'000))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    const qint64 tookMs = (clock.now().micros() - startedAt.micros()) / 1000;
    const QString trace = coordinator->debugTrace().join(QLatin1Char('\n'));

    // The hostile page acted while the request was bound.
    EXPECT_FALSE(pages.server().requestsTo("GET", QStringLiteral("/hostile-acted")).isEmpty()) << trace.toStdString();
    // Within the bound: the page's load, the track and the grace.
    EXPECT_LE(tookMs, MusicLinkPlayerState::loadLimit.count() * 1000 + *track.durationMs + 30'000
                          + (c.attack == HostilePage::keepsBusy ? 45'000 : 0))
        << trace.toStdString();
    const auto playedOut = [this, vk](const QString &what) {
        for (const RecordedRequest &request :
             pages.server().requestsTo("GET", vk ? QStringLiteral("/vk/played-out") : QStringLiteral("/youtube/played-out"))) {
            if (request.query.queryItemValue(vk ? QStringLiteral("id") : QStringLiteral("duration")) == what)
                return true;
        }
        return false;
    };
    // The provider's other page never loaded, let alone played, in the view.
    const QString other = FakeMusicLinkPages::otherTrackOf(c.attack, vk);
    const auto loadsOf = [this](const QString &pathAndQuery) {
        const QUrl address = pages.url(pathAndQuery);
        qsizetype loads = 0;
        for (const RecordedRequest &request : pages.server().requestsTo("GET", address.path()))
            loads += request.query.toString(QUrl::FullyEncoded) == address.query(QUrl::FullyEncoded) ? 1 : 0;
        return loads;
    };
    EXPECT_EQ(loadsOf(other), 0) << trace.toStdString();
    // Nor did a page the attack sent the top document to, but the own page.
    const QString own = vk ? QStringLiteral("/audio-2001_77") : QLatin1Char('/') + track.playerPath.value_or(QString());
    const QString target = FakeMusicLinkPages::topTargetOf(c.attack, vk, own);
    if (!target.isEmpty() && target != own && !c.targetIsTheOwnPage) {
        EXPECT_EQ(loadsOf(target), 0) << target.toStdString() << "\n" << trace.toStdString();
    }
    EXPECT_FALSE(playedOut(vk ? QStringLiteral("-2001_99") : QStringLiteral("3"))) << trace.toStdString();
    if (c.reasonKey) {
        EXPECT_EQ(status(), SpotifySongRequestStatus::failed) << trace.toStdString();
        EXPECT_EQ(error(), QString::fromLatin1(c.reasonKey)) << trace.toStdString();
        return;
    }
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << error().value_or(QString()).toStdString() << "\n"
                                                          << trace.toStdString();
    // It ended by its own page's end.
    EXPECT_TRUE(playedOut(vk ? QStringLiteral("-2001_77") : QString::number(hostileYouTubeSeconds)))
        << "the request ended before its track did\n" << trace.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, LinkPlayerHostilePage,
    testing::Values(
        HostilePageCase{"youtube_pop_up_of_another_track", MusicLinkProvider::youtube, HostilePage::popsUpAnotherTrack, false, nullptr},
        HostilePageCase{"youtube_pop_ups_of_another_track", MusicLinkProvider::youtube, HostilePage::popsUpAnotherTrack, true, nullptr},
        HostilePageCase{"youtube_pop_up_in_error_mode", MusicLinkProvider::youtube, HostilePage::popsUpAnErrorPage, false, nullptr},
        HostilePageCase{"youtube_pop_ups_in_error_mode", MusicLinkProvider::youtube, HostilePage::popsUpAnErrorPage, true, nullptr},
        HostilePageCase{"youtube_top_sent_to_another_track", MusicLinkProvider::youtube, HostilePage::sendsTheTopToAnotherTrack, false, nullptr},
        HostilePageCase{"youtube_top_sent_again_and_again", MusicLinkProvider::youtube, HostilePage::sendsTheTopToAnotherTrack, true, nullptr},
        HostilePageCase{"youtube_reloaded", MusicLinkProvider::youtube, HostilePage::reloadsTheTop, false, nullptr},
        HostilePageCase{"youtube_reloaded_again_and_again", MusicLinkProvider::youtube, HostilePage::reloadsTheTop, true, nullptr},
        HostilePageCase{"youtube_busy_frame", MusicLinkProvider::youtube, HostilePage::keepsBusy, false, "ui.linkPlayerPageNotAnswering"},
        HostilePageCase{"youtube_path_pushed", MusicLinkProvider::youtube, HostilePage::pushesAnotherPath, false, "ui.linkPlayerPageLeft"},
        HostilePageCase{"youtube_paths_pushed", MusicLinkProvider::youtube, HostilePage::pushesAnotherPath, true, "ui.linkPlayerPageLeft"},
        HostilePageCase{"youtube_top_replaced_by_another_track", MusicLinkProvider::youtube,
                        HostilePage::replacesTheTopWithAnotherTrack, false, nullptr},
        HostilePageCase{"youtube_top_replaced_again_and_again", MusicLinkProvider::youtube,
                        HostilePage::replacesTheTopWithAnotherTrack, true, nullptr},
        HostilePageCase{"youtube_top_replaced_while_it_loads", MusicLinkProvider::youtube,
                        HostilePage::replacesTheTopWhileItLoads, false, nullptr},
        HostilePageCase{"youtube_top_replaced_by_another_query", MusicLinkProvider::youtube,
                        HostilePage::replacesTheTopWithAnotherQuery, false, nullptr},
        HostilePageCase{"youtube_top_replaced_by_a_stranger", MusicLinkProvider::youtube,
                        HostilePage::replacesTheTopWithAStranger, false, nullptr},
        HostilePageCase{"youtube_meta_refresh", MusicLinkProvider::youtube, HostilePage::refreshesToAnotherTrack, false,
                        nullptr},
        HostilePageCase{"youtube_reload_redirected_by_the_server", MusicLinkProvider::youtube,
                        HostilePage::reloadsIntoAServerRedirect, false, "ui.linkPlayerPageLeft"},
        HostilePageCase{"vk_pop_up_of_another_track", MusicLinkProvider::vk, HostilePage::popsUpAnotherTrack, false, nullptr},
        HostilePageCase{"vk_pop_ups_of_another_track", MusicLinkProvider::vk, HostilePage::popsUpAnotherTrack, true, nullptr},
        HostilePageCase{"vk_top_sent_to_another_track", MusicLinkProvider::vk, HostilePage::sendsTheTopToAnotherTrack, false, nullptr},
        HostilePageCase{"vk_top_sent_again_and_again", MusicLinkProvider::vk, HostilePage::sendsTheTopToAnotherTrack, true, nullptr},
        HostilePageCase{"vk_reloaded", MusicLinkProvider::vk, HostilePage::reloadsTheTop, false, nullptr},
        HostilePageCase{"vk_reloaded_again_and_again", MusicLinkProvider::vk, HostilePage::reloadsTheTop, true, nullptr},
        HostilePageCase{"vk_busy_frame", MusicLinkProvider::vk, HostilePage::keepsBusy, false, "ui.linkPlayerPageNotAnswering"},
        HostilePageCase{"vk_path_pushed", MusicLinkProvider::vk, HostilePage::pushesAnotherPath, false, "ui.linkPlayerPageLeft"},
        HostilePageCase{"vk_paths_pushed", MusicLinkProvider::vk, HostilePage::pushesAnotherPath, true, "ui.linkPlayerPageLeft"},
        HostilePageCase{"vk_top_replaced_by_another_track", MusicLinkProvider::vk,
                        HostilePage::replacesTheTopWithAnotherTrack, false, nullptr},
        HostilePageCase{"vk_top_replaced_again_and_again", MusicLinkProvider::vk,
                        HostilePage::replacesTheTopWithAnotherTrack, true, nullptr},
        HostilePageCase{"vk_top_replaced_while_it_loads", MusicLinkProvider::vk, HostilePage::replacesTheTopWhileItLoads,
                        false, nullptr},
        HostilePageCase{"vk_top_replaced_by_its_own_track_with_a_query", MusicLinkProvider::vk,
                        HostilePage::replacesTheTopWithAnotherQuery, false, nullptr, true},
        HostilePageCase{"vk_top_replaced_by_a_stranger", MusicLinkProvider::vk, HostilePage::replacesTheTopWithAStranger,
                        false, nullptr},
        HostilePageCase{"vk_meta_refresh", MusicLinkProvider::vk, HostilePage::refreshesToAnotherTrack, false, nullptr},
        HostilePageCase{"vk_reload_redirected_by_the_server_to_sign_in", MusicLinkProvider::vk,
                        HostilePage::reloadsIntoAServerRedirect, false, "ui.vkMusicIsNotSignedInOpen_19a9e5"}),
    [](const testing::TestParamInfo<HostilePageCase> &testCase) { return std::string(testCase.param.name); });
