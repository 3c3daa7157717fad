// Logout, shutdown, Ctrl+C and a closing terminal, as the program meets
// them: a child process with the real window controller, the real links
// draft and notes stores and the real signal handling is signalled while
// its writers still hold typed text, and must end the way Close ends it.
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/desktop_window_preferences.h"
#include "app/windowing/qt_window_management.h"
#include "app/windowing/shutdown_requests.h"
#include "core/common/json.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/data/lumora_notes_store.h"

#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Hands the folder from parent to child. While it is unset the child test skips, so a plain run of
// the whole binary doesn't wait in its event loop.
constexpr const char *childFolderVariable = "LUMORA_SHUTDOWN_CHILD_FOLDER";
const QString typedName = QStringLiteral("Typed just before the logout");
const QString typedNote = QStringLiteral("A note typed just before the logout");

// A file that can't be opened gives empty bytes, so callers can't tell a missing file from an
// empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The child: runs only when the parent below starts it.
TEST(ShutdownRequestsChild, HoldsTypedTextUntilItIsAskedToEnd)
{
    const QString folder = qEnvironmentVariable(childFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "started by ShutdownRequestSignals.EachRequestEndsTheProgramLikeCloseAndEveryWriterFlushes";

    // The writers' own timers never run by themselves: the text reaches the
    // disk only through the exit.
    VirtualClock writersClock;
    // The factory holds writersClock by reference, so the clock is declared first and destroyed
    // after the editor state.
    auto links = std::make_unique<LumoraLinksEditorState>(
        [folder, &writersClock] {
            return std::make_shared<LumoraLinksDraftStore>(QStringLiteral("user-1"), folder, writersClock);
        },
        writersClock,
        nullptr, LumoraLinksSettings(), LumoraLinksEditorHooks{});
    links->start();
    ASSERT_TRUE(waitUntil([&] { return !links->isLoading(); }));
    std::unique_ptr<LumoraNotesController> notes =
        awaitTask(LumoraNotesController::load(LumoraNotesStore(QStringLiteral("user-1"), folder), writersClock));

    // The controller gets a clock that runs, so its own timers work while those of the writers
    // stand still.
    SystemClock clock;
    QWidget window;
    DesktopWindowPlatform platform = DesktopWindowPlatform::forThisDesktop(folder);
    // Replaces the window part of the platform with one over the local widget, which is declared
    // before the controller and so outlives it.
    platform.window = std::make_unique<QtManagedWindow>(&window);
    DesktopWindowController controller(DesktopWindowPreferencesStore(folder), std::move(platform), clock,
                                       [](int code) { QCoreApplication::exit(code); });
    window.resize(1280, 720);
    awaitTask(controller.initialize());
    awaitTask(controller.activateAfterFirstFrame());
    LumoraLinksEditorState *draft = links.get();
    LumoraNotesController *notesController = notes.get();
    // The draft is flushed before the notes shut down. The plain pointers stay valid because both
    // owners are declared before the controller and destroyed after it.
    controller.setShutdownHook([draft, notesController]() -> QCoro::Task<void> {
        co_await draft->flush();
        co_await notesController->shutdown();
    });
    // Set up before "ready" is printed. Otherwise the parent could send its signal while the
    // default action, ending the process at once, is still in force.
    ShutdownRequests requests;
    requests.exitThrough(controller);

    links->change([](LumoraLinksDraft &changed) { changed.displayName = typedName; });
    notes->create(QStringLiteral("Ideas"), typedNote);
    ASSERT_TRUE(links->isDirty());
    std::fputs("ready\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent would wait for a line that is
    // still held in the child.
    std::fflush(stdout);
    // A failed check makes the test run return non-zero, so the parent sees exit code 0 only if
    // exec() returned 0 as well.
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

class ShutdownRequestSignals : public ::testing::TestWithParam<int> {};

TEST_P(ShutdownRequestSignals, EachRequestEndsTheProgramLikeCloseAndEveryWriterFlushes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childFolderVariable), folder.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeps the child's configuration inside the temporary folder and out of the user's own.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    child.setProcessEnvironment(environment);
    // Error output joins standard output, so the child's own failure messages appear in the
    // parent's.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ShutdownRequestsChild.HoldsTypedTextUntilItIsAskedToEnd")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    // Also ends when the child has stopped early, instead of waiting for a line that can't come;
    // the check after it tells the two apart.
    ASSERT_TRUE(waitUntil([&] {
        output += child.readAll();
        return output.contains("ready\n") || child.state() == QProcess::NotRunning;
    })) << output.toStdString();
    ASSERT_TRUE(output.contains("ready\n")) << output.toStdString();
    VirtualClock clock;
    const LumoraLinksDraftStore draftStore(QStringLiteral("user-1"), folder.path(), clock);
    // Written when the window was placed at start; gone now, so only the
    // exit can write it again.
    const QString preferences = DesktopWindowPreferencesStore(folder.path()).path();
    QFile::remove(preferences);
    EXPECT_FALSE(QFile::exists(draftStore.draftFile())) << "nothing was written before the request";

    ASSERT_EQ(::kill(pid_t(child.processId()), GetParam()), 0);
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    output += child.readAll();
    // A process killed by the signal itself would be reported as CrashExit, so this shows that the
    // signal was handled.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();

    const Json draft = parseJson(fileBytes(draftStore.draftFile()));
    EXPECT_EQ(QString::fromStdString(draft.value("displayName", std::string())), typedName);
    const QList<LumoraNote> stored =
        LumoraNotesStore::readFile(LumoraNotesStore(QStringLiteral("user-1"), folder.path()).filePath());
    // Guards first(), which must not be called on an empty list.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().body(), typedNote);
    EXPECT_TRUE(parseJson(fileBytes(preferences)).contains("normalBounds"))
        << "the window's placement was captured and written: " << fileBytes(preferences).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ShutdownRequestSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &row) {
                             // Whatever is neither SIGTERM nor SIGINT is named SIGHUP. A signal
                             // added to the values needs its own branch here, or two tests would
                             // get the same name, which gtest refuses.
                             return std::string(row.param == SIGTERM  ? "SIGTERM"
                                                : row.param == SIGINT ? "SIGINT"
                                                                      : "SIGHUP");
                         });
