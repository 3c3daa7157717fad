/*
 * Drives the preview canvas and the panel around it against a scripted session, a fake web view
 * and a clock the tests move by hand. A test builds the widget through start() or show(), lets
 * pending work run with settle(), then posts page messages or advances time. The outcome is read
 * from two logs: webScript for what the view was told, session->calls for what the session was
 * told. A failure leads to a restart after a growing delay, except for a page that can never load,
 * which stays in the error state until a reload. Between the two fixtures stand checks of
 * painting, gradient, text and icon helpers that need neither.
 */
#include "widget_studio_fixture.h"

#include "features/widgets/presentation/widgets/widget_preview_canvas.h"
#include "features/widgets/presentation/widgets/widget_preview_panel.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"

#include <QTest>

namespace {

using namespace std::chrono_literals;

class WidgetPreviewCanvasTest : public WidgetStudioFixture {
protected:
    // Builds a new session and a new canvas on it, so the session's log starts empty, while
    // webScript keeps counting across calls within one test. A page of std::nullopt stands for a
    // session that has nothing to show.
    WidgetPreviewCanvas &start(WidgetPreviewSessionPort::State state = WidgetPreviewSessionPort::State::loading,
                               std::optional<QString> page = QStringLiteral("<p>page</p>"))
    {
        session = std::make_shared<FakePreviewSession>(state, page);
        // The canvas starts with the session's current reload generation; a test that wants a
        // reload has to hand it the changed number through setInputs().
        canvas = std::make_unique<WidgetPreviewCanvas>(theme, texts, clock, fakePreviewWebViews(webScript, &lastWebView),
                                                       session, session->reloadGeneration());
        canvas->resize(400, 320);
        canvas->show();
        // The view is set up asynchronously, so its calls can be checked only after the pending
        // work has run.
        settle();
        return *canvas;
    }
    // filter() keeps each entry that contains the text, so the size of this list is the number of
    // recoveries the session was told of.
    QStringList recoveries() const { return session->calls.filter(QStringLiteral("recovering")); }

    // Declared before the canvas, so the canvas is destroyed first and this pointer still holds
    // the session at that time.
    std::shared_ptr<FakePreviewSession> session;
    std::unique_ptr<WidgetPreviewCanvas> canvas;
};

} // namespace

TEST_F(WidgetPreviewCanvasTest, LoadsThePageInPreviewModeAndPostsTheSessionsMessagesInOrder)
{
    start();
    // The order matters: popups, context menus and background are settled and the bootstrap script
    // is installed before the load, so the script is in place when the page starts.
    EXPECT_EQ(webScript->calls,
              (QStringList{QStringLiteral("initialize"), QStringLiteral("denyPopups"), QStringLiteral("contextMenus:off"),
                           QStringLiteral("background:0"),
                           QStringLiteral("script:") + QString::fromLatin1(WidgetPreviewCanvas::bootstrapScript),
                           QStringLiteral("load:<p>page</p>")}));
    ASSERT_NE(lastWebView, nullptr);
    // The ready timer runs from the load until the page reports ready; the check after the report
    // shows that it is stopped.
    EXPECT_TRUE(canvas->isReadyTimerPending());
    lastWebView->pagePosts(QStringLiteral(R"({"type":"rendererReady","protocolVersion":1})"));
    settle();
    EXPECT_EQ(session->state(), WidgetPreviewSessionPort::State::ready);
    EXPECT_FALSE(canvas->isReadyTimerPending());
    session->sendAlertFixture(AlertEventKind::tiktokGift);
    settle();
    // The parentheses next to the outer quotes belong to the raw string, so the text searched for
    // is "type":"welcome" with its quotes. The match also needs JSON without a blank after the
    // colon.
    ASSERT_EQ(webScript->posted.size(), 2);
    EXPECT_TRUE(webScript->posted[0].contains(QStringLiteral(R"("type":"welcome")")));
    EXPECT_TRUE(webScript->posted[1].contains(QStringLiteral(R"("type":"alertShow")")));

    // Three bad messages, one log entry: the well-formed error is reported with its text, while
    // text that is no JSON and JSON that is an array instead of an object are passed over.
    lastWebView->pagePosts(QStringLiteral(R"({"type":"rendererMessageError","message":"bad frame"})"));
    lastWebView->pagePosts(QStringLiteral("not json"));
    lastWebView->pagePosts(QStringLiteral(R"(["rendererReady"])"));
    settle();
    EXPECT_EQ(session->calls.filter(QStringLiteral("failed:")), QStringList{QStringLiteral("failed:bad frame")});
    EXPECT_TRUE(recoveries().isEmpty()) << "a message error is only logged";
}

