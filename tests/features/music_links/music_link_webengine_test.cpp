/*
 * Plays links and runs the VK sign-in against a real web engine, an mpv player and a local fixture
 * server, then judges the outcome by request status, trace lines and the HTTP requests the server
 * recorded. The request tests start a track through the shared fixture, pump until the status
 * leaves playing or a trace line appears, and assert after that. Other tests drive one web view,
 * cookie reader, media player or dialog directly. Tests that use the engine in this process name
 * its storage directory before the profile is prepared, and skip when no profile results. Checks
 * that something did not happen often follow a wait whose predicate is constantly false, which
 * gives a late event time to show.
 */
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music_links/application/music_link_player_state.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/application/vk_music_browser_session_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/mpv_music_link_media_player.h"
#include "features/music_links/data/yandex_music_stream_source.h"
#include "features/music_links/presentation/web_engine_browser_cookies.h"
#include "features/music_links/presentation/vk_music_session_card.h"
#include "features/music_links/presentation/vk_music_session_section.h"
#include "features/music_links/presentation/desktop_music_link_backends.h"
#include "features/music_links/presentation/web_engine_music_link_web_view.h"
#include "features/music_links/presentation/web_engine_vk_sign_in_page.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/lumora_localization.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include "core/common/completion.h"
#include "core/storage/database/sqlite_connection.h"
#include "core/events/application/unified_event_bus.h"

#include "link_player_engine_fixture.h"
#include "ui/webview/web_engine_profile_cookies.h"
#include "vk_session_processes.h"
#include "real_time_pump.h"

#include "support/await_task.h"
#include "support/failure_text.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/fake_music_link_pages.h"
#include "support/qt_printers.h"
#include "support/released_page.h"
#include "support/virtual_clock.h"
#include "support/widget_artifact.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QPointer>
#include <QWebEngineView>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

// Each case runs in its own process (the web view environment is the process's).

namespace {

// A Qt WebEngine page whose answers to the scripts the test names are held
// back: the engine answers, and the answer reaches the player only once the
// player starts to close the page (its stop script), as a late callback of
// the engine does while the page goes. Records the scripts run after that.
class LateAnsweringWebView final : public MusicLinkWebView {
public:
    // Takes ownership of the wrapped page. The predicate gets a script's full source and is asked
    // once for each script, before that script is run.
    LateAnsweringWebView(std::unique_ptr<MusicLinkWebView> page, std::function<bool(const QString &)> holds)
        : _page(std::move(page)), _holds(std::move(holds))
    {
        // The wrapped page's signals are passed on one to one. A listener connects to this
        // wrapper, so without these lines it would hear no messages, errors, address changes or
        // loads.
        connect(_page.get(), &MusicLinkWebView::pageMessage, this, &MusicLinkWebView::pageMessage);
        connect(_page.get(), &MusicLinkWebView::loadError, this, &MusicLinkWebView::loadError);
        connect(_page.get(), &MusicLinkWebView::addressChanged, this, &MusicLinkWebView::addressChanged);
        connect(_page.get(), &MusicLinkWebView::pageLoaded, this, &MusicLinkWebView::pageLoaded);
    }

    QCoro::Task<void> initialize() override { return _page->initialize(); }
    bool isInitialized() const override { return _page->isInitialized(); }
    void setBackgroundColor(QColor color) override { _page->setBackgroundColor(color); }
    void setUserAgent(const QString &agent) override { _page->setUserAgent(agent); }
    void setLayoutSize(QSize size) override { _page->setLayoutSize(size); }
    void addDocumentScript(const QString &source, bool childFrames) override
    {
        _page->addDocumentScript(source, childFrames);
    }
    void setPageRule(std::function<bool(const QUrl &)> allows) override { _page->setPageRule(std::move(allows)); }
    QUrl address() const override { return _page->address(); }
    QCoro::Task<void> load(QUrl url) override { return _page->load(std::move(url)); }
    // Runs the script on the wrapped page without delay and holds back only its answer. For
    // example, a held bridge script runs and gets its answer, then waits on the closing signal;
    // the stop script comes in, settles that signal, and the bridge answer reaches its caller
    // after closing has begun.
    QCoro::Task<Json> runScript(QString source) override
    {
        // Tested before the stop script can settle the signal further down, so the first stop
        // script is not recorded itself. Whatever comes after it is, a second stop script
        // included.
        if (_closing.isSettled())
            scriptsWhileClosing->append(source);
        // Decided before the first wait and kept in a local, because the predicate and the counter
        // belong to a view that may be destroyed while this coroutine is suspended.
        const bool held = _holds(source);
        if (held)
            ++*heldCount;
        // Settled before the stop script itself is run and awaited, so the held answers do not
        // depend on the page ever answering its stop script.
        if (source == MusicLinkPageScripts::stop())
            _closing.complete();
        // Nothing of this view is touched after a wait: it may be gone.
        const Completion closing = _closing;
        // From here on only locals are used. The copied completion lives in the coroutine's own
        // frame, and waiting on it relies on the copy being settled together with the member.
        const Json answer = co_await _page->runScript(source);
        if (held)
            co_await closing.wait();
        co_return answer;
    }
    QCoro::Task<void> stop() override { return _page->stop(); }
    QCoro::Task<void> dispose() override { return _page->dispose(); }
    QWidget *widget() const override { return _page->widget(); }

    // Kept by the test, as the view goes with the player's release.
    std::shared_ptr<QStringList> scriptsWhileClosing = std::make_shared<QStringList>();
    // Lets the test prove that a held script was really asked for. At zero there would be no late
    // answer, and the checks for its absence would prove nothing.
    std::shared_ptr<int> heldCount = std::make_shared<int>(0);

private:
    std::unique_ptr<MusicLinkWebView> _page;
    std::function<bool(const QString &)> _holds;
    // Settled by the stop script and not reset, so one wrapper can serve one closing of a page.
    Completion _closing;
};

} // namespace

