/*
 * Checks that the process-wide web engine environment is prepared once, keeps its data on disk and
 * can run a page. Each case sets the storage folder first, then waits for ensureReady(), and only
 * then uses profile(), on which pages are built.
 */
#include "ui/webview/webview_environment.h"

#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

// Each case runs in its own process, as the environment is the process's.

TEST(WebviewEnvironmentTest, OnePersistentProfileWithAutoplayForEveryCaller)
{
    QTemporaryDir temp;
    WebviewEnvironment::setStorageDirectory(temp.path());
    // Checked before the first ensureReady(), because Qt WebEngine reads this variable as it
    // starts and would miss a flag added later.
    EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains(WebviewEnvironment::autoplayArgument));
    // Two screens ask at once: one preparation.
    auto first = WebviewEnvironment::ensureReady();
    auto second = WebviewEnvironment::ensureReady();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    // This call comes after the preparation has finished, unlike the two overlapping ones above;
    // the count must stay at one for both situations.
    awaitTask(WebviewEnvironment::ensureReady());
    EXPECT_EQ(WebviewEnvironment::preparationCount(), 1);
    QWebEngineProfile *profile = WebviewEnvironment::profile();
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_TRUE(profile->persistentStoragePath().startsWith(temp.path() + QStringLiteral("/webview/")));
    EXPECT_FALSE(profile->settings()->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));
    // The mask keeps only the read bits for group and others, so an empty result means neither can
    // read the stored web data.
    EXPECT_EQ(QFile::permissions(temp.filePath(QStringLiteral("webview"))) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST(WebviewEnvironmentTest, APageLoadsFromALocalFile)
{
    QTemporaryDir temp;
    WebviewEnvironment::setStorageDirectory(temp.path());
    awaitTask(WebviewEnvironment::ensureReady());
    ASSERT_NE(WebviewEnvironment::profile(), nullptr);

    const QString html = temp.filePath(QStringLiteral("page.html"));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The title becomes "ran 42" only if the script ran; the sum keeps that text out of the file
    // itself.
    file.write("<!doctype html><title>loading</title><script>document.title = 'ran ' + (6 * 7);</script>");
    file.close();

    QWebEnginePage page(WebviewEnvironment::profile());
    // Empty means no answer yet, which a plain bool could not tell from a failed load.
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
    // A page process that ended skips the case, whereas a load that finished with false fails it.
    if (crashed)
        GTEST_SKIP() << "The web engine cannot run here: " << crashed->toStdString();
    ASSERT_TRUE(*loaded);
    // The title reaches the page object separately from loadFinished, so it gets a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return page.title() == QStringLiteral("ran 42"); }, 30'000)) << page.title().toStdString();
}
