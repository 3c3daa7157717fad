/*
 * Drives the Apple Music controller and panel against a fake page, a fake HTTP server and a clock
 * that the tests move by hand. A status call comes first; when it reports the player as
 * configured, the factory makes a page, which receives scripts and answers with posted messages.
 * The controller or panel owns the page, while the fixture keeps a plain pointer so that a test
 * can speak for it. A test must therefore wait until the start is over before using the page, and
 * let pending work settle before checking its effects.
 */
#include "features/apple_music/application/apple_music_prototype_controller.h"
#include "features/apple_music/presentation/apple_music_prototype_panel.h"

#include "../music_screen/music_ui_fixture.h"

#include "support/counting_token_provider.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"
#include "support/untranslated_texts.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/images/lumora_network_image.h"

#include <QApplication>
#include <QBuffer>
#include <QTest>

#include <QLabel>

using namespace std::chrono_literals;

namespace {

// A player page that records the scripts it is given; a held script waits
// until released, and the test speaks as the page.
class ScriptedAppleMusicView final : public AppleMusicPlayerView {
public:
    // Finishes without suspending, so creating a page adds no waiting of its own to a test.
    QCoro::Task<void> initialize(QColor color) override
    {
        background = color;
        _initialized = true;
        co_return;
    }
    bool isInitialized() const override { return _initialized; }
    void load(const QUrl &address) override { loaded.append(address); }
    QCoro::Task<void> runScript(QString script) override
    {
        // Recorded before any waiting, so a test can inspect a script that is still held.
        scripts.append(script);
        // Read once, when the script starts. Clearing the flag later does not free a script that
        // already waits; its entry in held has to be completed.
        if (holdScripts) {
            Completion release;
            // The copy in the list is the test's handle for resuming this coroutine.
            held.append(release);
            co_await release.wait();
        }
        // Checked after the wait, so a test can decide that a script fails while it is still being
        // held. The flag clears itself, and the next script succeeds.
        if (failNext) {
            failNext = false;
            throw StateError(QStringLiteral("Script failed."));
        }
    }
    void stop() override { ++stops; }
    // Creates the label on first use, which is why the pointer is mutable. If a parent widget has
    // deleted the label, the QPointer is null and a new one is made.
    QWidget *widget() const override
    {
        if (!_widget) {
            _widget = new QLabel(QStringLiteral("player page"));
            _widget->setStyleSheet(QStringLiteral("color: #8a93a6;"));
            _widget->setAlignment(Qt::AlignCenter);
        }
        return _widget;
    }
    // A parent may have deleted the label already. The QPointer is null then, and deleting null
    // does nothing.
    ~ScriptedAppleMusicView() override { delete _widget.data(); }

    void post(const QString &message, const QUrl &from) { emit messageReceived(message, from); }
    // Counts over the whole record, so the number keeps growing until a test clears the list of
    // scripts.
    int volumeScripts() const
    {
        return int(std::count_if(scripts.begin(), scripts.end(),
                                 [](const QString &s) { return s.contains(u"setVolume"); }));
    }

