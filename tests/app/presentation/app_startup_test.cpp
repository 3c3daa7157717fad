#include "app/presentation/app_startup.h"

#include "core/deep_links/application/deep_link_service.h"
#include "core/common/lumora_exception.h"
#include "support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Records the steps in the order they run; a step can fail, and a later
// launch can arrive while a chosen step runs.
class RecordingSteps final : public AppStartupSteps {
public:
    bool claimSingleInstance(const QStringList &arguments, LaterLaunchHandler onLaterLaunch) override
    {
        // The space after "claim" stays even when there are no arguments, so run({}) logs "claim "
        // and the expected order spells it that way.
        log << QStringLiteral("claim ") + arguments.join(QLatin1Char(' '));
        laterLaunch = std::move(onLaterLaunch);
        return !anotherInstance;
    }
    void initializeWindowManager() override { step(QStringLiteral("windowManager")); }
    void initializeMediaPlayer() override { step(QStringLiteral("mediaPlayer")); }
    void initializeLocalization() override { step(QStringLiteral("localization")); }
    QCoro::Task<DeepLinkService *> createDeepLinkService() override
    {
        step(QStringLiteral("deepLinks"));
        // Hands out the address of a member, so the steps have to outlive the start-up that uses
        // it; each case declares them first, and they are destroyed last.
        co_return &deepLinks;
    }
    QCoro::Task<void> registerUrlScheme() override
    {
        step(QStringLiteral("urlScheme"));
        co_return;
    }
    void createWindowController() override { step(QStringLiteral("createWindow")); }
    QCoro::Task<void> initializeWindowController() override
    {
        step(QStringLiteral("initializeWindow"));
        co_return;
    }
    QCoro::Task<void> showAndFocusWindow() override
    {
        // Logs directly instead of through step(), so naming this entry in `failing` or
        // `launchesDuring` has no effect.
        log << QStringLiteral("showAndFocus");
        co_return;
    }
    void initializeTheme() override { step(QStringLiteral("theme")); }
    QCoro::Task<void> initializeEnvironment() override
    {
        step(QStringLiteral("environment"));
        co_return;
    }
    QCoro::Task<void> initializeUpdates() override
    {
        step(QStringLiteral("updates"));
        co_return;
    }
    QCoro::Task<void> initializeAccount() override
    {
        step(QStringLiteral("account"));
        co_return;
    }
    void buildApplicationView() override { step(QStringLiteral("view")); }
    QCoro::Task<void> activateAfterFirstFrame() override
    {
        step(QStringLiteral("activate"));
        co_return;
    }

    // Logs first, then delivers the launch, then fails. A failing step therefore still appears in
    // the log, and a step can both receive a launch and fail. In the coroutine steps the throw
    // reaches the caller when the task is awaited.
    void step(const QString &name)
    {
        log << name;
        if (const auto it = launchesDuring.find(name); it != launchesDuring.end())
            laterLaunch(it->second);
        if (failing.contains(name))
            throw StateError(name + QStringLiteral(" failed"));
    }

    QStringList log;
    bool anotherInstance = false;
    QSet<QString> failing;
    // Step name to the arguments of the launch that arrives inside that step, before it finishes.
    std::map<QString, QStringList> launchesDuring;
    LaterLaunchHandler laterLaunch;
    DeepLinkService deepLinks;
};

// A start-up without a later launch; "showAndFocus" is absent because only such a launch asks for
// it.
const QStringList fullOrder{QStringLiteral("claim "), QStringLiteral("windowManager"), QStringLiteral("mediaPlayer"),
                            QStringLiteral("localization"), QStringLiteral("deepLinks"), QStringLiteral("urlScheme"),
                            QStringLiteral("createWindow"), QStringLiteral("initializeWindow"), QStringLiteral("theme"),
                            QStringLiteral("environment"), QStringLiteral("updates"), QStringLiteral("account"),
                            QStringLiteral("view"), QStringLiteral("activate")};

} // namespace

TEST(AppStartupTest, BuildsEverythingInOrder)
{
    RecordingSteps steps;
    AppStartup startup(steps);
    EXPECT_EQ(awaitTask(startup.run({})), AppStartup::Outcome::started);
    EXPECT_EQ(steps.log, fullOrder);
}

