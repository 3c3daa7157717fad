/*
 * Runs the preview in the real web engine, with renderer pages built from a fake web site and a
 * scripted session. Each test sets the storage folder, awaits the engine's environment, fetches a
 * page through the asset provider and shows it in a panel, then waits for the session to turn
 * ready. An environment without a profile skips the test, and in the first two a recovery during
 * the wait does the same, since the engine then cannot run here. The checks then look into the
 * live page, or at what remains of the page once its panel or session has gone.
 */
#include "widget_studio_fixture.h"

#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/domain/widget_theme_config.h"
#include "features/widgets/presentation/widgets/web_engine_widget_preview_view.h"
#include "features/widgets/presentation/widgets/widget_detail_preview_host.h"
#include "features/widgets/presentation/widgets/widget_preview_canvas.h"
#include "features/widgets/presentation/widgets/widget_preview_panel.h"
#include "support/fake_widget_web_site.h"
#include "support/released_page.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/webview/webview_environment_bootstrap.h"
#include "ui/webview/webview_page_scheme_handler.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

namespace {

// Runs a script in the page and gives its result as text.
QString pageText(QWebEnginePage &page, const QString &script)
{
    // Stays empty until the page answers, so an empty text as the answer is told apart from no
    // answer yet.
    std::optional<QString> result;
    // The call returns at once and the result arrives later through the event loop, which is why a
    // wait follows.
    page.runJavaScript(script, [&result](const QVariant &value) { result = value.toString(); });
    waitUntil([&result] { return result.has_value(); }, 30'000);
    // After 30 s without an answer the caller gets this marker, and its comparison fails with a
    // readable text.
    return result.value_or(QStringLiteral("<no answer>"));
}

} // namespace

// The renderer page of the fake widget web site runs in the real engine: it
// mounts, reports ready through the bridge, and shows the alert the panel's
// test button sends.
TEST_F(WidgetStudioFixture, ThePreviewPageMountsReportsReadyAndShowsATestAlert)
{
    // Declared first, so the folder is removed only after the panel and its view, declared later,
    // are gone.
    QTemporaryDir storage;
    // Has to come before ensureReady(), which sets the engine up with this folder.
    WebviewEnvironmentBootstrap::setStorageDirectory(storage.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 120'000);
    if (!WebviewEnvironmentBootstrap::profile())
        GTEST_SKIP() << "The web engine cannot start here: no profile.";

    FakeWidgetWebSite site;
    HostedWidgetRendererAssetProvider assets(site.bootstrapAddress(), [](const QString &) {}, clock);
    const std::optional<QString> page =
        awaitTask(assets.pageFor(QStringLiteral("alerts"), WidgetThemeConfig()), 30'000);
    ASSERT_TRUE(page.has_value());

    auto session = std::make_shared<FakePreviewSession>(WidgetPreviewSessionPort::State::loading, page);
    const WidgetStudioContext studio = context();
    WidgetPreviewPanel::Options options;
    // The state is read at the moment the controls are built, so controls built while the page
    // loads come out disabled. The button is therefore searched for only after the session is
    // ready.
    options.eventsBuilder = [&studio, session](const std::shared_ptr<WidgetPreviewSessionPort> &shown) {
        return new AlertPreviewControls(studio, shown->state() == WidgetPreviewSessionPort::State::ready,
                                        [session] { session->sendAlertFixture(AlertEventKind::tiktokGift); });
    };
    // The two parts a canvas needs for a view: a task that makes the engine ready and a factory
    // for the view itself.
    WidgetPreviewWebViews engine{&WebviewEnvironmentBootstrap::ensureReady,
                                 [] { return std::make_unique<WebEngineWidgetPreviewView>(); }};
    WidgetPreviewPanel panel(theme, texts, clock, engine, session, options);
    panel.resize(460, panel.sizeHint().height());
    panel.show();

    // One generous hang limit: the engine starts its processes on first use.
    ASSERT_TRUE(waitUntil([&session] {
        // A recovery ends the wait too; without it an engine that cannot run the page would use up
        // the whole 120 s.
        return session->state() == WidgetPreviewSessionPort::State::ready || session->count(QStringLiteral("recovering")) > 0;
    }, 120'000));
    if (session->count(QStringLiteral("recovering")) > 0)
        GTEST_SKIP() << "The web engine cannot run the page here: "
                     << session->calls.filter(QStringLiteral("failed:")).join(QLatin1Char(' ')).toStdString();
    // The cast gives null when the canvas has no view or one of another type, so the check below
    // covers both.
    auto *view = qobject_cast<WebEngineWidgetPreviewView *>(panel.canvas()->webView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->page(), nullptr);
    EXPECT_EQ(pageText(*view->page(), QStringLiteral("document.getElementById('lumora-widget-root').getAttribute('data-mounted')")),
              QStringLiteral("yes"));
    EXPECT_EQ(pageText(*view->page(), QStringLiteral("window.__LUMORA_RUNTIME_BOOTSTRAP__.mode")), QStringLiteral("preview"));
    // Ready comes from the page, the welcome goes back to it, so the page turns live only some
    // time after the wait above has ended. Each try asks the page again.
    ASSERT_TRUE(waitUntil([&] {
        return pageText(*view->page(), QStringLiteral("document.getElementById('lumora-widget-root').getAttribute('data-runtime-state')")) ==
               QStringLiteral("live");
    }, 30'000)) << "the welcome reached the page";

    // Lets the panel take in the ready state before its test button is looked up.
    settle();
    auto *test = panel.findChild<LumoraButton *>(QStringLiteral("test-alert"));
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(test->isEnabled());
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        // While no alert is shown the query gives null; the empty object in its place yields an
        // empty text, so the wait goes on instead of the script failing.
        return pageText(*view->page(), QStringLiteral("(document.querySelector('.lumora-test-alert') || {}).textContent || ''")) ==
               QStringLiteral("Lumora Tester sent a Rose");
    }, 30'000));
}

// The detail page's preview lets its page go when the preview turns to a
// session without a page and when the panel is deleted (the detail page
// closes): the page object is deleted and its renderer process ends.
TEST_F(WidgetStudioFixture, AClosedPreviewLetsItsPageAndRendererProcessGo)
{
    QTemporaryDir storage;
    WebviewEnvironmentBootstrap::setStorageDirectory(storage.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 120'000);
    if (!WebviewEnvironmentBootstrap::profile())
        GTEST_SKIP() << "The web engine cannot start here: no profile.";
    FakeWidgetWebSite site;
    HostedWidgetRendererAssetProvider assets(site.bootstrapAddress(), [](const QString &) {}, clock);
    const std::optional<QString> html = awaitTask(assets.pageFor(QStringLiteral("chat"), WidgetThemeConfig()), 30'000);
    ASSERT_TRUE(html.has_value());
    WidgetPreviewWebViews engine{&WebviewEnvironmentBootstrap::ensureReady,
                                 [] { return std::make_unique<WebEngineWidgetPreviewView>(); }};

    // Two ways to let a page go, each with its own session and panel: first the canvas is given a
    // session without a page, then the panel is deleted.
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "deleted");
        auto session = std::make_shared<FakePreviewSession>(WidgetPreviewSessionPort::State::loading, html);
        auto panel = std::make_unique<WidgetPreviewPanel>(theme, texts, clock, engine, session, WidgetPreviewPanel::Options());
        panel->resize(460, panel->sizeHint().height());
        panel->show();
        ASSERT_TRUE(waitUntil([&session] {
            return session->state() == WidgetPreviewSessionPort::State::ready ||
                   session->count(QStringLiteral("recovering")) > 0;
        }, 120'000));
        // Leaves the whole test, not just this round.
        if (session->count(QStringLiteral("recovering")) > 0)
            GTEST_SKIP() << "The web engine cannot run the page here.";
        auto *view = qobject_cast<WebEngineWidgetPreviewView *>(panel->canvas()->webView());
        ASSERT_NE(view, nullptr);
        // Taken while the page is alive, because afterwards there is nothing left to ask for its
        // process.
        const ReleasedPage page(view->page());
        // Without a renderer process at this point, the later check that it has ended would prove
        // nothing.
        ASSERT_TRUE(page.hadRenderer());

        if (replaced) {
            // The panel lives on here; only the inputs of its canvas change. The view must be gone
            // as soon as the call returns, with no settle() in between.
            panel->canvas()->setInputs(
                std::make_shared<FakePreviewSession>(WidgetPreviewSessionPort::State::loading, std::nullopt), 1);
            EXPECT_EQ(panel->canvas()->webView(), nullptr);
        } else {
            panel.reset();
        }
        EXPECT_TRUE(page.gone()) << "the page or its renderer process is still there";
        // Deletes the panel of the "replaced" round; in the "deleted" round the pointer is already
        // empty and this does nothing.
        panel.reset();
        settle();
    }
}

// A renderer page above what setHtml() takes (about 2 MB) loads through the
// page scheme like any other, and its in-memory copy goes with the view.
TEST_F(WidgetStudioFixture, APageAboveTwoMegabytesLoadsAndReportsReady)
{
    QTemporaryDir storage;
    WebviewEnvironmentBootstrap::setStorageDirectory(storage.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 120'000);
    if (!WebviewEnvironmentBootstrap::profile())
        GTEST_SKIP() << "The web engine cannot start here: no profile.";
    // The page scheme must be registered before the QApplication exists, so main() calls
    // prepareProcess() first. Without that there is no store for the pages.
    ASSERT_NE(WebviewEnvironmentBootstrap::pages(), nullptr) << "prepareProcess() registered the page scheme";

    FakeWidgetWebSite site;
    // A renderer script padded with a comment of 3 MB, as a bundled renderer with its fonts inlined may be.
    site.publishRendererScript(QStringLiteral("chat"),
                               FakeWidgetWebSite::rendererScript() + "\n/*" + QByteArray(3 * 1024 * 1024, 'x') + "*/\n");
    HostedWidgetRendererAssetProvider assets(site.bootstrapAddress(), [](const QString &) {}, clock);
    const std::optional<QString> page = awaitTask(assets.pageFor(QStringLiteral("chat"), WidgetThemeConfig()), 30'000);
    ASSERT_TRUE(page.has_value());
    // Makes sure the padding reached the page: above 3,145,728 bytes it is well past the 2 MB
    // limit the test is about.
    ASSERT_GT(page->toUtf8().size(), 3 * 1024 * 1024);

    auto session = std::make_shared<FakePreviewSession>(WidgetPreviewSessionPort::State::loading, page);
    WidgetPreviewWebViews engine{&WebviewEnvironmentBootstrap::ensureReady,
                                 [] { return std::make_unique<WebEngineWidgetPreviewView>(); }};
    auto panel = std::make_unique<WidgetPreviewPanel>(theme, texts, clock, engine, session, WidgetPreviewPanel::Options{});
    panel->resize(460, panel->sizeHint().height());
    panel->show();
    ASSERT_TRUE(waitUntil([&session] {
        // The error state ends this wait as well: a page refused for its size goes there without a
        // recovery, and the wait would otherwise last the full 120 s.
        return session->state() == WidgetPreviewSessionPort::State::ready || session->count(QStringLiteral("recovering")) > 0
               || session->state() == WidgetPreviewSessionPort::State::error;
    }, 120'000));
    EXPECT_EQ(session->state(), WidgetPreviewSessionPort::State::ready)
        << session->calls.join(QLatin1Char(' ')).left(400).toStdString();
    // One copy is held for the view in use. It goes some time after the panel is deleted, so the
    // count of 0 is waited for.
    EXPECT_EQ(WebviewEnvironmentBootstrap::pages()->publishedCount(), 1);
    panel.reset();
    settle();
    EXPECT_TRUE(waitUntil([] { return WebviewEnvironmentBootstrap::pages()->publishedCount() == 0; }));
}
