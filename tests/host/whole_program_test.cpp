// The real lumora_desk, started as a developer starts it against the local
// product service: a fresh profile on a virtual display, signed in through
// the browser's callback link handed over by a second launch.
#include "app/presentation/single_instance_lock.h"
#include "core/config/app_environment.h"
#include "host/desktop_ui_driver.h"
#include "host/program_session.h"
#include "support/await_task.h"
#include "support/local_product_service.h"
#include "ui/localization/lumora_localization.h"
#include "ui/webview/web_engine_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

namespace {

// The one hang limit of every wait below: the program's own pace on a
// loaded machine decides how long each step really takes.
constexpr int programHangMs = 180000;
// How long a menu may take to show after its click before the hand clicks again.
constexpr int menuShowMs = 10000;

const QString programPath = QStringLiteral(LUMORA_DESK_PROGRAM);
const QString signInToolPath = QStringLiteral(LUMORA_LOCAL_SIGN_IN_TOOL);

QString outputOf(QProcess *process) { return QString::fromUtf8(ProgramSession::output(process)); }

QString requestList(const LocalProductService &service)
{
    QStringList lines;
    for (const LocalProductService::LoggedRequest &request : service.log())
        lines.append(QStringLiteral("%1 %2 -> %3").arg(QString::fromLatin1(request.method), request.path)
                         .arg(request.status));
    return lines.join(QLatin1Char('\n'));
}

// The streamer's hand on a launched program: clicks a control once it
// shows, and gives up when the program ends meanwhile.
class ProgramHand final : public DesktopUiDriver {
public:
    ProgramHand(ProgramSession &session, QProcess *program)
        : DesktopUiDriver(session.busAddress(), session.display()), _program(program)
    {
    }

    bool clickOnceShown(const QString &name)
    {
        return waitUntil([&] { return click(name) || !running(); }, programHangMs) && running();
    }
    // What shows, for a failure's message.
    std::string shown() { return showingNames().join(QStringLiteral(" | ")).toStdString(); }

    // A right click on the tray icon opens its menu, and a left click on an
    // item chooses it. A menu that pops up is not on the accessibility bus:
    // its items are found by their place, `heightShare` of the way down (Show
    // Lumora, Always on top, a line, Exit Lumora). A right click that lands
    // while the menu just chosen from still holds the pointer opens nothing:
    // as a hand would, it clicks the icon again when no menu showed within a
    // while. False when no menu showed or the program ended.
    bool chooseFromTrayMenu(double heightShare)
    {
        std::optional<QRect> menu;
        const auto menuShown = [&] { return (menu = shownWindow("lumora_desk", WindowPlace::onScreen)).has_value() || !running(); };
        waitUntil(
            [&] {
                if (const std::optional<QRect> place = shownWindow("lumora_desk", WindowPlace::embedded))
                    clickAt(place->center(), 3);
                return waitUntil(menuShown, menuShowMs);
            },
            programHangMs);
        if (!menu || !running())
            return false;
        clickAt(QPoint(menu->center().x(), menu->top() + int(menu->height() * heightShare)), 1);
        return true;
    }

private:
    bool running() const { return _program->state() != QProcess::NotRunning; }