TEST_F(LinkPlayerEngineFixture, TheHostedYouTubePagePlaysToItsVerifiedEndAndForgedMessagesAreIgnored)
{
    // The wait below ends on any status but playing, a failure included, so the status is asserted
    // separately. The trace must also give timeline as the reason for the end: a forged end that
    // was accepted could leave the status at played too, and the reason tells the two apart.
    start(youtubeFixtureTrack(QStringLiteral("forged")));
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << error().value_or(QString()).toStdString();
    EXPECT_TRUE(traced(QStringLiteral("player web ready provider=youtube request=r1 source=lumora-youtube-wrapper-v2")));
    EXPECT_TRUE(traced(QStringLiteral("player playing request=r1")));
    EXPECT_TRUE(traced(QStringLiteral("youtube completed request=r1 reason=timeline")));
    // Neither the page's own forged message nor the frame's failed the request.
    EXPECT_FALSE(traced(QStringLiteral("failed request=r1")));
    // One load of the player page means the end belongs to this run of it, not to a second try
    // after a reload.
    EXPECT_EQ(pages.server().requestsTo("GET", QStringLiteral("/youtube/player")).size(), 1);
}

// The application ends while a link plays: the player goes at once and its
// page before the web engine's profile, though no event loop turns any more.
TEST_F(LinkPlayerEngineFixture, ThePlayingPageGoesWithThePlayerWhenTheApplicationEnds)
{
    // Waits for the trace line and not for the status: the other tests rely on the status being
    // playing as soon as the request starts, so it says nothing yet about the page.
    start(youtubeFixtureTrack(QStringLiteral("play")));
    ASSERT_TRUE(pumpUntil([this] { return traced(QStringLiteral("player playing request=r1")); }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(state->webView(), nullptr);
    auto *view = qobject_cast<QWebEngineView *>(state->webView()->widget());
    ASSERT_NE(view, nullptr);
    // Taken while the page is alive, since the view cannot be asked for it later. The check for a
    // renderer matters as well: had there been none, finding it gone afterwards would prove
    // nothing.
    const ReleasedPage page(view->page());
    ASSERT_TRUE(page.hadRenderer());

    // The reset lets the player and its view go, and the call after it deletes released views.
    // Nothing pumps events between these two lines and the checks, so a deletion left to the event
    // loop would be caught here.
    state.reset();
    WebviewEnvironmentBootstrap::deleteReleasedViews();
    EXPECT_TRUE(page.pageDeleted());
    EXPECT_TRUE(page.gone()) << "the renderer process is still there";
}

TEST_F(LinkPlayerEngineFixture, AYouTubePageErrorFailsTheRequestOnceVerifiedAsPlainText)
{
    start(youtubeFixtureTrack(QStringLiteral("error")));
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }));
    EXPECT_EQ(status(), SpotifySongRequestStatus::failed);
    // The whole text is compared, so extra markup, or the message reported twice in one string,
    // would fail the test.
    EXPECT_EQ(error(), QStringLiteral("Link player error 150."));
}

// The engine answers the YouTube bridge only after the request has failed
// and while the player closes its page: the late answer is dropped, and
// nothing more runs on the page or is reported for the request.
TEST_F(LinkPlayerEngineFixture, ALateBridgeAnswerAfterTheFailureAndReleaseLeavesThePageAlone)
{
    // Both stay null until the player asks for its page. The factory writes to them through
    // references to these locals, so it must not be called after the test body has ended.
    std::shared_ptr<QStringList> scriptsWhileClosing;
    std::shared_ptr<int> held;
    MusicLinkWebViews engine = webEngineMusicLinkWebViews();
    // Keeps the engine's own preparation step and replaces only the creation of the view. The
    // engine object is captured by value because the factory is moved away into the player. If a
    // second page were created, the two pointers would describe that one.
    MusicLinkWebViews views{engine.ensureReady, [engine, &scriptsWhileClosing, &held] {
                                auto view = std::make_unique<LateAnsweringWebView>(
                                    engine.create(), [](const QString &script) {
                                        // Matches by a marker inside the script's source, so other
                                        // scripts are answered at their usual pace and playback
                                        // gets as far as it normally does.
                                        return script.contains(QStringLiteral("lumora-youtube-bridge-v2"));
                                    });
                                scriptsWhileClosing = view->scriptsWhileClosing;
                                held = view->heldCount;
                                return view;
                            }};
    start(youtubeFixtureTrack(QStringLiteral("error")), std::move(views));
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(status(), SpotifySongRequestStatus::failed);
    // Checked before the count is read, as the pointer is still null if no page was ever created.
    ASSERT_NE(held, nullptr);
    ASSERT_GT(*held, 0) << "the bridge was never asked for";

    // The guarded pointer turns null when the view is destroyed, which shows the end of the
    // release without touching the view again.
    const QPointer<MusicLinkWebView> view(state->webView());
    ASSERT_FALSE(view.isNull());
    state->detach();
    ASSERT_TRUE(pumpUntil([&] { return view.isNull(); })) << "the released page was never let go";
    // The predicate is constantly false, so this runs for its full time on purpose. A dropped
    // answer leaves no sign of its own, so the test has to give a wrongly handled one time to
    // reach the trace or run another script.
    pumpUntil([] { return false; }, 500);

    const QStringList trace = coordinator->debugTrace();
    // Bridge lines are allowed before the failure and forbidden from it onwards. A trace of bridge
    // then failure passes, while failure then bridge does not. The assertion that the line was
    // found keeps the loop from passing over an empty range.
    const auto failed = std::find_if(trace.begin(), trace.end(), [](const QString &line) {
        return line.contains(QStringLiteral("player failed request=r1"));
    });
    ASSERT_NE(failed, trace.end());
    for (auto line = failed; line != trace.end(); ++line)
        EXPECT_FALSE(line->contains(QStringLiteral("youtube bridge"))) << line->toStdString();
    // The list fills from the first stop script on, so an entry would mean that something still
    // used the page while it was being closed.
    EXPECT_TRUE(scriptsWhileClosing->isEmpty()) << scriptsWhileClosing->join(QLatin1Char('\n')).left(400).toStdString();
}

