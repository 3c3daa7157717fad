#include "ui/webview/webview_environment_bootstrap.h"

#include "support/await_task.h"
#include "support/child_test_run.h"
#include "support/released_page.h"
#include "support/virtual_clock.h"
#include "ui/webview/web_engine_memory_trim.h"
#include "core/common/mapped_file_pages.h"

#include <QFile>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

// Each case runs in its own process, as the environment is the process's.

TEST(WebviewEnvironmentBootstrapTest, OnePersistentProfileWithAutoplayForEveryCaller)
{
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains(WebviewEnvironmentBootstrap::autoplayArgument));
    // Two screens ask at once: one preparation.
    auto first = WebviewEnvironmentBootstrap::ensureReady();
    auto second = WebviewEnvironmentBootstrap::ensureReady();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    EXPECT_EQ(WebviewEnvironmentBootstrap::preparationCount(), 1);
    QWebEngineProfile *profile = WebviewEnvironmentBootstrap::profile();
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_TRUE(profile->persistentStoragePath().startsWith(temp.path() + QStringLiteral("/webview/")));
    EXPECT_FALSE(profile->settings()->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));
    EXPECT_EQ(QFile::permissions(temp.filePath(QStringLiteral("webview"))) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST(WebviewEnvironmentBootstrapTest, TheSharedGraphicsContextIsMadeWhenTheEngineStartsNotWithTheApplication)
{
    // The application exists (the test's main made it after the engine's
    // switches): Qt holds the shared context, nothing of OpenGL is made yet.
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->isValid());
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    ASSERT_EQ(QOpenGLContext::globalShareContext(), shared);
    if (WebEngineProcess::drawsInSoftware()) {
        // OpenGL would be drawn by the processor here: the views draw in
        // software and nothing of OpenGL is ever made.
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
        EXPECT_FALSE(shared->isValid());
        return;
    }
    EXPECT_NE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    QOpenGLContext another;
    if (!another.create())
        GTEST_SKIP() << "No OpenGL context can be made on this display.";
    EXPECT_TRUE(shared->isValid());
}