    QProcess *_program;
};

// A fresh profile on a virtual display beside the local product service,
// with the browser sign-in of an earlier run waiting for its callback and
// developer mode on in the profile's secure store, as a developer's.
class WholeProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!session.start()) {
            if (session.noDisplay())
                GTEST_SKIP() << session.failure().toStdString();
            FAIL() << session.failure().toStdString();
        }
        ASSERT_TRUE(service.isListening()) << service.listenError().toStdString();
        // The secure store is readied by a process of its own on the
        // session's bus: the Secret Service's client library raises SIGTERM
        // in a process whose bus connection closes, and this session's bus
        // ends with its case, before the next case runs in this process.
        QProcess signIn;
        signIn.setProcessEnvironment(session.programEnvironment());
        signIn.start(signInToolPath, {QUrl(service.apiBaseUrl()).adjusted(QUrl::RemovePath).toString()});
        // The service answers the tool's request on this event loop.
        ASSERT_TRUE(waitUntil([&] { return signIn.state() == QProcess::NotRunning; }, programHangMs));
        ASSERT_EQ(signIn.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(signIn.exitCode(), 0) << signIn.readAllStandardError().toStdString();
        callback = QString::fromUtf8(signIn.readAllStandardOutput()).trimmed();
        ASSERT_TRUE(callback.startsWith(u"lumora://auth/callback")) << callback.toStdString();
        developer.insert(QString::fromLatin1(AppEnvironmentController::localServiceVariable), service.apiBaseUrl());
    }

    // The program started against the local service.
    QProcess *launch(const QStringList &arguments = {}) { return session.launch(programPath, arguments, developer); }

    // Signs the running program in through the callback link, as a developer
    // does, once it has asked for the latest release (its start is done).
    void signInThroughTheCallback(QProcess *program)
    {
        const auto running = [program] { return program->state() != QProcess::NotRunning; };
        const auto report = [&] { return requestList(service).toStdString() + "\n" + outputOf(program).toStdString(); };
        ASSERT_TRUE(waitUntil([&] { return service.countOf("GET", QStringLiteral("/api/v1/desktop/releases/latest")) > 0 || !running(); },
                              programHangMs))
            << report();
        QProcess *second = launch({callback});
        ASSERT_TRUE(waitUntil([second] { return second->state() == QProcess::NotRunning; }, programHangMs));
        ASSERT_TRUE(waitUntil([&] { return service.signIns() == 1 || !running(); }, programHangMs)) << report();
    }

    ProgramSession session;
    LocalProductService service;
    QString callback;
    QProcessEnvironment developer;
};

} // namespace