    QColor background;
    QList<QUrl> loaded;
    QStringList scripts;
    // Completed entries are not removed, so first() is the earliest script held by this page, not
    // the earliest one still waiting.
    QList<Completion> held;
    bool holdScripts = false;
    bool failNext = false;
    int stops = 0;

private:
    bool _initialized = false;
    mutable QPointer<QLabel> _widget;
};

class AppleMusicPlayerTest : public MusicUiFixture, public ::testing::Test {
protected:
    AppleMusicPlayerTest()
    {
        build();
        api = std::make_unique<AppleMusicApi>(tokens.provider(), server.url(QStringLiteral("/api/v1")).toString());
        // The usual case is a configured player. A test that needs another answer sets it before
        // it starts a controller or panel.
        answerStatus(true, true);
    }
    ~AppleMusicPlayerTest() override
    {
        // The panel and controller go first, while the api, the server and the clock they work
        // with still exist. Settling afterwards lets leftover work end before those are destroyed
        // too.
        panel.reset();
        controller.reset();
        settle();
    }
    // Sets the standing answer for the status address, replacing an earlier one. Answers queued
    // with enqueue are served before it, one per request, so a test can put a single failure in
    // front of a working status.
    void answerStatus(bool enabled, bool configured)
    {
        server.route("GET", QStringLiteral("/api/v1/music/apple/status"),
                     FakeResponse::json(200, Json{{"enabled", enabled}, {"configured", configured},
                                                  {"origin", "https://player.lumora.test"}}));
    }
    // The caller gets ownership and the list keeps a plain pointer. An entry must not be used once
    // the controller or panel that owned the page is gone.
    AppleMusicPlayerViewFactory factory()
    {
        return [this] {
            auto view = std::make_unique<ScriptedAppleMusicView>();
            views.append(view.get());
            return view;
        };
    }
    AppleMusicPrototypeController &start()
    {
        // The new controller is built before the assignment destroys the old one. A test that
        // wants the old one gone first has to reset it before calling start.
        controller = std::make_unique<AppleMusicPrototypeController>(AppleMusicCore{*api, *coordinator}, clock,
                                                                     factory());
        awaitTask(controller->initialize());
        return *controller;
    }
    // The newest page, or null while none has been created. After a reload this is the
    // replacement, not the page the test began with.
    ScriptedAppleMusicView *view() const { return views.isEmpty() ? nullptr : views.last(); }
    // Messages are posted with this address as their sender, since the controller ignores other
    // origins.
    QUrl player() const { return api->playerUrl(); }
    static QString message(const Json &json) { return dumpJsonText(json); }

    CountingTokens tokens;
    FakeHttpServer server{&clock};
    std::unique_ptr<AppleMusicApi> api;
    std::unique_ptr<AppleMusicPrototypeController> controller;
    LumoraImageLoader images{clock};
    std::unique_ptr<AppleMusicPrototypePanel> panel;
    QList<ScriptedAppleMusicView *> views;
};

TEST_F(AppleMusicPlayerTest, TheStatusDecidesWhetherThePageIsCreated)
{
    answerStatus(true, false);
    // The first request takes the queued 401 and the second one the standing answer. That gives
    // two token requests, the first without and the second with a forced refresh.
    server.enqueue("GET", QStringLiteral("/api/v1/music/apple/status"), FakeResponse::json(401, Json::object()));
    start();
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true})) << "one more call with a refreshed token";
    ASSERT_TRUE(controller->status().has_value());
    EXPECT_TRUE(controller->status()->enabled);
    EXPECT_FALSE(controller->isConfigured());
    // Enabled alone is not enough: without configuration no page is made.
    EXPECT_EQ(view(), nullptr);
    EXPECT_FALSE(controller->isBusy());

    answerStatus(true, true);
    // Destroys the first controller before the next one is built.
    controller.reset();
    start();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->loaded, QList<QUrl>{player()});
    EXPECT_EQ(view()->background, QColor(17, 20, 28));
    EXPECT_EQ(player().path(), u"/api/v1/music/apple/player");

    struct Case {
        FakeResponse answer;
        QString message;
    };
    // Both answers are queued over a working status, and initialize runs again on the same
    // controller. The 503 must put its code into the message, and the array must be refused
    // although its HTTP code is 200. In both cases the busy state has to end.
    for (const Case &c : {Case{FakeResponse::json(503, Json::object()), QStringLiteral("Apple Music status failed (503).")},
                          Case{FakeResponse::json(200, Json::array()), QStringLiteral("Invalid Apple Music status response.")}}) {
        server.enqueue("GET", QStringLiteral("/api/v1/music/apple/status"), c.answer);
        awaitTask(controller->initialize());
        EXPECT_EQ(controller->message(), c.message);
        EXPECT_FALSE(controller->isBusy());
    }
}

