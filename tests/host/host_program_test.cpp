/*
 * Checks the desktop host program in this process and as a separate process. In this process most
 * tests drive it on the fake module, which appends a line for nearly every call it gets to a log
 * file; the tests read that file back and compare names, arguments and order. The environment
 * variable naming the log must be set before the module is called. Broken, cut and mismatched
 * modules are fed in to check the failure text and exit code. Smaller tests cover argument
 * conversion, the environment variable around the X11 connection and the real module's symbols.
 */
#include "app_module_library.h"
#include "host_arguments.h"
#include "host_program.h"
#include "x11_pixel_transfer.h"

#include "app/presentation/single_instance_lock.h"

#include "support/await_task.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <dlfcn.h>
#include <optional>

namespace {

// Mirrors how the fake module writes arguments: the UTF-8 bytes of each in lower-case hex, so "1"
// becomes "31". Callers join the list with commas, as the fake does, to compare whole log lines.
QStringList hexOf(const std::vector<std::string> &texts)
{
    QStringList hex;
    for (const std::string &text : texts)
        hex.append(QString::fromLatin1(QByteArray::fromStdString(text).toHex()));
    return hex;
}

// The program's real module cut after `bytes`, as an interrupted copy or
// update leaves it; the copy's path.
QString cutModuleCopy(const QString &path, qint64 bytes)
{
    QFile whole(QStringLiteral(LUMORA_APP_MODULE_PATH));
    EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
    // A module no larger than the cut would be copied whole, and the test would then run on an
    // intact library.
    EXPECT_GT(whole.size(), bytes) << "the module is smaller than the cut";
    QFile cut(path);
    EXPECT_TRUE(cut.open(QIODevice::WriteOnly));
    // Both files close as the function returns, which writes out what is still buffered, so the
    // caller finds exactly `bytes` bytes at the path.
    cut.write(whole.read(bytes));
    return path;
}

// The services the main application gets, in the order of registration. The order counts, because
// the log is compared line by line; an overlay gets window_management alone.
const std::vector<std::string> mainServices{"deep_links",  "file_dialogs",    "app_platform_core", "secure_storage",
                                            "hotkeys",     "media_player",    "window_management", "url_opening",
                                            "web_view",    "single_instance_lock"};

// The program on the fake module in this process; the fake writes what it
// receives to a log file.
class HostProgramTest : public ::testing::Test {
protected:
    // The fake looks the variable up anew for each line and appends to the file, so a fresh folder
    // for each test is what keeps one test's lines out of the next.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        logPath = folder.filePath(QStringLiteral("module.log"));
        qputenv("LUMORA_FAKE_MODULE_LOG", QFile::encodeName(logPath));
    }
    // A program held in a test body is destroyed before this runs, so its "destroy" lines still
    // reach the log. With the variable gone the fake writes nothing.
    void TearDown() override { qunsetenv("LUMORA_FAKE_MODULE_LOG"); }