TEST(AppStartupTest, ALaterLaunchWhileAnotherInstanceRunsHandsOverAndBuildsNothing)
{
    RecordingSteps steps;
    steps.anotherInstance = true;
    AppStartup startup(steps);
    EXPECT_EQ(awaitTask(startup.run({QStringLiteral("lumora://auth/callback?code=1")})), AppStartup::Outcome::handedOver);
    // The claim is the sole entry: no later step ran.
    EXPECT_EQ(steps.log, QStringList{QStringLiteral("claim lumora://auth/callback?code=1")});
}

TEST(AppStartupTest, ALinkArrivingBeforeTheDeepLinkServiceIsReplayedAndTheWindowFocusedOnceItExists)
{
    RecordingSteps steps;
    steps.launchesDuring[QStringLiteral("localization")] = {QStringLiteral("--flag"), QStringLiteral("https://x.example/"),
                                                            QStringLiteral("lumora://auth/callback?code=abc")};
    // The spy is attached before run(), since a link emitted during start-up would otherwise be
    // missed.
    QSignalSpy links(&steps.deepLinks, &DeepLinkService::linkReceived);
    AppStartup startup(steps);
    awaitTask(startup.run({}));
    waitUntil([&] { return links.count() > 0; }, 1000);
    // One more round of events gives a wrongly forwarded second address the chance to show up
    // before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(links.count(), 1) << "only the lumora: address reaches the service";
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("lumora://auth/callback?code=abc")));
    // "initializeWindow" is entry 7 of the log, so the focus must be entry 8, ahead of "theme". A
    // missing focus gives -1 and fails too.
    EXPECT_EQ(steps.log.indexOf(QStringLiteral("showAndFocus")), steps.log.indexOf(QStringLiteral("initializeWindow")) + 1)
        << "the window is focused right after it is initialised";
}

TEST(AppStartupTest, ALaterLaunchAfterTheServiceExistsGoesStraightThroughAndActivatesTheWindow)
{
    RecordingSteps steps;
    // "theme" runs after both the service and the window are ready, so nothing has to be held
    // back: the focus lands at entry 9, before "environment".
    steps.launchesDuring[QStringLiteral("theme")] = {QStringLiteral("lumora://auth/callback?code=z")};
    QSignalSpy links(&steps.deepLinks, &DeepLinkService::linkReceived);
    AppStartup startup(steps);
    awaitTask(startup.run({}));
    waitUntil([&] { return links.count() > 0; }, 1000);
    EXPECT_EQ(links.count(), 1);
    EXPECT_EQ(steps.log.indexOf(QStringLiteral("showAndFocus")), steps.log.indexOf(QStringLiteral("theme")) + 1);
    EXPECT_TRUE(startup.router().wasActivated());
}

TEST(AppStartupTest, MediaPlayerAndUrlSchemeFailuresAreIgnored)
{
    RecordingSteps steps;
    steps.failing = {QStringLiteral("mediaPlayer"), QStringLiteral("urlScheme")};
    AppStartup startup(steps);
    EXPECT_EQ(awaitTask(startup.run({})), AppStartup::Outcome::started);
    // Both failing steps were logged before they threw, so the full order also proves that they
    // were attempted.
    EXPECT_EQ(steps.log, fullOrder);
}

TEST(AppStartupTest, AFailedWindowInitialisationSkipsOnlyTheFocus)
{
    RecordingSteps steps;
    steps.failing = {QStringLiteral("initializeWindow")};
    // This launch arrives before the step has returned the service, so any focus it asks for would
    // have to wait for the window, whose initialisation then fails. Reaching "activate" shows that
    // start-up went on regardless.
    steps.launchesDuring[QStringLiteral("deepLinks")] = {QStringLiteral("x")};
    AppStartup startup(steps);
    awaitTask(startup.run({}));
    EXPECT_FALSE(steps.log.contains(QStringLiteral("showAndFocus")));
    EXPECT_TRUE(steps.log.contains(QStringLiteral("activate")));
}

TEST(AppStartupTest, AFailingStepStopsStartUpWithItsError)
{
    RecordingSteps steps;
    steps.failing = {QStringLiteral("account")};
    AppStartup startup(steps);
    try {
        awaitTask(startup.run({}));
        FAIL() << "start-up went on";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("account failed"));
    }
    // "view" and "activate" would follow "account", so its being last shows that neither ran.
    EXPECT_EQ(steps.log.last(), QStringLiteral("account"));
}