TEST_F(AppleMusicPlayerTest, AStatusThatNeverComesEndsAfterItsDeadline)
{
    // The server takes the request but keeps the answer back, so only the deadline can end the
    // call.
    server.enqueue("GET", QStringLiteral("/api/v1/music/apple/status"), FakeResponse::json(200, Json::object()).heldBack());
    controller = std::make_unique<AppleMusicPrototypeController>(AppleMusicCore{*api, *coordinator}, clock, factory());
    // The task runs up to its first suspension right away. It is kept here and awaited later, so
    // that the test can look at the busy state in between.
    QCoro::Task<void> starting = controller->initialize();
    // Time must not move before the request has arrived, so that the deadline is tested on a call
    // that is really under way.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(controller->isBusy());
    clock.advance(AppleMusicApi::statusTimeout);
    awaitTask(std::move(starting));
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->message(), u"Apple Music status timed out.");
    // Released only after the checks, so the late answer cannot be what ended the call.
    server.releaseHeld();
}

TEST_F(AppleMusicPlayerTest, ThePageFollowsTheSharedVolume)
{
    start();
    // The page's first volume runs at once, after 700 ms and 1,500 ms more.
    ASSERT_TRUE(waitUntil([&] { return view()->volumeScripts() == 1; }));
    // One millisecond short of the first repeat, so the count must still be 1. The next
    // millisecond completes the 700 ms.
    clock.advance(699ms);
    EXPECT_EQ(view()->volumeScripts(), 1);
    clock.advance(1ms);
    clock.advance(1500ms);
    settle();
    EXPECT_EQ(view()->volumeScripts(), 3);

    // "ready" sends it three times again.
    view()->post(message(Json{{"type", "appleMusic"}, {"event", "ready"}}), player());
    // 700 ms and 1,500 ms together, so both repeats fall due in one step: 3 earlier scripts and 3
    // new ones make 6.
    clock.advance(2200ms);
    settle();
    EXPECT_TRUE(controller->isReady());
    EXPECT_EQ(view()->volumeScripts(), 6);

    // A change of the volume reaches the page once; other changes send nothing.
    awaitTask(coordinator->setPlaybackVolume(0));
    settle();
    EXPECT_EQ(view()->volumeScripts(), 7);
    // The script mutes the element when the volume is at most 0.0001. The call at its end passes
    // 0, so this change mutes the player.
    EXPECT_TRUE(view()->scripts.last().contains(u"el.muted=(v<=0.0001)"));
    EXPECT_TRUE(view()->scripts.last().endsWith(u"})(0);"));
    // Changes a setting that has nothing to do with the volume; the page must get no script for
    // it.
    awaitTask(coordinator->updateSettings(coordinator->settings().copyWith({.allowDuplicates = true})));
    settle();
    EXPECT_EQ(view()->volumeScripts(), 7);

    // The same core changes nothing; another core re-applies with retries.
    controller->replaceCore(AppleMusicCore{*api, *coordinator});
    // The core passed in is a new object around the same api and coordinator. It counts as the
    // same core, so the comparison goes by what it refers to.
    EXPECT_EQ(view()->volumeScripts(), 7);
}