    // Can be read at any moment, since the fake opens and closes the file for each line. No file
    // yet gives an empty list, and skipping empty parts drops the piece after the last newline.
    QStringList log() const
    {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Loads the fake and starts the program on it. `ended` stays empty when the application is up
    // and the event loop should run; otherwise it holds the exit code, 0 for a launch handed over
    // and 1 for a failure.
    std::unique_ptr<HostProgram> startOnFake(const std::vector<std::string> &arguments, std::optional<int> &ended)
    {
        library = std::make_unique<AppModuleLibrary>(QStringLiteral(LUMORA_FAKE_MODULE_PATH));
        EXPECT_TRUE(HostProgram::loadModule(*library)) << library->error().toStdString();
        // The callback receives the failure texts meant for the user. It captures the fixture,
        // which outlives the program a test holds locally.
        auto program = std::make_unique<HostProgram>(*library, [this](const QString &text) { shown << text; });
        ended = program->start(arguments);
        return program;
    }

    // Asks for a further window the way the main application does: the fake's exported function
    // passes the arguments to the callback the host registered. It gives null unless the main
    // engine has been run with that callback.
    QWidget *openWindow(const std::vector<const char *> &arguments)
    {
        // RTLD_NOLOAD only finds a library that is already loaded. That matters because the main
        // engine is remembered in a variable of the loaded copy.
        void *handle = ::dlopen(LUMORA_FAKE_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        using Open = QWidget *(*)(const char *const *, size_t);
        // The function has C linkage, so its plain name is found, but nothing checks the cast:
        // `Open` has to match the declaration in the fake by hand.
        const auto open = reinterpret_cast<Open>(::dlsym(handle, "lumora_fake_open_window"));
        EXPECT_NE(open, nullptr);
        return open ? open(arguments.data(), arguments.size()) : nullptr;
    }

    QTemporaryDir folder;
    QString logPath;
    // Lives in the fixture, not in startOnFake(), because the returned program is built on a
    // reference to it.
    std::unique_ptr<AppModuleLibrary> library;
    QStringList shown;
};

// Compares the entire log, so a missing, extra or reordered call fails the test, not just a wrong
// argument.
TEST_F(HostProgramTest, RunsTheModulesApplicationInAHiddenMainWindowWithEveryServiceInOrder)
{
    std::optional<int> ended;
    // A link, and a text with a space and characters outside ASCII: the space must not split it
    // and the bytes must arrive as UTF-8.
    const std::vector<std::string> arguments{"lumora://auth?code=1", "Grüße 配信"};
    std::unique_ptr<HostProgram> program = startOnFake(arguments, ended);
    ASSERT_FALSE(ended.has_value());

    // "app=1" because the test process already has its application object when the module
    // prepares; the separate process further down logs "app=0".
    QStringList expected{QStringLiteral("prepare app=1"),
                         QStringLiteral("offer ") + hexOf(arguments).join(QLatin1Char(',')),
                         QStringLiteral("create Lumora Desk 1280x720@10,10 hidden quitOnClose=0 args=") +
                             hexOf(arguments).join(QLatin1Char(','))};
    // The main engine is number 1 in every test: the fake restarts its count when an engine is
    // created while no other lives.
    for (const std::string &service : mainServices)
        expected << QStringLiteral("register 1 ") + QString::fromStdString(service);
    // The callback has to come before the run, since the fake tells the main application by it; an
    // engine run without one shows its window at once.
    expected << QStringLiteral("callback 1") << QStringLiteral("run 1");
    EXPECT_EQ(log(), expected);
    ASSERT_NE(program->mainWindow(), nullptr);
    EXPECT_FALSE(program->mainWindow()->isVisible());
    EXPECT_TRUE(shown.isEmpty());

    // Destroyed by hand, so that the line the engine's end writes can be read inside the test.
    program.reset();
    EXPECT_EQ(log().last(), QStringLiteral("destroy 1"));
}

TEST_F(HostProgramTest, ALaunchThatARunningInstanceTakesEndsWithZeroAndNoWindow)
{
    std::optional<int> ended;
    std::unique_ptr<HostProgram> program = startOnFake({"--taken"}, ended);
    // An empty optional does not equal 0, so this also proves that start() ended the launch
    // instead of leaving it to the event loop.
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(program->mainWindow(), nullptr);
    // The two lines are "prepare" and "offer"; a third would mean an engine was asked for although
    // the launch was taken.
    EXPECT_EQ(log().size(), 2) << log().join(QLatin1Char('\n')).toStdString();
}

TEST_F(HostProgramTest, EveryOverlayWindowIsAWindowOfItsOwnWithItsArgumentsAndOnlyWindowManagement)
{
    std::optional<int> ended;
    std::unique_ptr<HostProgram> program = startOnFake({}, ended);
    ASSERT_FALSE(ended.has_value());
    // Marks where the main application's start ends in the log, so that mid(before) leaves just
    // the overlays' lines.
    const qsizetype before = log().size();

    QWidget *first = openWindow({"1", "lumora_compact_overlay|4000|first"});
    QWidget *second = openWindow({"2", "lumora_compact_overlay|4001|second"});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The list keeps the order of opening.
    EXPECT_EQ(program->overlayWindows(), (QList<QWidget *>{first, second}));
    const auto hex = [](const char *text) { return QString::fromLatin1(QByteArray(text).toHex()); };
    // The first argument and the engine's number differ: window "1" runs on engine 2, because the
    // main application is engine 1. No "callback" line appears, so an overlay cannot ask for
    // windows itself.
    EXPECT_EQ(log().mid(before),
              (QStringList{QStringLiteral("create Lumora Compact Overlay 540x680@10,10 hidden quitOnClose=0 args=") +
                               hex("1") + QLatin1Char(',') + hex("lumora_compact_overlay|4000|first"),
                           QStringLiteral("register 2 window_management"), QStringLiteral("run 2"),
                           QStringLiteral("create Lumora Compact Overlay 540x680@10,10 hidden quitOnClose=0 args=") +
                               hex("2") + QLatin1Char(',') + hex("lumora_compact_overlay|4001|second"),
                           QStringLiteral("register 3 window_management"), QStringLiteral("run 3")}));
    // Created hidden, as the log says, and shown by its own application when that ran.
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(HostProgramTest, ClosingAnOverlayEndsItsApplicationOnlyAndNeverTheEventLoop)
{
    std::optional<int> ended;
    std::unique_ptr<HostProgram> program = startOnFake({}, ended);
    ASSERT_FALSE(ended.has_value());
    QWidget *first = openWindow({"1", "first"});
    QWidget *second = openWindow({"2", "second"});
    ASSERT_TRUE(first && second);
    // The main window is hidden (as in the tray): the closed overlay is not
    // the last visible window, the second one is; then it is closed too.
    QEventLoop loop;
    // Each step is queued from within the one before, so what a close posts to the queue comes
    // ahead of the next step.
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            first->close();
            QMetaObject::invokeMethod(
                &loop,
                [&] {
                    second->close();
                    QMetaObject::invokeMethod(&loop, [&] { loop.exit(42); }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // Only the last step passes 42, so this value shows that the loop lasted through both closes.
    EXPECT_EQ(loop.exec(), 42);
    // Delivers events still queued when the loop ended, so the checks below do not depend on how
    // far the second close had got.
    QCoreApplication::sendPostedEvents();

    EXPECT_TRUE(program->overlayWindows().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("destroy 2")));
    EXPECT_TRUE(log().contains(QStringLiteral("destroy 3")));
    // Engine 1 is the main application; it must outlive both overlays even though its window is
    // hidden.
    EXPECT_FALSE(log().contains(QStringLiteral("destroy 1")));
    ASSERT_NE(program->mainWindow(), nullptr);
}

// The caller gets a window even when no application could be made for it. The failure goes to
// standard error alone and is not shown to the user, unlike one of the main window.
TEST_F(HostProgramTest, AnOverlayWindowWhoseApplicationCannotBeCreatedIsStillReturnedAndSaysSo)
{
    std::optional<int> ended;
    std::unique_ptr<HostProgram> program = startOnFake({}, ended);
    ASSERT_FALSE(ended.has_value());
    testing::internal::CaptureStderr();
    // The fake refuses to create an engine for any window whose arguments contain this switch, so
    // it serves for an overlay too.
    QWidget *window = openWindow({"1", "--no-main-window"});
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(written, QStringLiteral("Failed to create Lumora Compact Overlay window\n"));
    EXPECT_FALSE(window->isVisible());
    // Qt sets this attribute on top-level windows by default. It must be cleared on the failure
    // path as well, or closing the empty window could count towards ending the program.
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(program->overlayWindows(), QList<QWidget *>{window});
    EXPECT_TRUE(shown.isEmpty());
}

// One way a module can fail to load. The path is a function because it may lie in the test's
// temporary folder, and several cases first write the file there; `reason` is a part of the
// message, not all of it.
struct ModuleFailure {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *name;
    std::function<QString(const QTemporaryDir &)> modulePath;
    const char *reason;
};

class HostModuleFailureTest : public ::testing::TestWithParam<ModuleFailure> {};

TEST_P(HostModuleFailureTest, IsShownAndWrittenWithTheModulePathAndTheReasonAndEndsWithOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = GetParam().modulePath(folder);
    AppModuleLibrary library(path);
    testing::internal::CaptureStderr();
    // A failed load is not reported here: the library keeps the error, and start() below shows it
    // and turns it into exit code 1.
    const bool loaded = HostProgram::loadModule(library);
    QStringList shown;
    std::optional<int> ended;
    {
        // The inner block destroys the program while standard error is still captured, so anything
        // written at its end would be compared too.
        HostProgram program(library, [&shown](const QString &text) { shown << text; });
        ended = program.start({});
        EXPECT_EQ(program.mainWindow(), nullptr);
    }
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());

    EXPECT_FALSE(loaded);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Could not load the application module ") + path + ':'))
        << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(QLatin1String(GetParam().reason))) << shown.first().toStdString();
    // Equality, not contains: the shown text is written exactly once, with one newline and nothing
    // around it.
    EXPECT_EQ(written, shown.first() + QLatin1Char('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, HostModuleFailureTest,
    ::testing::Values(
        ModuleFailure{"Missing",
                      [](const QTemporaryDir &folder) { return folder.filePath(QStringLiteral("data/libapp.so")); },
                      "the file does not exist"},
        ModuleFailure{"TextFile",
                      [](const QTemporaryDir &folder) {
                          QFile file(folder.filePath(QStringLiteral("libapp.so")));
                          EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                          file.write("This is not a library, whatever its name says.\n");
                          return file.fileName();
                      },
                      "libapp.so"},
        ModuleFailure{"NoEntryPoint", [](const QTemporaryDir &) { return QStringLiteral(LUMORA_NO_ENTRY_MODULE_PATH); },
                      "lumora_app_module_entry"},
        ModuleFailure{"OtherInterfaceVersion",
                      [](const QTemporaryDir &) { return QStringLiteral(LUMORA_OTHER_ABI_MODULE_PATH); },
                      "interface version 999, this program needs version 1"},
        // Cut copies would kill the process inside dlopen; they are refused first.
        ModuleFailure{"CutAt4KiB",
                      [](const QTemporaryDir &folder) {
                          // 4 * 1024 is the 4096 of the expected reason; the message gives the
                          // size the file really has, and the cases below follow the same pattern.
                          return cutModuleCopy(folder.filePath(QStringLiteral("libapp.so")), 4 * 1024);
                      },
                      "the file is cut short (4096 bytes;"},
        ModuleFailure{"CutAt64KiB",
                      [](const QTemporaryDir &folder) {
                          return cutModuleCopy(folder.filePath(QStringLiteral("libapp.so")), 64 * 1024);
                      },
                      "the file is cut short (65536 bytes;"},
        ModuleFailure{"CutAt1MiB",
                      [](const QTemporaryDir &folder) {
                          return cutModuleCopy(folder.filePath(QStringLiteral("libapp.so")), 1024 * 1024);
                      },
                      "the file is cut short (1048576 bytes;"},
        ModuleFailure{"CutInsideItsHeader",
                      [](const QTemporaryDir &folder) {
                          // An ELF header takes 52 bytes in a 32-bit file and 64 in a 64-bit one,
                          // so 40 bytes end inside it and not even the header can be read whole.
                          return cutModuleCopy(folder.filePath(QStringLiteral("libapp.so")), 40);
                      },
                      "the file is cut short (40 bytes;"}),
    [](const ::testing::TestParamInfo<ModuleFailure> &testInfo) { return std::string(testInfo.param.name); });

// Here the module loads but gives no engine for the main window. The message names the module's
// path, and the launch ends with 1.
TEST_F(HostProgramTest, AMainWindowTheModuleCannotCreateIsAFailureNamingTheModule)
{
    std::optional<int> ended;
    testing::internal::CaptureStderr();
    std::unique_ptr<HostProgram> program = startOnFake({"--no-main-window"}, ended);
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QStringLiteral("The application module %1 could not create the main window")
                                 .arg(QStringLiteral(LUMORA_FAKE_MODULE_PATH)));
    EXPECT_EQ(written, shown.first() + QLatin1Char('\n'));
}

TEST(HostArgumentsTest, ArgumentsBecomeUtf8WithoutTheProgramAndUnconvertibleOnesBecomeEmpty)
{
    // Copied into a string because the next setlocale() call may overwrite the text the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    char program[] = "/opt/lumora/lumora_desk";
    char text[] = "Grüße 配信 🎮";
    // In UTF-8 the byte E9 opens a sequence of three bytes, but the text ends right after it, so
    // the argument cannot be converted.
    char broken[] = "caf\xe9";
    char link[] = "lumora://auth?code=1";
    char *argv[] = {program, text, broken, link, nullptr};
    // Four arguments go in and three come out: the program's path is dropped, while the broken one
    // stays as an empty text so that those after it keep their places.
    EXPECT_EQ(hostCommandLineArguments(4, argv),
              (std::vector<std::string>{"Grüße 配信 🎮", "", "lumora://auth?code=1"}));
    std::setlocale(LC_CTYPE, previous.c_str());
}

// The variable Qt's X11 platform reads as it connects to the display.
TEST(X11PixelTransferTest, ChoosesTheConnectionOnlyWhileTheApplicationConnectsAndKeepsTheUsersChoice)
{
    const QByteArray name = "QT_XCB_NO_MITSHM";
    // The optional keeps "not set" apart from "set to nothing"; the end of the test needs the
    // difference to put the environment back.
    const std::optional<QByteArray> before =
        qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;

    qunsetenv(name);
    {
        X11PixelTransfer transfer;
        EXPECT_TRUE(transfer.chose());
        EXPECT_EQ(qgetenv(name), QByteArray("1"));
        transfer.restoreEnvironment();
        EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << "programs started later get the user's environment";
    }
    {
        X11PixelTransfer transfer; // gone without an application: the environment is restored all the same
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet(name));

    // That the variable is set at all makes it the user's choice, whatever its value. The transfer
    // must then neither replace it nor remove it on restoring.
    for (const QByteArray &users : {QByteArray("0"), QByteArray("")}) {
        qputenv(name, users);
        X11PixelTransfer transfer;
        EXPECT_FALSE(transfer.chose());
        transfer.restoreEnvironment();
        EXPECT_TRUE(qEnvironmentVariableIsSet(name));
        EXPECT_EQ(qgetenv(name), users);
    }

    if (before)
        qputenv(name, *before);
    else
        qunsetenv(name);
}

TEST(AppModuleLibraryTest, TheProgramsModuleLoadsWithItsEntryPointAndThisInterfaceVersion)
{
    // Loads the real module without starting an application from it, so what is mapped afterwards
    // comes from loading alone.
    AppModuleLibrary library(QStringLiteral(LUMORA_APP_MODULE_PATH));
    ASSERT_TRUE(library.load()) << library.error().toStdString();
    EXPECT_EQ(library.module()->abiVersion, LUMORA_APP_MODULE_ABI_VERSION);
    // Nothing but the entry point leaves the module.
    void *handle = ::dlopen(LUMORA_APP_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // Looks for a C++ method and a resource initializer by their symbol names. A search through
    // the handle covers the module's dependencies as well, so null means none of them exports the
    // name.
    EXPECT_EQ(::dlsym(handle, "_ZN15AppModuleEngine3runEv"), nullptr);
    EXPECT_EQ(::dlsym(handle, "qInitResources_lumora_assets"), nullptr);
    // The media player library (with FFmpeg's codecs) comes with the first
    // player and Qt WebEngine with the web engine module, not with the module.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Lists every file mapped into this process, so a library that an earlier test in the same run
    // had loaded would be found here too.
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("/libmpv.so"));
    EXPECT_FALSE(mapped.contains("/libQt6WebEngineCore.so"));
    EXPECT_FALSE(mapped.contains("/libQt6Quick.so"));
}

} // namespace

namespace {

// The real lumora_desk, copied into a folder of its own so that its "data"
// folder is the test's.
class HostExecutableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        executable = folder.filePath(QStringLiteral("lumora_desk"));
        // The copy keeps the file's permissions, so it can be run. Beside it lies the "data"
        // folder, which each test fills or leaves empty.
        ASSERT_TRUE(QFile::copy(QStringLiteral(LUMORA_DESK_PATH), executable));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("data")));
        modulePath = folder.filePath(QStringLiteral("data/libapp.so"));
    }