TEST_F(WholeProgram, StartsSignsInThroughTheCallbackLinkAndOpensTheHomeScreen)
{
    QProcess *program = launch();
    const auto running = [program] { return program->state() != QProcess::NotRunning; };
    const auto asked = [this](const char *method, const char *path) {
        return service.countOf(method, QString::fromLatin1(path)) > 0;
    };

    // Start-up takes the local service and asks it for the newest release.
    ASSERT_TRUE(waitUntil([&] { return asked("GET", "/api/v1/desktop/releases/latest") || !running(); },
                          programHangMs))
        << outputOf(program).toStdString();
    ASSERT_TRUE(running()) << outputOf(program).toStdString();
    EXPECT_TRUE(outputOf(program).contains(QStringLiteral("Using the local product service at ") + service.apiBaseUrl()))
        << outputOf(program).toStdString();
    EXPECT_EQ(service.signIns(), 0) << "nothing signs in before the callback";

    // The browser's callback comes as a second launch with the link: it
    // hands the link to the running program and ends.
    QProcess *second = launch({callback});
    ASSERT_TRUE(waitUntil([second] { return second->state() == QProcess::NotRunning; }, programHangMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << outputOf(second).toStdString();
    EXPECT_TRUE(outputOf(second).contains(SingleInstanceLock::handedOverNotice())) << outputOf(second).toStdString();

    // The running program exchanged the code with the verifier it kept.
    ASSERT_TRUE(waitUntil([&] { return service.signIns() == 1 || !running(); }, programHangMs))
        << requestList(service).toStdString() << "\n"
        << outputOf(program).toStdString();
    ASSERT_EQ(service.countOf("POST", QStringLiteral("/api/v1/auth/exchange")), 1) << requestList(service).toStdString();

    // Signed in, the home screen builds the account's runtime, whose
    // moderation relay starts asking the service for commands.
    ASSERT_TRUE(waitUntil([&] { return asked("GET", "/api/v1/moderation/relay/commands") || !running(); },
                          programHangMs))
        << requestList(service).toStdString() << "\n"
        << outputOf(program).toStdString();
    ASSERT_TRUE(running()) << outputOf(program).toStdString();

    // After its first frame the program loads its web engine module, which
    // brings Qt WebEngine, and starts the engine.
    const auto mappedByProgram = [program](const char *library) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program->processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    };
    EXPECT_TRUE(waitUntil([&] { return mappedByProgram("/data/libwebengine.so") || !running(); }, programHangMs) &&
                running())
        << outputOf(program).toStdString();
    EXPECT_TRUE(mappedByProgram("/libQt6WebEngineCore.so"));
    // On this display OpenGL would be drawn by the processor: the pages draw
    // in software, and nothing of OpenGL (Mesa's rasterizer, LLVM) is loaded.
    if (WebEngineProcess::drawsInSoftware(session.programEnvironment(developer), QStringLiteral("/dev"))) {
        EXPECT_FALSE(mappedByProgram("/libLLVM"));
        EXPECT_FALSE(mappedByProgram("swrast_dri.so"));
    }
    EXPECT_FALSE(outputOf(program).contains(QStringLiteral("Could not load the web engine module")))
        << outputOf(program).toStdString();

    // Developer mode came back from the secure store, so the overlay's
    // launcher is there. Through it the playground opens, connects its fake
    // platforms and puts a chat message on its timeline.
    ProgramHand hand(session, program);
    QString failure;
    ASSERT_TRUE(hand.open(&failure)) << failure.toStdString();
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Dev"))) << hand.shown();
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Open core playground"))) << hand.shown();
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Connect all"))) << hand.shown();
    ASSERT_TRUE(waitUntil([&] { return hand.find(QStringLiteral("Disconnect")).has_value() || !running(); },
                          programHangMs))
        << hand.shown();

    const QString message = QStringLiteral("Hello, Lumora");
    const auto messagesShown = [&] { return hand.showingNames().count(message); };
    const qsizetype before = messagesShown();
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Message"))) << hand.shown();
    EXPECT_TRUE(waitUntil([&] { return messagesShown() > before || !running(); }, programHangMs) && running())
        << "the chat message never reached the playground's timeline: " << hand.shown() << "\n"
        << outputOf(program).toStdString();

    // The session ends (logout, shutdown): SIGTERM runs the same orderly
    // exit as Close. The program ends by itself with code 0, not by the
    // signal, and writes the window's placement on the way out.
    QString preferences;
    for (QDirIterator files(session.dataHome(), {QStringLiteral("desktop_window_preferences.json")}, QDir::Files,
                            QDirIterator::Subdirectories);
         files.hasNext();)
        preferences = files.next();
    ASSERT_FALSE(preferences.isEmpty()) << "the window was placed at start";
    ASSERT_TRUE(QFile::remove(preferences));
    ASSERT_EQ(::kill(pid_t(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return !running(); }, programHangMs)) << outputOf(program).toStdString();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << outputOf(program).toStdString();
    EXPECT_EQ(program->exitCode(), 0) << outputOf(program).toStdString();
    EXPECT_TRUE(QFile::exists(preferences)) << "the exit wrote the window's placement";
}

TEST_F(WholeProgram, AChatLinkOnTheAccountsYouTubeChatReachesTheLinkPlayer)
{
    QProcess *program = launch();
    const auto running = [program] { return program->state() != QProcess::NotRunning; };
    const auto asked = [this](const QByteArray &method, const QString &path) {
        return service.countOf(method, path) > 0;
    };
    const auto report = [&] { return requestList(service).toStdString() + "\n" + outputOf(program).toStdString(); };

    // Signed in through the callback link, as a developer does.
    ASSERT_NO_FATAL_FAILURE(signInThroughTheCallback(program));

    // The streamer connects the account's YouTube chat.
    ProgramHand hand(session, program);
    QString failure;
    ASSERT_TRUE(hand.open(&failure)) << failure.toStdString();
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Connections"))) << hand.shown();
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Connect YouTube"))) << hand.shown();
    ASSERT_TRUE(waitUntil([&] { return service.openChatStreams() > 0 || !running(); }, programHangMs))
        << hand.shown() << "\n" << report();

    // A viewer posts a link: the program resolves it and its link player
    // opens the track's page.
    ASSERT_GT(service.postChatText(QStringLiteral("!play https://www.youtube.com/watch?v=localsong"), QStringLiteral("Ann")),
              0);
    ASSERT_TRUE(waitUntil([&] { return asked("POST", QStringLiteral("/api/v1/music/links/resolve")) || !running(); },
                          programHangMs))
        << report();
    EXPECT_TRUE(waitUntil([&] { return asked("GET", QString::fromLatin1(LocalProductService::musicPlayerPath)) || !running(); },
                          programHangMs))
        << report();
}

TEST_F(WholeProgram, OnADesktopWithATrayClosesToItSwitchesAlwaysOnTopFromItsMenuAndExitsFromIt)
{
    QString trayFailure;
    if (!session.startSystemTray(&trayFailure))
        GTEST_SKIP() << trayFailure.toStdString();
    QProcess *program = launch();
    const auto running = [program] { return program->state() != QProcess::NotRunning; };
    ProgramHand hand(session, program);
    QString failure;
    ASSERT_TRUE(hand.open(&failure)) << failure.toStdString();

    // The icon docks in the tray.
    constexpr auto embedded = DesktopUiDriver::WindowPlace::embedded;
    constexpr auto onScreen = DesktopUiDriver::WindowPlace::onScreen;
    std::optional<QRect> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = hand.shownWindow("lumora_desk", embedded)).has_value() || !running(); },
                          programHangMs) &&
                running())
        << outputOf(program).toStdString();

    // With a tray, closing the window hides it there.
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Close"))) << hand.shown();
    ASSERT_TRUE(waitUntil([&] { return !hand.find(QStringLiteral("Close")).has_value() || !running(); }, programHangMs) &&
                running())
        << hand.shown() << "\n" << outputOf(program).toStdString();

    QString preferences;
    for (QDirIterator files(session.dataHome(), {QStringLiteral("desktop_window_preferences.json")}, QDir::Files,
                            QDirIterator::Subdirectories);
         files.hasNext();)
        preferences = files.next();
    ASSERT_FALSE(preferences.isEmpty()) << "the window was placed at start";
    const auto alwaysOnTopStored = [&preferences](bool on) {
        QFile file(preferences);
        return file.open(QIODevice::ReadOnly) &&
               file.readAll().contains(on ? QByteArray("\"alwaysOnTop\":true") : QByteArray("\"alwaysOnTop\":false"));
    };
    ASSERT_TRUE(alwaysOnTopStored(true)) << "on by default";

    // Always on top, then Exit Lumora, by their places in the menu
    // (choosing another item fails the step's check).
    const auto menuFailure = [&] {
        return running() ? std::string("the menu never opened")
                         : "the program ended: " + outputOf(program).toStdString();
    };
    ASSERT_TRUE(hand.chooseFromTrayMenu(0.45)) << menuFailure();
    EXPECT_TRUE(waitUntil([&] { return alwaysOnTopStored(false) || !running(); }, programHangMs) && running())
        << outputOf(program).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !hand.shownWindow("lumora_desk", onScreen) || !running(); }, programHangMs));

    // The program ends as from the window: every shutdown step, code 0.
    ASSERT_TRUE(hand.chooseFromTrayMenu(0.85)) << menuFailure();
    ASSERT_TRUE(waitUntil([&] { return !running(); }, programHangMs)) << outputOf(program).toStdString();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << outputOf(program).toStdString();
    EXPECT_EQ(program->exitCode(), 0) << outputOf(program).toStdString();
    EXPECT_TRUE(alwaysOnTopStored(false)) << "the exit wrote the window's preferences whole";
}