// Each round takes the 8 seconds of the ready timer plus the delay of that attempt. The first
// restart thus comes at 9 s, the second 10 s after that, and the six rounds together take 48 + 58
// = 106 s.
TEST_F(WidgetPreviewCanvasTest, APageThatNeverGetsReadyRestartsAfterGrowingDelays)
{
    start();
    // The second 20 shows that the delay stays at its largest value instead of growing on or
    // starting over.
    const QList<int> delays{1, 2, 5, 10, 20, 20};
    for (int attempt = 0; attempt < delays.size(); ++attempt) {
        // Taken anew in each round: 1 in the first, so the restart must bring the count to 2 and
        // the releases to 1.
        const int created = webScript->created;
        advance(8s);
        ASSERT_EQ(recoveries().size(), attempt + 1) << attempt;
        EXPECT_TRUE(session->calls.contains(
            QStringLiteral("failed:Widget preview renderer did not become ready within 8 seconds.")));
        // Stops one millisecond short of the delay, so that a restart that comes too early is told
        // apart from one that comes on time.
        advance(std::chrono::seconds(delays[attempt]) - 1ms);
        EXPECT_EQ(webScript->created, created) << "no restart before " << delays[attempt] << " s";
        advance(1ms);
        EXPECT_EQ(webScript->created, created + 1) << attempt;
        EXPECT_EQ(webScript->disposed, created) << "the old view is released first";
    }
    EXPECT_EQ(canvas->recoveryAttempts(), 6);
    // This ready report carries no protocolVersion, unlike the one in the first test, and still
    // counts: it sets the attempts back to 0, so the next failure would wait 1 s again.
    lastWebView->pagePosts(QStringLiteral(R"({"type":"rendererReady"})"));
    settle();
    EXPECT_EQ(canvas->recoveryAttempts(), 0);
}

TEST_F(WidgetPreviewCanvasTest, ARecoveryWhilePendingNeitherCountsNorReschedules)
{
    start();
    // A rendererError starts a recovery at once, without waiting for the ready timer; a
    // rendererMessageError does not.
    lastWebView->pagePosts(QStringLiteral(R"({"type":"rendererError","message":"boom"})"));
    settle();
    ASSERT_TRUE(canvas->isRecoveryPending());
    const int created = webScript->created;
    // Halfway through the first delay of 1 s. If the failures below set a new delay, the restart
    // would come at 1.5 s instead of 1 s.
    advance(500ms);
    lastWebView->failLoad(QStringLiteral("loadFailed"));
    lastWebView->pagePosts(QStringLiteral(R"({"type":"rendererError"})"));
    settle();
    EXPECT_EQ(canvas->recoveryAttempts(), 1);
    // Failures during the wait are not even reported to the session: only the first one is in its
    // log.
    EXPECT_EQ(session->calls.filter(QStringLiteral("failed:")), QStringList{QStringLiteral("failed:boom")});
    advance(500ms);
    EXPECT_EQ(webScript->created, created + 1) << "restarted on the first schedule";
}

TEST_F(WidgetPreviewCanvasTest, ReloadResetsTheAttemptsAndStartsAtOnce)
{
    start();
    advance(8s);
    ASSERT_EQ(canvas->recoveryAttempts(), 1);
    const int created = webScript->created;
    // reload() changes the generation on the session's side; setInputs() brings the new number to
    // the canvas, which drops the pending recovery. No time passes before the check, so the
    // restart cannot come from the 1 s delay.
    session->reload();
    canvas->setInputs(session, session->reloadGeneration());
    settle();
    EXPECT_EQ(canvas->recoveryAttempts(), 0);
    EXPECT_FALSE(canvas->isRecoveryPending());
    EXPECT_EQ(webScript->created, created + 1);
}

