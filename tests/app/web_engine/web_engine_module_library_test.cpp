/*
 * Checks how the program loads the web engine module from a shared library at run time. The first
 * group gives WebEngineModuleLibrary one unusable file per case and compares the refusal text. The
 * other two tests work one level up, on LoadedWebEngineModule: once with no file, where the pages
 * themselves have to report the cause, and once with the real module, where pages are made,
 * trimmed and released in order.
 */
#include "app/web_engine/loaded_web_engine_module.h"
#include "app/web_engine/web_engine_module_library.h"

#include "features/apple_music/application/apple_music_player_view.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/application/vk_browser_cookies.h"
#include "features/music_links/application/vk_sign_in_page.h"
#include "features/widgets/presentation/widgets/widget_preview_web_view.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A copy of the real module cut after `bytes` (an interrupted update).
QString cutModuleCopy(const QTemporaryDir &folder, qint64 bytes)
{
    // EXPECT is used here because gtest's ASSERT macros need a function that returns void, and
    // this one returns the path.
    QFile module(QStringLiteral(LUMORA_WEB_ENGINE_MODULE_PATH));
    EXPECT_TRUE(module.open(QIODevice::ReadOnly));
    QFile copy(folder.filePath(QStringLiteral("libwebengine.so")));
    EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
    // read() gives at most `bytes`. The copy is flushed and closed when `copy` goes out of scope,
    // so the caller gets the name of a finished file.
    copy.write(module.read(bytes));
    return copy.fileName();
}

// The path is a function because the rows are built before any test runs, while the temporary
// folder exists only inside the test. `reason` is a fragment the error must contain, not the whole
// text.
struct ModuleFailure {
    const char *name;
    std::function<QString(const QTemporaryDir &)> modulePath;
    const char *reason;
};

class WebEngineModuleFailureTest : public ::testing::TestWithParam<ModuleFailure> {};

TEST_P(WebEngineModuleFailureTest, IsRefusedWithThePathAndTheReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = GetParam().modulePath(folder);
    WebEngineModuleLibrary library(path);
    EXPECT_EQ(library.load(), nullptr);
    // The message must begin with the exact path followed by a colon. The reason is checked
    // separately, since its wording differs from row to row.
    EXPECT_TRUE(library.error().startsWith(QStringLiteral("Could not load the web engine module ") + path + ':'))
        << library.error().toStdString();
    EXPECT_TRUE(library.error().contains(QLatin1String(GetParam().reason))) << library.error().toStdString();
    // Refused once, refused for good: no second attempt at the same file.
    EXPECT_EQ(library.load(), nullptr);
}

// Each row stops the load for a different reason. 64 * 1024 is the 65536 that the cut copy's
// message must name, and the version row ends before the needed number, so that number can change
// freely. The row names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modules, WebEngineModuleFailureTest,
    ::testing::Values(
        ModuleFailure{"Missing",
                      [](const QTemporaryDir &folder) { return folder.filePath(QStringLiteral("data/libwebengine.so")); },
                      "the file does not exist"},
        // dlopen would kill the program on a cut copy; it is refused first.
        ModuleFailure{"CutAt64KiB", [](const QTemporaryDir &folder) { return cutModuleCopy(folder, 64 * 1024); },
                      "the file is cut short (65536 bytes;"},
        ModuleFailure{"NoEntryPoint", [](const QTemporaryDir &) { return QStringLiteral(LUMORA_NO_ENTRY_MODULE_PATH); },
                      "lumora_web_engine_module_entry"},
        ModuleFailure{"OtherInterfaceVersion",
                      [](const QTemporaryDir &) { return QStringLiteral(LUMORA_OTHER_ABI_WEB_ENGINE_MODULE_PATH); },
                      "interface version 999, this program needs version"},
        ModuleFailure{"EntryGivesNoModule",
                      [](const QTemporaryDir &) { return QStringLiteral(LUMORA_EMPTY_WEB_ENGINE_MODULE_PATH); },
                      "its entry point gave no interface"}),
    [](const ::testing::TestParamInfo<ModuleFailure> &row) { return std::string(row.param.name); });