TEST_F(AppleMusicPlayerTest, OnlyThePlayersOwnOriginIsHeard)
{
    start();
    const QUrl other(QStringLiteral("https://evil.example/frame"));
    // Valid in everything but its sender. It must be reported as not handled and must leave the
    // controller unauthorized.
    EXPECT_FALSE(controller->handleMessage(message(Json{{"type", "appleMusic"}, {"event", "authorized"}, {"authorized", true}}), other));
    EXPECT_FALSE(controller->isAuthorized());

    struct Case {
        Json message;
        bool handled;
    };
    // The messages run in this order on one controller, and the checks after the loop see their
    // combined effect. The track that is not an object is refused, so the title from the valid
    // track before it stays. The error without a text is still handled and gets a default message.
    const Case cases[] = {
        {Json{{"type", "appleMusic"}, {"event", "authorized"}, {"authorized", true}}, true},
        {Json{{"type", "appleMusic"}, {"event", "track"},
              {"track", Json{{"title", "One More Time"}, {"artist", "Daft Punk"}, {"artworkUrl", nullptr}}}}, true},
        {Json{{"type", "appleMusic"}, {"event", "track"}, {"track", "not an object"}}, false},
        {Json{{"type", "other"}, {"event", "ready"}}, false},
        {Json{{"type", "appleMusic"}, {"event", "unknown"}}, false},
        {Json{{"type", "appleMusic"}, {"event", "error"}}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(controller->handleMessage(message(c.message), player()), c.handled) << dumpJson(c.message);
    // Broken JSON gives false instead of an exception.
    EXPECT_FALSE(controller->handleMessage(QStringLiteral("{broken"), player()));
    EXPECT_TRUE(controller->isAuthorized());
    EXPECT_EQ(controller->title(), QStringLiteral("One More Time"));
    EXPECT_EQ(controller->artist(), QStringLiteral("Daft Punk"));
    EXPECT_FALSE(controller->artworkUrl().has_value());
    EXPECT_EQ(controller->message(), QStringLiteral("Apple Music error"));
}

TEST_F(AppleMusicPlayerTest, CommandsRunOneAtATime)
{
    start();
    // Three seconds go past the last volume repeat at 2,200 ms. After the list is cleared, the
    // last recorded script can then only come from a command.
    clock.advance(3s);
    settle();
    view()->scripts.clear();

    // A query of nothing but spaces must run no script and must not leave the controller busy.
    awaitTask(controller->searchPlay(QStringLiteral("   ")));
    EXPECT_TRUE(view()->scripts.isEmpty());
    EXPECT_FALSE(controller->isBusy());

    // The outer spaces are trimmed, and the query is written as a quoted string: each quote gets a
    // backslash and the backslash is doubled. Without that, a quote in the query would end the
    // argument early.
    awaitTask(controller->searchPlay(QStringLiteral(R"( say "hi" \ there )")));
    EXPECT_EQ(view()->scripts.last(),
              QStringLiteral(R"(window.lumoraApple && window.lumoraApple.searchPlay("say \"hi\" \\ there");)"));

    view()->holdScripts = true;
    // Stops inside the held script, so the task stays unfinished and the controller stays busy
    // until the test releases it.
    QCoro::Task<void> first = controller->pause();
    EXPECT_TRUE(controller->isBusy());
    awaitTask(controller->next()); // dropped while the pause runs
    EXPECT_EQ(view()->scripts.last(), u"window.lumoraApple && window.lumoraApple.pause();");
    // Cleared before the release, so that the authorize command further down runs straight
    // through.
    view()->holdScripts = false;
    // Set while the pause is waiting. Once released it throws, and the controller must catch this,
    // show the text and stop being busy.
    view()->failNext = true;
    view()->held.first().complete();
    awaitTask(std::move(first));
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->message(), u"Script failed.");
    awaitTask(controller->authorize());
    EXPECT_EQ(view()->scripts.last(), u"window.lumoraApple && window.lumoraApple.authorize();");
    // The next command clears the old failure, and that it ran at all shows the failed one did not
    // block the queue.
    EXPECT_FALSE(controller->message().has_value());
}

TEST_F(AppleMusicPlayerTest, ThePanelFollowsThePageAndReloadsIt)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    // The panel makes its own controller, so the fixture's controller stays empty here and the
    // state is read through the panel.
    panel = std::make_unique<AppleMusicPrototypePanel>(context(), AppleMusicCore{*api, *coordinator}, factory(), &images);
    panel->resize(1000, 900);
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return view() != nullptr && !panel->controller().isBusy(); }));
    settle();
    // Configured, page not ready: only the reload is enabled.
    ASSERT_NE(panel->authorizeButton(), nullptr);
    EXPECT_FALSE(panel->authorizeButton()->isEnabled());
    EXPECT_TRUE(panel->reloadButton()->isEnabled());
    view()->post(message(Json{{"type", "appleMusic"}, {"event", "ready"}}), player());
    settle();
    EXPECT_TRUE(panel->authorizeButton()->isEnabled());
    EXPECT_EQ(panel->chips()[1]->label(), tr("ui.playerReady_7882bf"));
    // The page's own failures read in the streamer's language, with their detail.
    const auto shownMessage = [&] {
        settle();
        const auto *failure = panel->findChild<LumoraText *>(QStringLiteral("appleMusicMessage"));
        return failure ? failure->text() : QString();
    };
    // The sentence is translated, while the detail from the page is appended unchanged.
    Q_EMIT view()->loadFailed(QStringLiteral("net::ERR_NAME_NOT_RESOLVED"));
    EXPECT_EQ(shownMessage(), QStringLiteral("Не удалось загрузить страницу Apple Music: net::ERR_NAME_NOT_RESOLVED"));
    view()->post(message(Json{{"type", "appleMusic"}, {"event", "error"}}), player());
    EXPECT_EQ(shownMessage(), QStringLiteral("Ошибка Apple Music"));

    click(panel->reloadButton());
    // Reloading asks the factory for a second page. From here view() means that page, which has
    // not posted "ready", so the chip and the buttons must go back to the loading state.
    ASSERT_TRUE(waitUntil([&] { return views.size() == 2; }));
    settle();
    EXPECT_EQ(views.size(), 2);
    EXPECT_EQ(panel->chips()[1]->label(), tr("ui.playerLoading_f93d3d"));
    EXPECT_FALSE(panel->authorizeButton()->isEnabled());

    // The play button is looked at only after expanding the panel, and it too must wait for the
    // page to be ready.
    panel->setExpanded(true);
    settle();
    ASSERT_NE(panel->playButton(), nullptr);
    EXPECT_FALSE(panel->playButton()->isEnabled());
}