TEST_F(WidgetPreviewCanvasTest, MessagesBeforeTheViewExistsAndBehindAFailedPostAreDropped)
{
    session = std::make_shared<FakePreviewSession>(WidgetPreviewSessionPort::State::loading, QStringLiteral("<p/>"));
    Q_EMIT session->message(Json{{"type", "early"}});
    start();
    // Empties the log, so that the checks below see only posts made from here on.
    webScript->posted.clear();
    webScript->failPosts = true;
    session->rendererReady();
    Q_EMIT session->message(Json{{"type", "behind"}});
    settle();
    EXPECT_TRUE(webScript->posted.isEmpty());
    EXPECT_EQ(canvas->recoveryAttempts(), 1) << "one failed post starts one recovery";
    webScript->failPosts = false;
    // The first delay is 1 s, so the restart happens here. Posts work again by now, and a message
    // kept over from the old view would show up in the log.
    advance(1s);
    EXPECT_TRUE(webScript->posted.isEmpty()) << "nothing of the old view is posted to the new one";
}

TEST_F(WidgetPreviewCanvasTest, NoPageMeansNoWebViewAndAFailingEngineRecovers)
{
    start(WidgetPreviewSessionPort::State::error, std::nullopt);
    EXPECT_EQ(webScript->created, 0);
    canvas.reset();
    // The flag stays set, so the view made by the restart fails to initialize as well.
    webScript->failInitialize = true;
    start();
    EXPECT_EQ(recoveries().size(), 1);
    advance(1s);
    // The start without a page made no view, so these two are the failed one and the one that
    // followed 1 s later. Only the first has been released yet.
    EXPECT_EQ(webScript->created, 2);
    EXPECT_EQ(webScript->disposed, 1) << "the failed view is released when the page starts again";
    canvas.reset();
    settle();
}