// The ways out of the program that can still show a window.
enum class WayOut { closeButton, trayExit, endSignal };

class WholeProgramOnAFullDisk : public WholeProgram, public ::testing::WithParamInterface<WayOut> {};

// The disk fills while the program runs (a file size limit of 0 on the
// running program, as the full-disk tests use; the signal the system sends
// for it is ignored from the start, as a full disk sends none). The
// streamer picks another accent colour, which the disk refuses, and leaves:
// the warning names the setting that was not kept and the program waits for
// the streamer's answer before it ends.
TEST_P(WholeProgramOnAFullDisk, LeavingWithASettingTheDiskRefusedWarnsOfItAndWaitsForTheAnswer)
{
    QString trayFailure;
    if (GetParam() == WayOut::trayExit && !session.startSystemTray(&trayFailure))
        GTEST_SKIP() << trayFailure.toStdString();
    QProcess *program = session.launch(programPath, {}, developer, [] { std::signal(SIGXFSZ, SIG_IGN); });
    const auto running = [program] { return program->state() != QProcess::NotRunning; };
    const auto report = [&] { return requestList(service).toStdString() + "\n" + outputOf(program).toStdString(); };
    ASSERT_NO_FATAL_FAILURE(signInThroughTheCallback(program));

    ProgramHand hand(session, program);
    QString failure;
    ASSERT_TRUE(hand.open(&failure)) << failure.toStdString();
    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Settings"))) << hand.shown();
    ASSERT_TRUE(waitUntil([&] { return hand.find(QStringLiteral("Mint")).has_value() || !running(); }, programHangMs))
        << hand.shown();

    const pid_t pid = pid_t(program->processId());
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = 0;
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);

    ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Mint"))) << hand.shown();
    ASSERT_TRUE(waitUntil([&] { return outputOf(program).contains(QStringLiteral("Could not write ui_preferences.json")) || !running(); },
                          programHangMs))
        << "the refused save is told: " << report();

    // The texts the program shows, in its language. Other files the exit
    // refused (the window's placement) may be named with the setting: the
    // sentence around the names is the warning's.
    QTemporaryDir textsFolder;
    LumoraLocalization texts(textsFolder.path(), QStringLiteral("en"));
    texts.initialize();
    const QString setting = texts.text(QStringLiteral("ui.appearance_41def7"));
    const QString answer = texts.text(QStringLiteral("ui.ok_9ce3bd"));
    const QStringList sentence = texts.text(QStringLiteral("ui.settingsNotKeptAtExit"),
                                            {{QStringLiteral("files"), QStringLiteral("\x01")}})
                                     .split(QLatin1Char('\x01'));
    ASSERT_EQ(sentence.size(), 2);
    const auto warningShown = [&] {
        const QStringList names = hand.showingNames();
        return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
            return name.startsWith(sentence[0]) && name.endsWith(sentence[1]) && name.contains(setting);
        });
    };

    switch (GetParam()) {
    case WayOut::closeButton:
        ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Close"))) << hand.shown();
        break;
    case WayOut::trayExit:
        // Closed to the tray first, as a desktop with a tray closes it; the
        // menu is then the only window of the program on the screen.
        ASSERT_TRUE(hand.clickOnceShown(QStringLiteral("Close"))) << hand.shown();
        ASSERT_TRUE(waitUntil([&] { return !hand.find(QStringLiteral("Close")).has_value() || !running(); },
                              programHangMs) &&
                    running())
            << report();
        ASSERT_TRUE(hand.chooseFromTrayMenu(0.85)) << "no tray menu: " << report();
        break;
    case WayOut::endSignal:
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return warningShown() || !running(); }, programHangMs))
        << "the warning never showed: " << hand.shown() << "\n" << report();
    ASSERT_TRUE(running()) << "the program waits for the streamer's answer";
    ASSERT_TRUE(hand.clickOnceShown(answer)) << hand.shown();
    ASSERT_TRUE(waitUntil([&] { return !running(); }, programHangMs)) << report();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << report();
    EXPECT_EQ(program->exitCode(), 0) << report();
}

INSTANTIATE_TEST_SUITE_P(WholeProgram, WholeProgramOnAFullDisk,
                         ::testing::Values(WayOut::closeButton, WayOut::trayExit, WayOut::endSignal),
                         [](const ::testing::TestParamInfo<WayOut> &way) -> std::string {
                             switch (way.param) {
                             case WayOut::closeButton: return "CloseButton";
                             case WayOut::trayExit: return "TrayExit";
                             case WayOut::endSignal: return "EndSignal";
                             }
                             return "Unknown";
                         });