// Enter in the search field plays the query; the field keeps the caret
// while the panel is rebuilt for the command running and its end.
TEST_F(AppleMusicPlayerTest, EnterInTheSearchKeepsTheCaretWhileTheCommandRuns)
{
    panel = std::make_unique<AppleMusicPrototypePanel>(context(), AppleMusicCore{*api, *coordinator}, factory(), &images);
    panel->resize(1000, 900);
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return view() != nullptr && !panel->controller().isBusy(); }));
    view()->post(message(Json{{"type", "appleMusic"}, {"event", "ready"}}), player());
    panel->setExpanded(true);
    settle();
    // Key input belongs to the active window, so the panel has to be active before the click can
    // give the field the focus.
    QApplication::setActiveWindow(panel.get());
    QWidget *field = panel->searchField()->input()->editor();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), field);
    // Keeps the command running long enough to check the focus while the panel shows the busy
    // state.
    view()->holdScripts = true;
    // Sent to the window and not to the field, so Qt delivers it to whatever holds the focus, as
    // it does for a real key press.
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(panel->controller().isBusy()) << "Enter did not play the query";
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field) << "the caret left the field when the command began";
    view()->holdScripts = false;
    view()->held.first().complete();
    ASSERT_TRUE(waitUntil([&] { return !panel->controller().isBusy(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field) << "the caret left the field when the command ended";
}

// A small PNG picture.
QByteArray artworkPng()
{
    // A single flat colour, stored without loss as PNG, so that a pixel can later be compared for
    // exact equality.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(0xE9, 0x1E, 0x63));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(AppleMusicPlayerTest, TheTrackPreviewShowsTheArtworkAndTheIconWithoutOneOrWhenItFails)
{
    server.route("GET", QStringLiteral("/art/cover.png"), FakeResponse::text(200, artworkPng(), "image/png"));
    server.route("GET", QStringLiteral("/art/missing.png"), FakeResponse::empty(404));
    panel = std::make_unique<AppleMusicPrototypePanel>(context(), AppleMusicCore{*api, *coordinator}, factory(), &images);
    panel->resize(1000, 900);
    panel->setExpanded(true);
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return view() != nullptr && !panel->controller().isBusy(); }));
    // Posts a track as the page would and settles, so that the panel is up to date when the checks
    // run.
    const auto playTrack = [&](const Json &track) {
        view()->post(message(Json{{"type", "appleMusic"}, {"event", "track"}, {"track", track}}), player());
        settle();
    };
    EXPECT_FALSE(panel->trackArtwork()->isVisibleTo(panel.get())) << "no track yet";

    playTrack(Json{{"title", "One More Time"}, {"artist", "Daft Punk"}});
    ASSERT_TRUE(panel->trackArtwork()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->trackArtwork()->size(), QSize(48, 48));
    EXPECT_TRUE(panel->artworkIcon()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->artworkIcon()->icon(), QStringLiteral("assets/svg/music.svg"));
    EXPECT_FALSE(panel->artworkImage()->isVisibleTo(panel.get())) << "no address: the icon alone";

    const QString cover = server.url(QStringLiteral("/art/cover.png")).toString();
    playTrack(Json{{"title", "Digital Love"}, {"artist", "Daft Punk"}, {"artworkUrl", cover}});
    // The picture comes over HTTP, so settling once may not be enough and the test waits for the
    // loaded state.
    ASSERT_TRUE(waitUntil([&] { return panel->artworkImage()->state() == LumoraNetworkImage::State::loaded; }));
    settle();
    EXPECT_TRUE(panel->artworkImage()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->artworkImage()->url(), cover);
    EXPECT_EQ(panel->artworkImage()->size(), QSize(48, 48));
    EXPECT_EQ(panel->artworkImage()->picture().pixelColor(10, 10), QColor(0xE9, 0x1E, 0x63));
    // The checks above look at the loaded picture; this one looks at what is painted, where the
    // icon could still cover it. Taking the centre from the grabbed image's own size works at
    // other screen scales too.
    const QImage shown = panel->trackArtwork()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0xE9, 0x1E, 0x63)) << "the artwork is drawn";

    // A picture that cannot be loaded: the icon, and two more tries 15 s apart.
    const QString missing = server.url(QStringLiteral("/art/missing.png")).toString();
    playTrack(Json{{"title", "Aerodynamic"}, {"artworkUrl", missing}});
    ASSERT_TRUE(waitUntil([&] { return panel->artworkImage()->state() == LumoraNetworkImage::State::failed; }));
    EXPECT_FALSE(panel->artworkImage()->hasPicture());
    EXPECT_TRUE(panel->artworkIcon()->isVisibleTo(panel.get()));
    // The first try made one request, so retry 1 must bring the count to 2 and retry 2 to 3.
    for (int retry = 1; retry <= 2; ++retry) {
        ASSERT_TRUE(panel->artworkImage()->isRetryPending());
        clock.advance(15s);
        // The request count is awaited before the state. The state may still be "failed" from the
        // previous try, so waiting for it alone could end too early.
        ASSERT_TRUE(waitUntil([&] { return server.requestsTo("GET", QStringLiteral("/art/missing.png")).size() == retry + 1; }));
        ASSERT_TRUE(waitUntil([&] { return panel->artworkImage()->state() == LumoraNetworkImage::State::failed; }));
    }
    EXPECT_FALSE(panel->artworkImage()->isRetryPending()) << "at most two retries";
    // Long enough for four more intervals of 15 s. The count must stay at 3.
    clock.advance(60s);
    settle();
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/art/missing.png")).size(), 3);
}