// A widget's text is white as a rule (drawn for a stream), dark in a dark
// text theme: either reads over every square of the board on both themes.
TEST_F(WidgetPreviewCanvasTest, WhiteAndDarkWidgetTextReadOverTheBoardOnBothThemes)
{
    // Without a page there is no web view on top, so the grabbed picture shows the board itself.
    start(WidgetPreviewSessionPort::State::error, std::nullopt);
    // The WCAG contrast ratio: the lighter luminance plus 0.05 over the darker plus 0.05. White on
    // black gives 1.05 / 0.05 = 21, two equal colours give 1.
    const auto contrast = [](const QColor &a, const QColor &b) {
        const qreal la = relativeLuminance(a), lb = relativeLuminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QColor accent(0xA7, 0x8B, 0xFA);
    for (const LumoraTheme &look : {LumoraTheme::light(accent), LumoraTheme::dark(accent)}) {
        theme.setTheme(look);
        const QImage board = canvas->grab().toImage();
        // With squares of 16 pixels, x = 4 lies in the first square and x = 20 lies 4 pixels into
        // the second, so both colours of the board are sampled away from an edge.
        for (const QPoint square : {QPoint(4, 4), QPoint(20, 4)}) {
            // The grabbed image is measured in device pixels: at a ratio of 2 the point (20, 4) is
            // found at (40, 8).
            const QColor shown = board.pixelColor(square * board.devicePixelRatio());
            // Both texts must pass on the same square, which leaves only middle tones: by WCAG
            // luminance roughly 0.15 to 0.20. A lighter square fails the near-white text, a darker
            // one the near-black text.
            for (const QColor &text : {QColor(250, 250, 250), QColor(1, 2, 3)})
                EXPECT_GE(contrast(text, shown), 4.0) << (look.isDark() ? "dark " : "light ")
                                                      << shown.name().toStdString() << " under "
                                                      << text.name().toStdString();
        }
    }
}

TEST_F(WidgetPreviewCanvasTest, RemovalReleasesTheWebView)
{
    start();
    canvas.reset();
    settle();
    EXPECT_EQ(webScript->disposed, 1);
    // A ready timer left behind would need 8 s plus a delay of 1 s to make a new view, so 30 s are
    // enough to show that none is left.
    advance(30s);
    EXPECT_EQ(webScript->created, 1) << "no restart after removal";
}

TEST_F(WidgetStudioFixture, TheCheckerboardAlternatesSixteenPixelSquares)
{
    // Room for three squares by two. A square is white when its column and row numbers add up to
    // an even number: (16, 16) is 1 + 1, white; (47, 31) is 2 + 1, black.
    QImage image(48, 32, QImage::Format_ARGB32);
    QPainter painter(&image);
    paintPreviewCheckerboard(painter, image.rect(), Qt::white, Qt::black);
    // The painter has to finish before the pixels of its image are read.
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(16, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(47, 31), QColor(Qt::black));
}

// The middle stop is where the guide reaches the full tint. It follows the percentage but goes no
// further than 0.6: 25 gives 0.25, 80 gives 0.6.
TEST_F(WidgetStudioFixture, TheFadeGuideFadesTheTopZoneUpToSixtyPercent)
{
    const QColor tint(255, 0, 0, 184);
    for (const auto &[percent, stop] : {std::pair{80, 0.6}, std::pair{25, 0.25}}) {
        const QGradientStops stops = WidgetPreviewPanel::fadeGuideGradient(percent, tint, 320).stops();
        ASSERT_EQ(stops.size(), 3);
        EXPECT_EQ(stops[0].second.alpha(), 0);
        EXPECT_DOUBLE_EQ(stops[1].first, stop);
        EXPECT_EQ(stops[1].second, tint);
    }
    // At 0 percent nothing fades: two stops of the same colour make an even tint, with no
    // transparent stop at the top.
    const QGradientStops even = WidgetPreviewPanel::fadeGuideGradient(0, tint, 320).stops();
    ASSERT_EQ(even.size(), 2);
    EXPECT_EQ(even[0].second, tint);
    EXPECT_EQ(even[1].second, tint);
}

TEST_F(WidgetStudioFixture, PreviewTextsAndIcons)
{
    using State = WidgetPreviewSessionPort::State;
    // The expected values are keys because the function returns a key, not a translated text. Two
    // states, unsupported and disposed, share one.
    for (const auto &[state, key] : {std::pair{State::loading, "widgets.preview.loading"},
                                     std::pair{State::ready, "widgets.preview.ready"},
                                     std::pair{State::error, "widgets.preview.error"},
                                     std::pair{State::unsupported, "widgets.preview.unavailable"},
                                     std::pair{State::disposed, "widgets.preview.unavailable"}})
        EXPECT_EQ(WidgetPreviewPanel::statusText(state), QString::fromLatin1(key));
    // Names and pictures do not match one to one: "follow" resolves to assets/svg/user-add.svg,
    // while "gift" keeps its name.
    for (const auto &[name, asset] : {std::pair{"message", "chat"}, std::pair{"gift", "gift"},
                                      std::pair{"follow", "user-add"}, std::pair{"subscription", "star"},
                                      std::pair{"likes", "heart"}, std::pair{"poll", "widgets"}})
        EXPECT_EQ(WidgetPreviewFixtureIcon::resolve(QString::fromLatin1(name)),
                  QStringLiteral("assets/svg/%1.svg").arg(QString::fromLatin1(asset)));
}

namespace {

class WidgetPreviewPanelTest : public WidgetStudioFixture {
protected:
    // Each call replaces the session and deletes the former panel once the new one is built, so a
    // reference from an earlier call must not be used after the next.
    WidgetPreviewPanel &show(WidgetPreviewSessionPort::State state, WidgetPreviewPanel::Options options = {},
                             std::optional<QString> page = QStringLiteral("<p/>"))
    {
        session = std::make_shared<FakePreviewSession>(state, page);
        panel = std::make_unique<WidgetPreviewPanel>(theme, texts, clock, fakePreviewWebViews(webScript, &lastWebView),
                                                     session, std::move(options));
        // The height comes from the size hint of the state the panel is built in; a later change
        // of state does not resize it here.
        panel->resize(420, panel->sizeHint().height());
        panel->show();
        settle();
        return *panel;
    }

    std::shared_ptr<FakePreviewSession> session;
    std::unique_ptr<WidgetPreviewPanel> panel;
};

} // namespace

TEST_F(WidgetPreviewPanelTest, UnsupportedAndErrorStatesCoverThePreview)
{
    WidgetPreviewPanel &unsupported = show(WidgetPreviewSessionPort::State::unsupported, {}, std::nullopt);
    EXPECT_NE(unsupported.unsupportedMessage(), nullptr);
    EXPECT_EQ(unsupported.canvas(), nullptr);
    EXPECT_FALSE(unsupported.reloadButton()->isEnabled());
    EXPECT_FALSE(unsupported.resetButton()->isEnabled());

    // Deletes the unsupported panel; its reference is dead from here on.
    WidgetPreviewPanel &broken = show(WidgetPreviewSessionPort::State::error, {}, std::nullopt);
    ASSERT_NE(broken.canvas(), nullptr);
    EXPECT_TRUE(broken.errorCover()->isVisible());
    // The count covers both panels: neither an unsupported session nor one without a page makes a
    // view.
    EXPECT_EQ(webScript->created, 0);
    session->setState(WidgetPreviewSessionPort::State::ready);
    settle();
    EXPECT_FALSE(broken.errorCover()->isVisible());
    // A click on a disabled button does nothing, so this must hold for the reset below to reach
    // the session.
    EXPECT_TRUE(broken.resetButton()->isEnabled());
    QTest::mouseClick(broken.resetButton(), Qt::LeftButton);
    QTest::mouseClick(broken.reloadButton(), Qt::LeftButton);
    EXPECT_TRUE(session->calls.contains(QStringLiteral("reset")));
    EXPECT_TRUE(session->calls.contains(QStringLiteral("reload")));
}

// A page the view can never take stops the restarts at once and the cover
// says why; reload tries again.
TEST_F(WidgetPreviewPanelTest, APageThatCanNeverLoadStopsRetryingAndSaysWhy)
{
    // The view takes 2 MiB at most, and the page is 3 MiB plus the 7 characters of its tags. The
    // reason therefore names the size as "3.0".
    webScript->largestPage = 2 * 1024 * 1024;
    const QString page = QStringLiteral("<p>") + QString(3 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("</p>");
    WidgetPreviewPanel &shown = show(WidgetPreviewSessionPort::State::loading, {}, page);
    EXPECT_EQ(session->state(), WidgetPreviewSessionPort::State::error);
    EXPECT_TRUE(shown.errorCover()->isVisible());
    const QString reason = texts.text(QStringLiteral("widgets.preview.pageTooLarge"), {{QStringLiteral("size"), QStringLiteral("3.0")}});
    EXPECT_EQ(session->failureReason(), reason);
    auto *reasonText = shown.errorCover()->findChild<LumoraText *>(QStringLiteral("error-reason"));
    ASSERT_NE(reasonText, nullptr);
    EXPECT_TRUE(reasonText->isVisible());
    EXPECT_EQ(reasonText->text(), reason);
    EXPECT_TRUE(shown.reloadButton()->isEnabled());

    const int created = webScript->created;
    // Each step is longer than the ready timer and the longest delay together (8 + 20 = 28 s), so
    // a restart still planned would show up.
    for (int i = 0; i < 6; ++i)
        advance(30s);
    EXPECT_EQ(webScript->created, created) << "no restart";
    EXPECT_TRUE(session->calls.filter(QStringLiteral("recovering")).isEmpty());
    // The view refused the page once, and the page was not offered again until the reload below,
    // which gives the second refusal.
    EXPECT_EQ(webScript->calls.filter(QStringLiteral("refused:")).size(), 1);

    QTest::mouseClick(shown.reloadButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(webScript->calls.filter(QStringLiteral("refused:")).size(), 2) << "reload tries again";
    EXPECT_EQ(session->state(), WidgetPreviewSessionPort::State::error);
}

TEST_F(WidgetPreviewPanelTest, TheDividerStandsOnlyBetweenAnEventsPartAndAFooter)
{
    // Stands in for either part: the divider depends on whether a builder is set, not on what it
    // builds.
    const auto part = [](const std::shared_ptr<WidgetPreviewSessionPort> &) { return new QWidget; };
    struct Case {
        bool events, footer, divider;
    };
    for (const Case &row : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        WidgetPreviewPanel::Options options;
        if (row.events)
            options.eventsBuilder = part;
        if (row.footer)
            options.footerBuilder = part;
        WidgetPreviewPanel &shown = show(WidgetPreviewSessionPort::State::ready, options);
        EXPECT_EQ(shown.hasPartsDivider(), row.divider) << row.events << row.footer;
    }
}

TEST_F(WidgetPreviewPanelTest, SampleEventButtonsSendTheirFixtureOnceReady)
{
    WidgetPreviewPanel::Options options;
    options.showEvents = true;
    WidgetPreviewPanel &shown = show(WidgetPreviewSessionPort::State::loading, options);
    // Looks the button up anew on each use, so the test also holds when the change to ready
    // replaces the buttons.
    auto gift = [&shown] { return shown.findChild<LumoraButton *>(QStringLiteral("fixture-gift")); };
    ASSERT_NE(gift(), nullptr);
    EXPECT_FALSE(gift()->isEnabled());
    session->setState(WidgetPreviewSessionPort::State::ready);
    settle();
    ASSERT_NE(gift(), nullptr);
    QTest::mouseClick(gift(), Qt::LeftButton);
    EXPECT_TRUE(session->calls.contains(QStringLiteral("fixture:gift")));
}