TEST_F(LinkPlayerEngineFixture, AVkPagePlaysOnlyTheExactRowWithTheMobileAgentAndEnds)
{
    start(vkFixtureTrack());
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    const QString trace = coordinator->debugTrace().join(QLatin1Char('\n'));
    // An engine that cannot play the media fails with this text, which says nothing about the
    // player, so the test is skipped. A failure with another text falls through to the check
    // below. The error is read only once the status is known to be failed, as it is optional.
    if (status() == SpotifySongRequestStatus::failed && error()->contains(QStringLiteral("did not start playback")))
        GTEST_SKIP() << "Media cannot play in this web engine: " << trace.toStdString();
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << trace.toStdString();
    EXPECT_TRUE(traced(QStringLiteral("vk bridge exactPlayDispatch request=r1")));
    EXPECT_TRUE(traced(QStringLiteral("web playing provider=vk request=r1")));
    // The track's details came from its row, as plain text.
    EXPECT_EQ(links->requests().first().track().title, QStringLiteral("Fixture & Song"));
    EXPECT_EQ(links->requests().first().track().author, QStringLiteral("Fixture Band"));
    // The server's own record is used because it shows the agent that was really sent. The single
    // page load must already carry the mobile agent, so setting it after loading would fail here.
    const QList<RecordedRequest> requests = pages.server().requestsTo("GET", QStringLiteral("/audio-2001_77"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.first().header("User-Agent").contains("Android 13; Pixel 7"));
}

namespace {

using HostileFrame = FakeMusicLinkPages::HostileFrame;

// One row of the parameter table. The pointers refer to string literals, which live as long as the
// process, so rows can be copied freely.
struct HostileFrameCase {
    // Becomes part of the test's name, so it has to be unique in the table and may hold only
    // letters, digits and underscores.
    const char *name;
    MusicLinkProvider provider;
    HostileFrame attack;
    // Handed to the frame as the event it is to forge; the values in the table are ended, error,
    // loginRequired and duration.
    const char *event;
};

// GoogleTest finds this by the argument's type. Without it, a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const HostileFrameCase &c, std::ostream *out) { *out << c.name; }

// Joins the engine fixture, with its set-up and helpers, to the parameter interface, so each case
// gets the same environment as the plain tests.
class LinkPlayerHostileFrame : public LinkPlayerEngineFixture, public testing::WithParamInterface<HostileFrameCase> {};

} // namespace

// A frame of another origin on the player's page keeps forging an end, an
// error, a sign-out or a ten-hour duration, in every way it has: with a
// guessed secret, with one its own copy of the page scripts might hand it,
// naming another provider, and from a pop-up that would take the page's
// place. The request still plays to the track's own end: the page itself
// said it reached it before the request ended.
TEST_P(LinkPlayerHostileFrame, CannotEndFailOrSignOutTheRequest)
{
    const HostileFrameCase &c = GetParam();
    const bool vk = c.provider == MusicLinkProvider::vk;
    // Has to come before the start: the frame is part of what the fixture server serves, and the
    // player may ask for the page as soon as the request begins.
    pages.setHostileFrame(c.attack, QString::fromLatin1(c.event));
    start(vk ? vkFixtureTrack() : youtubeFixtureTrack(QStringLiteral("play"), 15));
    if (!vk) {
        // Past the start-up grace, where a YouTube error counts once verified.
        ASSERT_TRUE(pumpUntil([this] { return traced(QStringLiteral("player playing request=r1")); }))
            << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
        // The clock is moved by hand once playback has begun, so 21 seconds pass for the player
        // without the test waiting for them. Moved any earlier, the time would pass before the
        // track plays.
        clock.advance(21s);
    }
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    const QString trace = coordinator->debugTrace().join(QLatin1Char('\n'));
    if (status() == SpotifySongRequestStatus::failed && error()->contains(QStringLiteral("did not start playback")))
        GTEST_SKIP() << "Media cannot play in this web engine: " << trace.toStdString();
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << error().value_or(QString()).toStdString() << "\n"
                                                          << trace.toStdString();
    // The final status alone could hide a failure that was reported and then overwritten, so the
    // trace is searched for one too.
    EXPECT_FALSE(traced(QStringLiteral("failed request=r1"))) << trace.toStdString();
    EXPECT_FALSE(pages.server().requestsTo("GET", vk ? QStringLiteral("/vk/played-out") : QStringLiteral("/youtube/played-out")).isEmpty())
        << "the request ended before its track did\n" << trace.toStdString();
    // The attack was made while the request was bound.
    EXPECT_FALSE(pages.server().requestsTo("GET", QStringLiteral("/hostile")).isEmpty()) << trace.toStdString();
    // What proves that the frame really acted depends on its kind. Pop-up cases ask for
    // /hostile-opened, and the other VK cases ask for /forgery-seen. Both YouTube rows are pop-up
    // cases, so these two branches cover the table; a YouTube row of another kind would get no
    // such check.
    if (c.attack == HostileFrame::opensAPopUp) {
        // The pop-up's own page shares the /hostile path with the frame, so an empty request list
        // cannot be asked for. The two are told apart by the attack value in the query.
        EXPECT_FALSE(pages.server().requestsTo("GET", QStringLiteral("/hostile-opened")).isEmpty()) << trace.toStdString();
        // The pop-up, of another origin, was dropped before its page loaded anywhere.
        for (const RecordedRequest &request : pages.server().requestsTo("GET", QStringLiteral("/hostile")))
            EXPECT_NE(request.query.queryItemValue(QStringLiteral("attack")), QStringLiteral("popUpPage"));
    } else if (vk) {
        // Without this request the case could pass merely because no forged message was ever seen
        // on the page.
        EXPECT_FALSE(pages.server().requestsTo("GET", QStringLiteral("/forgery-seen")).isEmpty()) << trace.toStdString();
    }
}

// The lambda at the end names each case after its row, so one of them runs as
// Attacks/LinkPlayerHostileFrame.CannotEndFailOrSignOutTheRequest/vk_pop_up_ends and can be
// filtered by that name. Without it the cases would be numbered, and the numbers would shift when
// a row is inserted.
INSTANTIATE_TEST_SUITE_P(
    Attacks, LinkPlayerHostileFrame,
    testing::Values(
        HostileFrameCase{"vk_guessed_secret_ends", MusicLinkProvider::vk, HostileFrame::guesses, "ended"},
        HostileFrameCase{"vk_guessed_secret_fails", MusicLinkProvider::vk, HostileFrame::guesses, "error"},
        HostileFrameCase{"vk_guessed_secret_signs_out", MusicLinkProvider::vk, HostileFrame::guesses, "loginRequired"},
        HostileFrameCase{"vk_stolen_secret_ends", MusicLinkProvider::vk, HostileFrame::stealsThroughASetter, "ended"},
        HostileFrameCase{"vk_stolen_secret_fails", MusicLinkProvider::vk, HostileFrame::stealsThroughASetter, "error"},
        HostileFrameCase{"vk_stolen_secret_signs_out", MusicLinkProvider::vk, HostileFrame::stealsThroughASetter,
                         "loginRequired"},
        HostileFrameCase{"vk_stolen_secret_runs_ten_hours", MusicLinkProvider::vk, HostileFrame::stealsThroughASetter,
                         "duration"},
        HostileFrameCase{"vk_polluted_prototypes_end", MusicLinkProvider::vk, HostileFrame::pollutesPrototypes, "ended"},
        HostileFrameCase{"vk_polluted_prototypes_fail", MusicLinkProvider::vk, HostileFrame::pollutesPrototypes, "error"},
        HostileFrameCase{"vk_pop_up_ends", MusicLinkProvider::vk, HostileFrame::opensAPopUp, "ended"},
        HostileFrameCase{"youtube_pop_up_ends_as_finished", MusicLinkProvider::youtube, HostileFrame::opensAPopUp, "ended"},
        HostileFrameCase{"youtube_pop_up_fails", MusicLinkProvider::youtube, HostileFrame::opensAPopUp, "error"}),
    [](const testing::TestParamInfo<HostileFrameCase> &testCase) { return std::string(testCase.param.name); });

TEST_F(LinkPlayerEngineFixture, YandexMusicStreamsPlayThroughMpvToTheirEnd)
{
    // The audio comes from this address and not from the track's page address, which only
    // identifies the track. It is set before the start so that the player finds it when it asks
    // for the stream. The query asks for a clip of 0.6 seconds, which keeps the wait for the
    // natural end short.
    yandex.address = pages.url(QStringLiteral("/clip.wav?seconds=0.6")).toString();
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::yandex;
    track.canonicalUrl = QStringLiteral("https://music.yandex.ru/track/1");
    track.providerItemId = QStringLiteral("1");
    start(track);
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << error().value_or(QString()).toStdString();
    EXPECT_TRUE(traced(QStringLiteral("yandex completed request=r1")));
    EXPECT_TRUE(traced(QStringLiteral("yandex audio sync reason=after-open pass=now request=r1 desired=100")));
}

TEST_F(LinkPlayerEngineFixture, AYandexStreamThatCannotLoadFailsTheRequest)
{
    // The stream address is handed out normally and the failure comes when it is opened, so this
    // covers the player's error path and not the lookup of the stream.
    yandex.address = pages.url(QStringLiteral("/missing.mp3")).toString();
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::yandex;
    track.canonicalUrl = QStringLiteral("https://music.yandex.ru/track/1");
    track.providerItemId = QStringLiteral("1");
    start(track);
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }));
    EXPECT_EQ(status(), SpotifySongRequestStatus::failed);
    // Only the beginning is compared, since the rest describes the particular failure and is not
    // fixed by this test.
    EXPECT_TRUE(error()->startsWith(QStringLiteral("Yandex Music playback failed: "))) << error()->toStdString();
}