class AppleMusicScreenshotTest : public AppleMusicPlayerTest, public ::testing::WithParamInterface<bool> {};

// Saves pictures for looking at; no pixels are compared here. The test fails only if a panel does
// not reach the expected state.
TEST_P(AppleMusicScreenshotTest, WritesThePage)
{
    const QString theme = GetParam() ? QStringLiteral("dark") : QStringLiteral("light");
    // Chosen before the panel is built, so the panel starts out in the right theme.
    useTheme(GetParam());
    answerStatus(true, false);
    panel = std::make_unique<AppleMusicPrototypePanel>(context(), AppleMusicCore{*api, *coordinator}, factory(), &images);
    panel->resize(1000, 700);
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return !panel->controller().isBusy(); }));
    savePng(panel.get(), QStringLiteral("apple_not_configured_") + theme);

    answerStatus(true, true);
    // The first panel was not configured and made no page, so the first page in the list belongs
    // to this second panel.
    panel = std::make_unique<AppleMusicPrototypePanel>(context(), AppleMusicCore{*api, *coordinator}, factory(), &images);
    panel->resize(1000, 900);
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return view() != nullptr && !panel->controller().isBusy(); }));
    // The three messages make the player ready, authorized and busy with a track, so the picture
    // shows the controls and the preview filled in.
    view()->post(message(Json{{"type", "appleMusic"}, {"event", "ready"}}), player());
    view()->post(message(Json{{"type", "appleMusic"}, {"event", "authorized"}, {"authorized", true}}), player());
    view()->post(message(Json{{"type", "appleMusic"}, {"event", "track"},
                              {"track", Json{{"title", "One More Time"}, {"artist", "Daft Punk"}}}}),
                 player());
    panel->setExpanded(true);
    savePng(panel.get(), QStringLiteral("apple_player_") + theme);
}