TEST(LoadedWebEngineModuleTest, WithoutItsModuleEveryPageSaysWhyItCannotRun)
{
    QTemporaryDir folder;
    LoadedWebEngineModule pages(folder.filePath(QStringLiteral("data/libwebengine.so")));
    pages.setStorageDirectory(folder.path());
    // The engine counts as prepared: nothing waits for it.
    awaitTask(pages.ensureReady());
    EXPECT_EQ(pages.module(), nullptr);
    EXPECT_TRUE(pages.error().contains(QLatin1String("the file does not exist"))) << pages.error().toStdString();

    // The task must end in an exception whose text includes the load error. If it finishes
    // normally, ADD_FAILURE records that and the test goes on to the next page.
    const auto failsWithTheReason = [&](QCoro::Task<void> task) {
        try {
            awaitTask(std::move(task));
            ADD_FAILURE() << "started without the web engine";
        } catch (const std::exception &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(pages.error())) << error.what();
        }
    };
    // The view is made even without the module. The failure comes only from initialize(), so
    // creating it must neither throw nor give null.
    std::unique_ptr<MusicLinkWebView> link = pages.createMusicLinkWebView();
    ASSERT_NE(link, nullptr);
    failsWithTheReason(link->initialize());
    std::unique_ptr<AppleMusicPlayerView> apple = pages.createAppleMusicPlayerView();
    ASSERT_NE(apple, nullptr);
    failsWithTheReason(apple->initialize(Qt::black));
    std::unique_ptr<VkBrowserCookies> cookies = pages.createBrowserCookies();
    ASSERT_NE(cookies, nullptr);
    failsWithTheReason(cookies->ensureReady());
    // These callers show their own "not available" state for none.
    EXPECT_EQ(pages.createWidgetPreviewView(), nullptr);
    QWidget parent;
    EXPECT_EQ(pages.createVkSignInPage(&parent), nullptr);
    pages.deleteReleasedViews();
}

TEST(LoadedWebEngineModuleTest, TheProgramsModuleLoadsOnceAndMakesRealPages)
{
    QTemporaryDir storage;
    LoadedWebEngineModule pages(QStringLiteral(LUMORA_WEB_ENGINE_MODULE_PATH));
    pages.setStorageDirectory(storage.path());
    // A trim before any page loads nothing.
    pages.trimMemory();
    // Linux lists every file mapped into the process here. The check has to come before the first
    // module() call, which loads the library.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libwebengine.so"));
    WebEngineModule *module = pages.module();
    ASSERT_NE(module, nullptr) << pages.error().toStdString();
    EXPECT_EQ(pages.module(), module);
    // Another load of the same file finds the module already in the process.
    WebEngineModuleLibrary again(QStringLiteral(LUMORA_WEB_ENGINE_MODULE_PATH));
    EXPECT_EQ(again.load(), module);

    awaitTask(pages.ensureReady(), 90'000);
    QWidget parent;
    std::unique_ptr<VkSignInPage> signIn = pages.createVkSignInPage(&parent);
    ASSERT_NE(signIn, nullptr) << "the engine could not be prepared here";
    EXPECT_EQ(signIn->widget()->parentWidget(), &parent);
    std::unique_ptr<WidgetPreviewWebView> preview = pages.createWidgetPreviewView();
    ASSERT_NE(preview, nullptr);
    // Trimmed with the engine started and a page made, a page still loads.
    pages.trimMemory();
    awaitTask(preview->initialize(), 90'000);
    EXPECT_TRUE(preview->isInitialized());
    // The order matters: the preview is disposed, both owners let go of their pages, and only then
    // are released views deleted, while `pages` and `parent` still exist.
    awaitTask(preview->dispose());
    preview.reset();
    signIn.reset();
    pages.deleteReleasedViews();
}

} // namespace