TEST(WebviewEnvironmentBootstrapTest, AShownPageDrawsItsPixels)
{
    // Whichever way the views draw here (software or OpenGL), the page's
    // own pixels reach the window.
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    ASSERT_NE(WebviewEnvironmentBootstrap::profile(), nullptr);

    QWidget window;
    window.resize(320, 200);
    auto *view = new QWebEngineView(&window);
    view->setPage(new QWebEnginePage(WebviewEnvironmentBootstrap::profile(), view));
    view->setGeometry(0, 0, 320, 200);
    window.show();
    std::optional<bool> loaded;
    QObject::connect(view->page(), &QWebEnginePage::loadFinished, view, [&](bool ok) { loaded = ok; });
    view->setHtml(QStringLiteral("<!doctype html><body style='margin:0;background:#2a9d8f'></body>"));
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 90'000));
    ASSERT_TRUE(*loaded);
    const QColor page(0x2a, 0x9d, 0x8f);
    QColor seen;
    const bool drawn = waitUntil(
        [&] {
            seen = view->grab().toImage().pixelColor(160, 100);
            return seen == page;
        },
        30'000);
    EXPECT_TRUE(drawn) << seen.name().toStdString();
    WebviewEnvironmentBootstrap::releaseView(view);
    WebviewEnvironmentBootstrap::deleteReleasedViews();
}

TEST(WebviewEnvironmentBootstrapTest, APageLoadsFromALocalFile)
{
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    ASSERT_NE(WebviewEnvironmentBootstrap::profile(), nullptr);

    const QString html = temp.filePath(QStringLiteral("page.html"));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!doctype html><title>loading</title><script>document.title = 'ran ' + (6 * 7);</script>");
    file.close();

    QWebEnginePage page(WebviewEnvironmentBootstrap::profile());
    std::optional<bool> loaded;
    std::optional<QString> crashed;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&](bool ok) { loaded = ok; });
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, &page,
                     [&](QWebEnginePage::RenderProcessTerminationStatus, int code) {
                         crashed = QStringLiteral("the page's process ended with %1").arg(code);
                     });
    page.load(QUrl::fromLocalFile(html));
    // One generous hang limit: the engine starts its processes on first use.
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value() || crashed.has_value(); }, 90'000));
    if (crashed)
        GTEST_SKIP() << "The web engine cannot run here: " << crashed->toStdString();
    ASSERT_TRUE(*loaded);
    ASSERT_TRUE(waitUntil([&] { return page.title() == QStringLiteral("ran 42"); }, 30'000)) << page.title().toStdString();
}

namespace {

// A view showing a loaded page that belongs to `pageOwner`, not to the view.
QWebEngineView *viewWithLoadedPage(QObject *pageOwner, QWidget *window)
{
    auto *view = new QWebEngineView(window);
    auto *page = new QWebEnginePage(WebviewEnvironmentBootstrap::profile(), pageOwner);
    view->setPage(page);
    std::optional<bool> loaded;
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [&loaded](bool ok) { loaded = ok; });
    page->setHtml(QStringLiteral("<!doctype html><title>shown</title><p>shown</p>"));
    // One generous hang limit: the engine starts its processes on first use.
    waitUntil([&loaded] { return loaded.has_value(); }, 90'000);
    return view;
}

} // namespace

TEST(WebviewEnvironmentBootstrapTest, AReleasedViewGoesWithItsPageAndTheRendererProcessEnds)
{
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    ASSERT_NE(WebviewEnvironmentBootstrap::profile(), nullptr);

    QWidget window;
    window.resize(400, 300);
    window.show();
    QObject pageOwner;
    QPointer<QWebEngineView> view = viewWithLoadedPage(&pageOwner, &window);
    const ReleasedPage page(view->page());
    if (!page.hadRenderer())
        GTEST_SKIP() << "The web engine cannot run a page here.";

    WebviewEnvironmentBootstrap::releaseView(view);
    // Out of its window at once (the window may go first), deleted only
    // when the event loop turns: the call may come from the page's signals.
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(page.pageDeleted());
    EXPECT_EQ(WebviewEnvironmentBootstrap::releasedViewsWaiting(), 1);
    EXPECT_TRUE(page.gone()) << "the page or its renderer process is still there";
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(WebviewEnvironmentBootstrap::releasedViewsWaiting(), 0);
}

TEST(WebviewEnvironmentBootstrapTest, ViewsReleasedAfterTheEventLoopStoppedAreDeletedBeforeTheProfile)
{
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    ASSERT_NE(WebviewEnvironmentBootstrap::profile(), nullptr);

    QObject pageOwner;
    QPointer<QWebEngineView> first = viewWithLoadedPage(&pageOwner, nullptr);
    QPointer<QWebEngineView> second = viewWithLoadedPage(&pageOwner, nullptr);
    const ReleasedPage firstPage(first->page());
    const ReleasedPage secondPage(second->page());
    WebviewEnvironmentBootstrap::releaseView(first);
    WebviewEnvironmentBootstrap::releaseView(second);
    // Released twice (a destructor after a dispose): still one view to delete.
    WebviewEnvironmentBootstrap::releaseView(second);
    EXPECT_EQ(WebviewEnvironmentBootstrap::releasedViewsWaiting(), 2);

    // The application's end: no loop turns any more.
    WebviewEnvironmentBootstrap::deleteReleasedViews();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(firstPage.pageDeleted());
    EXPECT_TRUE(secondPage.pageDeleted());
    EXPECT_EQ(WebviewEnvironmentBootstrap::releasedViewsWaiting(), 0);
    WebviewEnvironmentBootstrap::deleteReleasedViews();
}

TEST(WebviewEnvironmentBootstrapTest, MemoryIsTrimmedOnceTheReleasedViewsAreGoneAndTheEngineHasSettled)
{
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    ASSERT_NE(WebviewEnvironmentBootstrap::profile(), nullptr);
    VirtualClock clock;
    int trims = 0;
    WebEngineMemoryTrim &memoryTrim = WebviewEnvironmentBootstrap::memoryTrim();
    memoryTrim.setClock(&clock);
    memoryTrim.setTrim([&trims] { ++trims; });
    const auto settle = std::chrono::duration_cast<Clock::Duration>(WebEngineMemoryTrim::settleDelay);

    QObject pageOwner;
    QPointer<QWebEngineView> first = viewWithLoadedPage(&pageOwner, nullptr);
    QPointer<QWebEngineView> second = viewWithLoadedPage(&pageOwner, nullptr);
    WebviewEnvironmentBootstrap::releaseView(first);
    ASSERT_TRUE(waitUntil([&first] { return first.isNull(); }, 30'000));
    // Not at the deletion: the engine frees the page's memory after it.
    EXPECT_EQ(trims, 0);
    EXPECT_TRUE(memoryTrim.trimPending());
    clock.advance(settle - std::chrono::milliseconds(1));
    EXPECT_EQ(trims, 0);

    // Another view let go meanwhile: the trim waits until it is gone too.
    WebviewEnvironmentBootstrap::releaseView(second);
    clock.advance(settle);
    EXPECT_EQ(trims, 0);
    ASSERT_TRUE(waitUntil([&second] { return second.isNull(); }, 30'000));
    clock.advance(settle - std::chrono::milliseconds(1));
    EXPECT_EQ(trims, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(trims, 1);
    clock.advance(settle * 10);
    EXPECT_EQ(trims, 1);
    EXPECT_FALSE(memoryTrim.trimPending());
    memoryTrim.setClock(nullptr);
}

TEST(WebviewEnvironmentBootstrapTest, MemoryIsTrimmedOnceTheEnginesStartHasSettled)
{
    // The engine starts once per process: where an earlier case started it,
    // the case runs again in a process of its own.
    if (WebviewEnvironmentBootstrap::profile())
        return expectThisTestPassesInAChild();
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    VirtualClock clock;
    int trims = 0;
    WebEngineMemoryTrim &memoryTrim = WebviewEnvironmentBootstrap::memoryTrim();
    memoryTrim.setClock(&clock);
    memoryTrim.setTrim([&trims] { ++trims; });
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    ASSERT_NE(WebviewEnvironmentBootstrap::profile(), nullptr);
    EXPECT_TRUE(memoryTrim.trimPending());
    clock.advance(std::chrono::duration_cast<Clock::Duration>(WebEngineMemoryTrim::settleDelay));
    EXPECT_EQ(trims, 1);
    // Later callers find the engine started: no further trim.
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    EXPECT_FALSE(memoryTrim.trimPending());
    memoryTrim.setClock(nullptr);
}

TEST(WebviewEnvironmentBootstrapTest, TheTrimReleasesTheEnginesLibraryPagesAndPagesStillLoad)
{
    QTemporaryDir temp;
    WebviewEnvironmentBootstrap::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    QObject pageOwner;
    QPointer<QWebEngineView> first = viewWithLoadedPage(&pageOwner, nullptr);
    WebviewEnvironmentBootstrap::releaseView(first);
    ASSERT_TRUE(waitUntil([&first] { return first.isNull(); }, 30'000));

    const auto engineResidentKb = [] {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (!smaps.open(QIODevice::ReadOnly))
            return std::int64_t(-1);
        std::int64_t resident = 0;
        for (const MappedFilePages::Mapping &mapping : MappedFilePages::parse(smaps.readAll()))
            if (mapping.path.contains("libQt6WebEngineCore") && MappedFilePages::releasable(mapping))
                resident += mapping.residentKb;
        return resident;
    };
    const std::int64_t before = engineResidentKb();
    ASSERT_GT(before, 10 * 1024);
    WebEngineMemoryTrim::trimProcessMemory();
    // What the engine's threads touch meanwhile comes back at once; its
    // start and the page had mapped far more.
    EXPECT_LT(engineResidentKb(), before / 4);
    // The engine runs on: another page loads.
    QPointer<QWebEngineView> second = viewWithLoadedPage(&pageOwner, nullptr);
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->page()->title(), QStringLiteral("shown"));
    WebviewEnvironmentBootstrap::releaseView(second);
    ASSERT_TRUE(waitUntil([&second] { return second.isNull(); }, 30'000));
    WebviewEnvironmentBootstrap::deleteReleasedViews();
}