INSTANTIATE_TEST_SUITE_P(Themes, AppleMusicScreenshotTest, ::testing::Bool());

// Whether any text of the page shows exactly `text`.
bool pageShows(QWidget *page, const QString &text)
{
    // findChildren also searches nested widgets. The whole text is compared, so a longer text that
    // merely contains the words does not count.
    const QList<LumoraText *> texts = page->findChildren<LumoraText *>();
    return std::any_of(texts.begin(), texts.end(), [&](const LumoraText *shown) { return shown->text() == text; });
}

class AppleMusicHonestPageTest : public AppleMusicPlayerTest,
                                 public ::testing::WithParamInterface<std::tuple<const char *, bool>> {};

// The page promises no full tracks, and a status call that failed shows as
// a failure instead of a player that keeps loading.
TEST_P(AppleMusicHonestPageTest, SaysFullTracksCannotPlayAndShowsAFailedStatus)
{
    // The second value selects the dark theme; the first is the language code.
    const auto [language, dark] = GetParam();
    localization.setLanguage(QString::fromLatin1(language));
    ASSERT_EQ(localization.languageCode(), QString::fromLatin1(language));
    useTheme(dark);
    // Only the first status call fails. The working answer from the fixture stays in place behind
    // it.
    server.enqueue("GET", QStringLiteral("/api/v1/music/apple/status"), FakeResponse::json(503, Json::object()));
    panel = std::make_unique<AppleMusicPrototypePanel>(context(), AppleMusicCore{*api, *coordinator}, factory(), &images);
    panel->resize(1280, 720);
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return !panel->controller().isBusy(); }));
    settle();
    EXPECT_TRUE(panel->controller().statusFailed());
    EXPECT_EQ(view(), nullptr);
    EXPECT_TRUE(pageShows(panel.get(), tr("ui.appleMusicFullTracksCannotPlayHere")));
    // Stops the test before the index below could go past the end of the list.
    ASSERT_GE(panel->chips().size(), 2);
    EXPECT_EQ(panel->chips()[1]->label(), tr("ui.appleMusicPlayerUnavailable"));
    // The failure says what failed and what to do, in the streamer's language.
    const auto *failure = panel->findChild<LumoraText *>(QStringLiteral("appleMusicMessage"));
    ASSERT_NE(failure, nullptr);
    // The expected text is built from the same translation key with 503 filled in, so rewording a
    // translation does not break the test.
    EXPECT_EQ(failure->text(),
              localization.text(QStringLiteral("ui.coreAppleMusicStatusFailed"), {{QStringLiteral("status"), QStringLiteral("503")}}));
    EXPECT_FALSE(failure->text().contains(QStringLiteral("Bad state")));
    EXPECT_TRUE(failure->text().contains(QStringLiteral("503")));
    // In the other languages no English word may be left in the message. The comparison with an
    // empty list prints the words that were found.
    if (QString::fromLatin1(language) != QStringLiteral("en")) {
        EXPECT_EQ(englishWordsIn(failure->text()), QStringList()) << failure->text().toStdString();
    }
    // Language and theme are part of the name, as in "apple_status_failed_ru_dark", so the runs do
    // not overwrite each other's pictures.
    savePng(panel.get(), QStringLiteral("apple_status_failed_%1_%2")
                             .arg(QString::fromLatin1(language), dark ? QStringLiteral("dark") : QStringLiteral("light")));

    // A status that comes back clears the failure.
    panel.reset();
    answerStatus(true, true);
    // The queued 503 has been used up, so this fresh controller receives the configured status.
    start();
    EXPECT_FALSE(controller->statusFailed());
}

// Every language is paired with both themes: 3 times 2 gives 6 runs.
INSTANTIATE_TEST_SUITE_P(Languages, AppleMusicHonestPageTest,
                         ::testing::Combine(::testing::Values("en", "ru", "ja"), ::testing::Bool()));

} // namespace