    // Runs the program to its end; its exit code.
    int run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets the program run without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The program converts its arguments by the locale, so a fixed UTF-8 one keeps the logged
        // bytes the same on every machine.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // Set for the child process alone; this process's own environment stays as it was.
        environment.insert(QStringLiteral("LUMORA_FAKE_MODULE_LOG"), folder.filePath(QStringLiteral("module.log")));
        process.setProcessEnvironment(environment);
        process.start(executable, arguments);
        // One generous limit for a busy machine; the program must not wait
        // for anyone to close a window.
        EXPECT_TRUE(process.waitForFinished(120'000));
        standardError = QString::fromUtf8(process.readAllStandardError());
        // A crash gives -1, which cannot be taken for the expected 0 or 1.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QStringList log() const
    {
        QFile file(folder.filePath(QStringLiteral("module.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;
    QString executable;
    QString modulePath;
    // What the last run() wrote; each run replaces it.
    QString standardError;
};

TEST_F(HostExecutableTest, WithoutItsModuleTheProgramSaysWhyAndEndsWithOne)
{
    EXPECT_EQ(run({}), 1);
    EXPECT_TRUE(standardError.contains(QStringLiteral("Could not load the application module ") + modulePath +
                                       QStringLiteral(": the file does not exist\n")))
        << standardError.toStdString();
}

TEST_F(HostExecutableTest, WithABrokenModuleTheProgramSaysWhyAndEndsWithOne)
{
    QFile module(modulePath);
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("not a library\n");
    // Closed before the run, so that the program finds the text on the disk and not an empty file.
    module.close();
    EXPECT_EQ(run({}), 1);
    EXPECT_TRUE(standardError.contains(QStringLiteral("Could not load the application module ") + modulePath + ':'))
        << standardError.toStdString();
}

// The real program on copies of its module cut short: the same line and
// exit code as a missing module, never a crash in the loader.
TEST_F(HostExecutableTest, WithACutModuleTheProgramSaysWhyAndEndsWithOne)
{
    for (const qint64 bytes : {qint64(4 * 1024), qint64(64 * 1024), qint64(1024 * 1024)}) {
        QFile::remove(modulePath);
        cutModuleCopy(modulePath, bytes);
        // run() finishes before the message is put together, so the text printed on failure
        // belongs to this size and not to the one before.
        EXPECT_EQ(run({}), 1) << bytes << " bytes: " << standardError.toStdString();
        EXPECT_TRUE(standardError.contains(QStringLiteral("Could not load the application module ") + modulePath +
                                           QStringLiteral(": the file is cut short (%1 bytes; ").arg(bytes)))
            << standardError.toStdString();
    }
}

TEST_F(HostExecutableTest, RunsTheModuleWithUtf8ArgumentsOpensOverlaysAndEndsWhenTheApplicationEndsIt)
{
    // The fake takes the real module's place and name, so the program loads it as its own.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMORA_FAKE_MODULE_PATH), modulePath));
    const QString text = QStringLiteral("Grüße 配信");
    // The 0 comes from the fake, which ends the event loop itself after opening both overlays and
    // closing the first.
    EXPECT_EQ(run({QStringLiteral("--open-overlays"), text}), 0) << standardError.toStdString();

    const QString arguments = QString::fromLatin1(QByteArray("--open-overlays").toHex()) + QLatin1Char(',') +
                              QString::fromLatin1(text.toUtf8().toHex());
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 3);
    // The module prepares the process before the program's QApplication exists.
    EXPECT_EQ(lines.at(0), QStringLiteral("prepare app=0"));
    EXPECT_EQ(lines.at(1), QStringLiteral("offer ") + arguments);
    EXPECT_EQ(lines.at(2), QStringLiteral("create Lumora Desk 1280x720@10,10 hidden quitOnClose=0 args=") + arguments);
    // The fake writes 2 only if both windows came back and differ, and 0 otherwise.
    EXPECT_TRUE(lines.contains(QStringLiteral("opened 2")));
    // The first overlay's application ends when its window closes, before
    // the program ends; the main window's and the second overlay's at the end.
    const qsizetype closed = lines.indexOf(QStringLiteral("destroy 2"));
    ASSERT_GE(closed, 0);
    // Runs to the end of the log, so nothing may follow. The overlay still open goes before the
    // main application, which is destroyed last.
    EXPECT_EQ(lines.mid(closed), (QStringList{QStringLiteral("destroy 2"), QStringLiteral("destroy 3"),
                                              QStringLiteral("destroy 1")}));
}

} // namespace

TEST(HostProgramOnTheApplication, ALaunchWithALinkGoesToTheRunningInstanceAndEndsWithZeroWithoutAWindow)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // This process plays the running instance: it holds the lock under the program's name in a
    // runtime folder of its own.
    SingleInstanceLock running(QStringLiteral("lumora_desk"), runtime.path());
    ASSERT_EQ(running.claim({}), SingleInstanceLock::Claim::acquired);
    // Listens before the program starts, so the handed-over arguments cannot be missed.
    QSignalSpy received(&running, &SingleInstanceLock::argumentsReceived);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Leads the started program to the same folder and so to the lock held here, away from any
    // instance the user is running.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    const QStringList arguments{QStringLiteral("lumora://auth/callback?code=abc"), QStringLiteral("Grüße 配信")};
    process.start(QStringLiteral(LUMORA_DESK_PATH), arguments);
    // The running instance answers from this process's event loop.
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120'000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput().trimmed()), SingleInstanceLock::handedOverNotice());
    // One launch gives one signal, and it carries the arguments unchanged and without the
    // program's path.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toStringList(), arguments);
    running.release();
}