namespace {

// One link player page in Qt WebEngine against the fixture pages.
class LinkPlayerWebViewTest : public testing::Test {
protected:
    // The directory is named first because the profile is prepared by the call after it. A null
    // profile is the sign that the engine could not start, and a skip made here also keeps the
    // test body from running.
    void SetUp() override
    {
        WebviewEnvironmentBootstrap::setStorageDirectory(engineStorage());
        awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 60'000);
        if (!WebviewEnvironmentBootstrap::profile())
            GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
    }

    // A member of the fixture, so the server is still there while the views made inside the test
    // bodies are destroyed.
    FakeMusicLinkPages pages;
};

} // namespace

// A link player page let go, by dispose or by deleting its view object
// (the player's own end), is deleted and its renderer process ends, also
// when a surface still shows the view.
TEST_F(LinkPlayerWebViewTest, AReleasedPlayerPageIsDeletedAndItsRendererProcessEnds)
{
    // Both ways of letting a page go run in the same process with a fresh view each, and the
    // scoped trace tells in a failure message which round it was.
    for (const bool disposed : {true, false}) {
        SCOPED_TRACE(disposed ? "disposed" : "deleted");
        QWidget surface;
        surface.resize(480, 320);
        surface.show();
        // A raw pointer, because the moment of deletion is what is being tested and must fall
        // before the surface goes out of scope.
        auto *view = new WebEngineMusicLinkWebView(WebviewEnvironmentBootstrap::profile());
        awaitTask(view->initialize());
        view->widget()->setParent(&surface);
        view->widget()->show();
        // The long duration in the query keeps the track from reaching its end by itself, so the
        // page is let go in the middle of playback.
        awaitTask(view->load(pages.url(QStringLiteral("/youtube/player?mode=play&duration=600"))), 60'000);
        // Taken before the release, as the view has no widget to ask once it has been disposed of.
        const ReleasedPage page(qobject_cast<QWebEngineView *>(view->widget())->page());
        ASSERT_TRUE(page.hadRenderer());

        // Disposing leaves an empty object behind, with no widget and not initialized, that still
        // has to be deleted. In the other round, deletion alone must do the whole clean-up.
        if (disposed) {
            awaitTask(view->dispose());
            EXPECT_EQ(view->widget(), nullptr);
            EXPECT_FALSE(view->isInitialized());
            delete view;
        } else {
            delete view;
        }
        // Checked while the surface still exists, so the destruction of the parent widget cannot
        // be what removed the page.
        EXPECT_TRUE(page.gone()) << "the page or its renderer process is still there";
    }
}

// Pop-ups never get a window of their own: one to a page the rule allows
// takes this same view, any other is dropped before its page loads.
TEST_F(LinkPlayerWebViewTest, APopUpTakesTheViewOnlyToAPageItsRuleAllows)
{
    WebEngineMusicLinkWebView view(WebviewEnvironmentBootstrap::profile());
    awaitTask(view.initialize());
    // The rule looks at the host alone. The fixture server's own addresses pass, and the same
    // server under the name localhost does not.
    view.setPageRule([](const QUrl &address) { return address.host() == QStringLiteral("127.0.0.1"); });
    // Builds the address of a page that opens a pop-up to the given target. The target is encoded
    // first because it travels as a query value inside another address.
    const auto opener = [this](const QUrl &to) {
        QUrl address = pages.url(QStringLiteral("/opens"));
        address.setQuery(QUrlQuery{{QStringLiteral("to"), QString::fromLatin1(to.toEncoded())}});
        return address;
    };

    QUrl stranger = pages.url(QStringLiteral("/login"));
    // Still the same server and port, only under a host name the rule refuses. Had the pop-up
    // loaded, the server would have recorded the request, which is what gives the empty list below
    // its meaning.
    stranger.setHost(QStringLiteral("localhost"));
    awaitTask(view.load(opener(stranger)), 60'000);
    // The title changes to opened once the page has made its attempt. Without this wait the checks
    // below could run before any pop-up had been asked for.
    ASSERT_TRUE(waitUntil([&view] { return awaitTask(view.runScript(QStringLiteral("document.title"))) == "opened"; }, 30'000));
    EXPECT_EQ(view.address().path(), QStringLiteral("/opens"));
    EXPECT_TRUE(pages.server().requestsTo("GET", QStringLiteral("/login")).isEmpty());

    const QUrl own = pages.url(QStringLiteral("/session/clear"));
    awaitTask(view.load(opener(own)), 60'000);
    // Here the address is watched and not the title, as the allowed target replaces the page that
    // opened it.
    ASSERT_TRUE(waitUntil([&view] { return view.address().path() == QStringLiteral("/session/clear"); }, 30'000));
    awaitTask(view.dispose());
}

// The top document goes only where the rule allows (here a page's own
// top.location); every load of it is told, a reload at the same address too.
TEST_F(LinkPlayerWebViewTest, TheTopDocumentGoesOnlyWhereItsRuleAllowsAndEveryLoadIsTold)
{
    WebEngineMusicLinkWebView view(WebviewEnvironmentBootstrap::profile());
    awaitTask(view.initialize());
    int loads = 0;
    // Counts successful loads only, so a navigation that was refused and reported as failed would
    // not raise the number.
    QObject::connect(&view, &MusicLinkWebView::pageLoaded, &view, [&loads](bool ok) { loads += ok ? 1 : 0; });
    QStringList allowed{QStringLiteral("/hostile-page")};
    // Compares the path alone and captures the list by reference, so appending a path later widens
    // the rule already in place without setting a new one.
    view.setPageRule([&allowed](const QUrl &address) { return allowed.contains(address.path()); });
    QUrl sender = pages.url(QStringLiteral("/hostile-page"));
    sender.setQuery(QUrlQuery{{QStringLiteral("do"), QStringLiteral("sendTop")},
                              {QStringLiteral("to"), pages.url(QStringLiteral("/session/clear")).toString()},
                              {QStringLiteral("times"), QStringLiteral("1")}});

    awaitTask(view.load(sender), 60'000);
    // The page asks for this path when it has acted, which shows that the navigation was tried and
    // refused, not merely that it had not happened yet.
    ASSERT_TRUE(waitUntil([this] { return !pages.server().requestsTo("GET", QStringLiteral("/hostile-acted")).isEmpty(); }, 30'000));
    // Runs for its full time on purpose, so that a navigation wrongly let through can still change
    // the address or reach the server.
    waitUntil([] { return false; }, 1'000);
    EXPECT_EQ(view.address().path(), QStringLiteral("/hostile-page"));
    EXPECT_TRUE(pages.server().requestsTo("GET", QStringLiteral("/session/clear")).isEmpty());
    // The one load is the sender page itself; the refused navigation must not be told as a load.
    EXPECT_EQ(loads, 1);

    allowed.append(QStringLiteral("/session/clear"));
    awaitTask(view.load(sender), 60'000);
    ASSERT_TRUE(waitUntil([&view] { return view.address().path() == QStringLiteral("/session/clear"); }, 30'000));
    // One load was counted before. The sender page loads again and makes it 2, and the page it now
    // may go to makes it 3.
    ASSERT_TRUE(waitUntil([&loads] { return loads == 3; }, 30'000));
    // The script ends in a plain value, so its answer does not depend on what reload returns. The
    // address stays the same, which leaves the count going from 3 to 4 as the evidence of the
    // reload.
    awaitTask(view.runScript(QStringLiteral("location.reload(); true")));
    ASSERT_TRUE(waitUntil([&loads] { return loads == 4; }, 30'000));
    EXPECT_EQ(view.address().path(), QStringLiteral("/session/clear"));
    awaitTask(view.dispose());
}

TEST(MpvMusicLinkMediaPlayerTest, OpensOnlyTheProtocolsItWasGiven)
{
    FakeMusicLinkPages pages;
    // The default player knows https (and what it runs on) only: plain http is refused.
    MpvMusicLinkMediaPlayer player(MpvMusicLinkMediaPlayer::Options{QStringLiteral("null")});
    std::optional<QString> failure;
    QObject::connect(&player, &MusicLinkMediaPlayer::errorOccurred, &player,
                     [&failure](const QString &text) { failure = text; });
    // Neither call is expected to throw. The refusal has to come through the error signal, which
    // the optional text above records.
    awaitTask(player.open(pages.url(QStringLiteral("/clip.wav?seconds=1"))));
    awaitTask(player.play());
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }, 30'000));
    // No request at all means the address was turned down for its protocol, before any connection
    // was made, and not because of what the server answered.
    EXPECT_TRUE(pages.server().requestsTo("GET", QStringLiteral("/clip.wav")).isEmpty());
    awaitTask(player.dispose());
}

TEST(VkBrowserSessionEngineTest, ACookieSetOnTheSiteConnectsAndDisconnectDeletesIt)
{
    WebviewEnvironmentBootstrap::setStorageDirectory(engineStorage());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 60'000);
    if (!WebviewEnvironmentBootstrap::profile())
        GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
    FakeMusicLinkPages pages;
    VkMusicSite site;
    const QUrl origin = pages.url(QStringLiteral("/"));
    // The first origin uses a reserved name that cannot belong to a real site, so it has no cookie
    // to offer. The session must therefore be found through the second: one matching origin is
    // enough.
    site.sessionOrigins = {QUrl(QStringLiteral("https://vk.invalid")), origin};
    site.signOutOrigins = {origin};
    WebEngineBrowserCookies cookies;
    VkMusicBrowserSessionController session(cookies, site);
    // Sets the baseline: the session must read as disconnected before the cookie is set, or the
    // later change to connected would prove nothing.
    awaitTask(session.refresh());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);

    // Made on the shared profile, so that the cookie the server sets lands in the store the
    // session looks at.
    QWebEnginePage page(WebviewEnvironmentBootstrap::profile());
    std::optional<bool> loaded;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&loaded](bool ok) { loaded = ok; });
    page.load(pages.url(QStringLiteral("/session/set")));
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 90'000));
    // The cookie store reports the new cookie on its own time.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each turn starts a new inspection without waiting for it and then reads the state
            // the session has reached. Processing events in between gives the engine its chance to
            // report the cookie.
            QCoro::Task<bool> test = session.inspect();
            QCoreApplication::processEvents();
            return session.state() == VkMusicBrowserSessionState::connected;
        },
        30'000));
    EXPECT_EQ(session.stateText(), QStringLiteral("VkMusicBrowserSessionState.connected"));

    awaitTask(session.disconnect());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);
    // Looks at the cookies once more: a state merely set by the disconnect, with the cookie still
    // stored, would turn back to connected here.
    awaitTask(session.refresh());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);
}

TEST(VkBrowserSessionEngineTest, TheProfilesCookieFileGivesItsUnexpiredCookiesWithoutValuesAndADamagedOneAClearError)
{
    QTemporaryDir folder;
    // Has to run before the table is created below, while the file does not exist. An absent file
    // gives an empty list and no error.
    EXPECT_TRUE(WebEngineProfileCookies::readCookieFile(folder.filePath(QStringLiteral("Cookies"))).isEmpty())
        << "a profile without a cookie file has no cookies";

    const QString file = folder.filePath(QStringLiteral("Cookies"));
    {
        // Kept in a scope of its own so that the connection is closed before the reader opens the
        // same file.
        SqliteConnection cookies(file, SqliteConnection::Mode::readWrite, SqliteOptions{});
        cookies.execute(QStringLiteral("CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT, path TEXT, "
                                       "is_secure INTEGER, is_httponly INTEGER, expires_utc INTEGER)"));
        // Microseconds since 1601: 13000000000000000 is in 2012, 99000000000000000 far ahead.
        cookies.executeBatch(QStringLiteral("INSERT INTO cookies VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {{QStringLiteral(".vk.com"), QStringLiteral("remixsid"), QStringLiteral("secret"), QStringLiteral("/"),
                               1, 1, qint64(99000000000000000)},
                              {QStringLiteral("vk.ru"), QStringLiteral("remixlang"), QStringLiteral("0"), QStringLiteral("/audio"), 0,
                               0, qint64(0)},
                              {QStringLiteral(".vk.com"), QStringLiteral("remixold"), QStringLiteral("x"), QStringLiteral("/"), 0, 0,
                               qint64(13000000000000000)}});
    }
    const QList<QNetworkCookie> stored = WebEngineProfileCookies::readCookieFile(file);
    // Three rows went in. The first expires far ahead and stays, the second has expiry 0, which
    // counts as having none, and stays, and the third ran out in 2012 and is dropped. The checks
    // below also rely on the two coming back in the order they were inserted.
    ASSERT_EQ(stored.size(), 2) << "the expired cookie is left out";
    EXPECT_EQ(stored[0].name(), QByteArray("remixsid"));
    EXPECT_EQ(stored[0].domain(), QStringLiteral(".vk.com"));
    EXPECT_TRUE(stored[0].isSecure());
    // The row does hold a text in its value column, so an empty value here shows that the reader
    // leaves the column out.
    EXPECT_TRUE(stored[0].value().isEmpty()) << "values are never read";
    // The leading dot makes the cookie valid for subdomains, here m.vk.com. The next check fails
    // on the scheme and not on the host: a secure cookie does not apply to plain http.
    EXPECT_TRUE(WebEngineBrowserCookies::appliesTo(stored[0], QUrl(QStringLiteral("https://m.vk.com"))));
    EXPECT_FALSE(WebEngineBrowserCookies::appliesTo(stored[0], QUrl(QStringLiteral("http://vk.com"))));
    EXPECT_EQ(stored[1].name(), QByteArray("remixlang"));
    EXPECT_EQ(stored[1].path(), QStringLiteral("/audio"));
    // A domain without a dot applies to that very host. The answer is true although the address
    // has no /audio path, so the cookie's path is not held against it.
    EXPECT_TRUE(WebEngineBrowserCookies::appliesTo(stored[1], QUrl(QStringLiteral("https://vk.ru"))));

    QFile damaged(folder.filePath(QStringLiteral("Damaged")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // These bytes are no SQLite database. Unlike an absent file, a file that exists and cannot be
    // read must throw, or a damaged profile would look like one without a session.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_EQ(failureTextOf([&] { WebEngineProfileCookies::readCookieFile(damaged.fileName()); }),
              QStringLiteral("Bad state: The browser's cookies could not be read."));
}

// The session the streamer signed in to in an earlier run: its cookie is in
// the profile on disk, and nothing in this run has told the store about it.
TEST(VkBrowserSessionEngineTest, ASessionFromAnEarlierRunIsSeenAndSigningOutEndsItForTheNextRunToo)
{
    namespace steps = vk_session_processes;
    // The folder is the only thing handed from one run to the next. Each step is a process of its
    // own, so whatever a later one finds must have been written to disk.
    QTemporaryDir storage;
    // The output of this step is not asserted, only printed with the next check, where a failed
    // sign-in would first show.
    const QStringList signedIn = steps::run({QString::fromLatin1(steps::writeMode), storage.path()});
    const QStringList first = steps::run({QString::fromLatin1(steps::checkMode), storage.path(), QStringLiteral("sign-out")});
    // Compared before the real expectation, since a process without an engine prints this single
    // line and none of the session lines.
    if (first == QStringList{QStringLiteral("no engine")})
        GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
    ASSERT_EQ(first, (QStringList{QStringLiteral("session: VkMusicBrowserSessionState.connected"),
                                  QStringLiteral("signed out: VkMusicBrowserSessionState.disconnected"),
                                  QStringLiteral("sent: none")}))
        << "the sign-in run said: " << signedIn.join(QLatin1Char('/')).toStdString();

    // Without the sign-out argument the process reports the session and nothing more, so a list of
    // exactly one line is expected.
    const QStringList next = steps::run({QString::fromLatin1(steps::checkMode), storage.path()});
    EXPECT_EQ(next, QStringList{QStringLiteral("session: VkMusicBrowserSessionState.disconnected")})
        << "the signed-out profile has no session in the next run either";
}

namespace {

// The VK sign-in dialog on a shown window, in English, with the sign-in
// page and the session origins on the fixture server.
class VkLoginDialogTest : public testing::Test {
protected:
    // Fonts and texts are loaded before any control is built, as the tests find buttons by their
    // translated labels. The sign-in page, session origins and sign-out origins all point to the
    // fixture server, so the flow never needs the real site.
    VkLoginDialogTest()
    {
        loadLumoraFonts();
        localization.initialize();
        // Without animations a dialog opens and closes without a transition that the waits would
        // have to allow for.
        scope.setAnimationsEnabled(false);
        // Only names the folder. The profile is prepared later, through the section's first check,
        // which is why the test asks for it after that check and not here.
        WebviewEnvironmentBootstrap::setStorageDirectory(engineStorage());
        site.signInPage = pages.url(QStringLiteral("/login"));
        site.sessionOrigins = {pages.url(QStringLiteral("/"))};
        site.signOutOrigins = site.sessionOrigins;
        window.resize(1100, 800);
        window.show();
    }

    // The sign-in dialog the card's connect action opened, with its result watched.
    LumoraDialogRoute *openedDialog()
    {
        // The last overlay in the list is taken as the topmost. The result is null when nothing is
        // open or the last one is no dialog. Call this once for each dialog, because every call
        // connects another handler for the result.
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(&window);
        auto *route = open.isEmpty() ? nullptr : qobject_cast<LumoraDialogRoute *>(open.last());
        // Closing without a result is recorded as false, just like a result of false. An empty
        // optional therefore means that the dialog has not closed yet.
        if (route)
            QObject::connect(route, &LumoraOverlay::closed, &window,
                             [this](const QVariant &value, bool hasResult) { result = hasResult && value.toBool(); });
        return route;
    }
    // Finds a button by its translated label and returns the first match, or null when there is
    // none; the click helper then reports the null.
    LumoraButton *button(LumoraDialogRoute *route, const char *key) const
    {
        for (LumoraButton *candidate : route->findChildren<LumoraButton *>()) {
            if (candidate->label() == localization.text(QString::fromLatin1(key)))
                return candidate;
        }
        return nullptr;
    }
    // Takes the first chip found, which is enough as long as the dialog shows a single one.
    LumoraChip *chip(LumoraDialogRoute *route) const { return route->findChild<LumoraChip *>(); }
    // A failed assertion leaves only this helper and not the calling test, which goes on; the
    // failure is still recorded. Such assertions also need a function that returns void.
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }
    void screenshot(const QString &name)
    {
        // Each name gives two pictures, such as vk_sign_in_signed_out_light.png and its dark twin.
        // Dark comes last, so the window keeps the dark theme after the call.
        for (const bool dark : {false, true}) {
            scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
            // Pumps for the full time, so that the controls and the web page have repainted in the
            // new theme before the picture is taken.
            pump.until([] { return false; }, 200);
            QImage image = renderAtTwiceTheSize(window, scope.theme().scaffoldBackground());
            const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/music");
            QDir().mkpath(directory);
            const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_TRUE(image.save(file)) << file.toStdString();
        }
    }

    // The members are declared in the order they depend on each other: the texts need the folder,
    // the pump needs the clock, and the theme scope needs the clock and the texts. They are
    // destroyed in reverse, so a change of order would leave one of them using a destroyed object.
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
    VirtualClock clock;
    RealTimePump pump{clock};
    LumoraThemeScope scope{clock, localization, LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA))};
    FakeMusicLinkPages pages;
    VkMusicSite site;
    QWidget window;
    // Empty until a watched dialog closes. It keeps its value afterwards, so it has to be reset
    // before the closing of another dialog is awaited.
    std::optional<bool> result;
};

} // namespace

TEST_F(VkLoginDialogTest, TheCardSignsInThroughVksPageAndSignsOut)
{
    // Created as a child of the window but deleted by hand in the last step, to see what happens
    // to a dialog that is still open.
    auto *section = new VkMusicSessionSection(
        scope, [this](const QString &key) { return localization.text(key); }, clock,
        std::make_unique<WebEngineBrowserCookies>(), webEngineVkSignInPages(), site, &window);
    section->setGeometry(20, 20, 720, 120);
    section->show();
    VkMusicBrowserSessionController &session = section->session();
    // Waits for the first check to finish before asking for the profile. Asked earlier, a profile
    // still being prepared would look like an engine that cannot start.
    ASSERT_TRUE(pump.until([&] { return session.state() != VkMusicBrowserSessionState::checking; }));
    if (!WebviewEnvironmentBootstrap::profile())
        GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);

    // Signing in: "Connect VK" opens VK's page in the dialog; the session is
    // checked at once and every 2 seconds.
    click(section->card()->connectButton());
    // Looked up straight after the click with no pumping in between, so the dialog and the web
    // view inside it must exist by the time the click returns.
    LumoraDialogRoute *route = openedDialog();
    ASSERT_NE(route, nullptr);
    auto *view = route->findChild<QWebEngineView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(route->findChild<LumoraSpinner *>()->isVisible());
    ASSERT_TRUE(pump.until([&] { return !pages.server().requestsTo("GET", QStringLiteral("/login")).isEmpty(); }));
    EXPECT_EQ(chip(route)->label(), localization.text(QStringLiteral("ui.notConnected_8b02f3")));
    EXPECT_EQ(chip(route)->tone(), LumoraChipTone::neutral);
    // "Check connection" runs the session test now, between the timer's turns
    // (the virtual clock stands still meanwhile).
    int checks = 0;
    // Counts reports and not changes of state, because the check asked for here is expected to end
    // as disconnected, just as before.
    QObject::connect(&session, &VkMusicBrowserSessionController::changed, &window, [&checks] { ++checks; });
    click(button(route, "ui.checkConnection_14caef"));
    ASSERT_TRUE(waitUntil([&] { return checks > 0; }, 10'000));
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);
    screenshot(QStringLiteral("vk_sign_in_signed_out"));

    // Signed in: VK sets its session cookie on its page; the periodic check sees it.
    view->page()->load(pages.url(QStringLiteral("/session/set")));
    // This wait moves the virtual clock as it goes, which is what makes the periodic check due;
    // nothing here asks for a check by hand.
    ASSERT_TRUE(pump.until([&] { return session.state() == VkMusicBrowserSessionState::connected; }));
    EXPECT_EQ(chip(route)->label(), localization.text(QStringLiteral("ui.connected_c2f9b7")));
    EXPECT_EQ(chip(route)->tone(), LumoraChipTone::success);
    screenshot(QStringLiteral("vk_sign_in_signed_in"));

    // Done closes with the session, and the card checks it again. The
    // sign-in page goes with the dialog: its renderer process ends.
    const ReleasedPage signInPage(view->page());
    EXPECT_TRUE(signInPage.hadRenderer());
    checks = 0;
    click(button(route, "ui.done_e9b450"));
    // The count was set to zero just before the click, so this needs the dialog's result and two
    // session reports made since. Neither the closing nor a single report ends the wait.
    ASSERT_TRUE(pump.until([&] { return result.has_value() && checks >= 2; }));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(signInPage.gone()) << "the sign-in page or its renderer process is still there";
    EXPECT_EQ(section->card()->connectButton()->label(), localization.text(QStringLiteral("ui.openVK_7333ff")));

    // "Disconnect" signs out: VK's cookies are gone.
    click(section->card()->disconnectButton());
    ASSERT_TRUE(pump.until([&] { return session.state() == VkMusicBrowserSessionState::disconnected; }));
    // Checks the cookies again, so a state that had changed while the cookie remained would be
    // found out.
    awaitTask(session.refresh());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);

    // Signed out, the frame's close button closes as Done does: false.
    result.reset();
    // The result was emptied just above. Otherwise the true left by Done would end the wait below
    // at once, before this dialog had closed.
    click(section->card()->connectButton());
    route = openedDialog();
    ASSERT_NE(route, nullptr);
    click(route->surface()->closeButton());
    ASSERT_TRUE(pump.until([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);

    // The page going away with the dialog open takes the dialog along.
    click(section->card()->connectButton());
    route = openedDialog();
    ASSERT_NE(route, nullptr);
    // Guarded because deleting the section may delete the dialog too, and a plain pointer could
    // not be asked about that.
    const QPointer<LumoraDialogRoute> watched(route);
    delete section;
    // The outcome of this wait is left unused because the dialog may be either destroyed or merely
    // closed. The check below accepts both, and tests for null first so that a destroyed dialog is
    // not asked whether it is closed.
    pump.until([&] { return watched.isNull(); }, 2'000);
    EXPECT_TRUE(watched.isNull() || watched->isClosed());
}
