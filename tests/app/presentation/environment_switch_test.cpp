/*
 * Drives a running LumoraApp through changes of server environment and checks the order of the
 * steps, which controllers are current afterwards, and what is left when a step fails. The fixture
 * joins the app to a session factory that logs its builds and aims them at fake servers, and to an
 * environment selection that can refuse. A switch runs the before-switch hook, builds an update
 * controller, builds an auth session, records the selection, and then puts the new controllers in
 * place. Time is virtual, so a test can hold a switch inside its hook until it advances the clock.
 * Separate cases check which stored refresh token each environment reads.
 */
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/design_system/theme/lumora_theme_preferences_store.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_select.h"
#include "app/distribution/presentation/desktop_update_host.h"
#include "app/presentation/debug/debug_overlay_host.h"
#include "app/presentation/debug/widgets/general_dev_tools.h"
#include "app/presentation/debug/dev_tools_panel.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/environment_session_factory.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/lumora_app.h"
#include "app/presentation/root_gate.h"
#include "core/common/lumora_exception.h"
#include "support/fake_desktop_core.h"
#include "shell_fixture.h"

#include <QTest>

namespace {

// The environment selection, made to fail on demand.
class ScriptedEnvironmentController final : public AppEnvironmentController {
public:
    using AppEnvironmentController::AppEnvironmentController;

    // The request is recorded before the failure check, so a refused selection still appears in
    // the list. Because this is a coroutine, the throw is kept in the task and reaches the caller
    // when it awaits.
    QCoro::Task<void> select(AppServerEnvironment environment) override
    {
        selections.append(environment);
        if (failSelect)
            throw StateError(QStringLiteral("selection refused"));
        // This also makes the function a coroutine; without it the body would be a plain function
        // that returns no task.
        co_return;
    }

    QList<AppServerEnvironment> selections;
    // Read at each call, so one switch can fail and the next one on the same controller can pass.
    bool failSelect = false;
};

// The program's factory with the profile's address moved to the test's fake
// servers; it logs each build, can fail at each, and remembers what it built.
class RecordingSessionFactory final : public EnvironmentSessionFactory {
public:
    // The two base addresses are kept apart because release checks and sign-in are answered by
    // different fake servers.
    RecordingSessionFactory(DesktopEnvironmentSessionFactory::Services services, QString releasesBase, QString authBase)
        : _real(std::move(services)), _releasesBase(std::move(releasesBase)), _authBase(std::move(authBase))
    {
    }

    // The attempt is logged before the failure check, but the pointer is recorded only after the
    // real factory has delivered. A build that fails therefore leaves a log entry and no entry in
    // builtUpdates.
    std::unique_ptr<DesktopUpdateController> createUpdateController(const AppEnvironmentProfile &profile) override
    {
        // Runs ahead of the log line, so anything the callback appends to the log comes before
        // "updates local".
        if (beforeBuild)
            beforeBuild();
        log.append(QStringLiteral("updates ") + toName(profile.environment));
        if (failUpdates)
            throw StateError(QStringLiteral("no release client"));
        // The profile is copied and only its address replaced, so the real factory still sees the
        // environment that was asked for.
        AppEnvironmentProfile moved = profile;
        moved.apiBaseUrl = _releasesBase;
        std::unique_ptr<DesktopUpdateController> made = _real.createUpdateController(moved);
        builtUpdates.append(made.get());
        return made;
    }

    // Does not run beforeBuild, so that callback fires once per switch, at the update controller.
    // The pointer kept is the session's controller, which is what the app exposes, not the session
    // object that owns it.
    std::unique_ptr<EnvironmentAuthSession> createAuthSession(const AppEnvironmentProfile &profile,
                                                              DeepLinkService &deepLinks) override
    {
        log.append(QStringLiteral("auth ") + toName(profile.environment));
        if (failAuth)
            throw StateError(QStringLiteral("no sign-in client"));
        AppEnvironmentProfile moved = profile;
        moved.apiBaseUrl = _authBase;
        std::unique_ptr<EnvironmentAuthSession> made = _real.createAuthSession(moved, deepLinks);
        builtAuth.append(&made->controller());
        return made;
    }

    std::function<void()> beforeBuild;
    // One list for both kinds of build, so their relative order can be compared: a complete switch
    // to local adds "updates local" and then "auth local".
    QStringList log;
    bool failUpdates = false;
    bool failAuth = false;
    // QPointer turns null when its object is destroyed, so the tests can prove deletion without
    // keeping anything alive or touching a dangling pointer.
    QList<QPointer<DesktopUpdateController>> builtUpdates;
    QList<QPointer<AuthController>> builtAuth;

private:
    DesktopEnvironmentSessionFactory _real;
    QString _releasesBase;
    QString _authBase;
};

// Ends only when the test advances the virtual clock by a second. The coroutine holds a reference,
// so the clock must outlive the task.
QCoro::Task<void> sleepOnClock(Clock &clock) { co_await clock.sleep(std::chrono::seconds(1)); }

// Holds everything a switch touches. Tests first restore a signed-in or signed-out session, then
// call makeApp, and then compare the app's controllers with the fixture's own auth and updates,
// which are the ones in use before a switch.
class EnvironmentSwitchTest : public ShellTest {
protected:
    // Where the local environment keeps its refresh token. Tests write here to give the new
    // session something to restore.
    static QString localRefreshKey() { return QStringLiteral("lumora.auth.refresh_token.local"); }

    void makeApp()
    {
        // Keeps an update controller the test has already made; the services below dereference it,
        // so it must not be null.
        if (!updates)
            makeUpdates();
        // Ownership of each core goes to the caller while the fixture keeps a watching pointer,
        // and the owner is noted so a test can tell which session a core was made for. The body
        // never suspends, so it has finished with the captured pointer by the time the call
        // returns.
        DesktopCoreFactory cores = [this](AuthController &owner, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
            auto core = std::make_unique<FakeDesktopCore>();
            cores_.append(core.get());
            coreOwners.append(&owner);
            co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
        };
        app = std::make_unique<LumoraApp>(LumoraApp::Services{
            auth, themes, window, *updates, environment, deepLinks, localization, clock, browser, ShellLinks{},
            std::move(cores), QString(), &factory, &store});
        window.window()->resize(1100, 760);
        window.window()->show();
        settle();
    }

    // A hook that holds the switch until the virtual clock moves on.
    BeforeSwitchHook sleepingHook()
    {
        // A plain lambda that hands over to a free coroutine, so the sleeping task depends on the
        // clock and not on the lambda's captures. The hook may then be destroyed with the app
        // while the task still sleeps.
        return [this]() { return sleepOnClock(clock); };
    }

    // Compares addresses, since a new controller in the same state would not do. The app and the
    // gate are asked separately because both expose controllers, and a half-finished switch could
    // leave them disagreeing.
    void expectOldControllersCurrent()
    {
        EXPECT_EQ(&app->auth(), &auth);
        EXPECT_EQ(&app->updates(), updates.get());
        EXPECT_EQ(&app->gate()->auth(), &auth);
        EXPECT_EQ(&app->gate()->updates(), updates.get());
        EXPECT_FALSE(app->isSwitchingEnvironment());
        EXPECT_FALSE(app->gate()->overlayHost()->isSwitchingEnvironment());
        EXPECT_FALSE(updates->isDisposed());
    }

    // Declared before the factory, whose initializer asks it for its address.
    FakeHttpServer localServer;
    LumoraThemeController themes{LumoraThemePreferencesStore(temp.filePath(QStringLiteral("theme")))};
    ScriptedEnvironmentController environment{store};
    RecordingSessionFactory factory{DesktopEnvironmentSessionFactory::Services{clock, browser, store,
                                                                               temp.filePath(QStringLiteral("dl")),
                                                                               temp.filePath(QStringLiteral("prefs")),
                                                                               QUrl(QStringLiteral("https://lumora.example/"))},
                                    releases.baseUrl(), localServer.url("/api/v1").toString()};
    QList<QPointer<FakeDesktopCore>> cores_;
    QList<AuthController *> coreOwners;
    // Declared last so that it is destroyed first, while the services it was given still exist.
    std::unique_ptr<LumoraApp> app;
};

} // namespace

TEST_F(EnvironmentSwitchTest, TheActiveEnvironmentOrASecondRequestWhileOneRunsDoesNothing)
{
    restoreSignedOut();
    makeApp();
    // Production is the environment in force at the start, so this request must end without
    // building anything.
    awaitTask(app->switchEnvironment(AppServerEnvironment::production));
    EXPECT_TRUE(factory.log.isEmpty());
    EXPECT_FALSE(app->isSwitchingEnvironment());

    app->setBeforeSwitchHook(sleepingHook());
    // The task starts running when called and stops at the hook's sleep, so the switching flags
    // are already set on the next line.
    QCoro::Task<void> running = app->switchEnvironment(AppServerEnvironment::local);
    EXPECT_TRUE(app->isSwitchingEnvironment());
    EXPECT_TRUE(app->gate()->overlayHost()->isSwitchingEnvironment());
    // This must finish while the clock stands still. If it queued behind the first request, it
    // would wait for time that nobody advances.
    awaitTask(app->switchEnvironment(AppServerEnvironment::local));
    EXPECT_TRUE(factory.log.isEmpty()); // still in the hook

    // Releases the one-second sleep. A single pair of log entries afterwards shows that the second
    // request was dropped and not postponed.
    clock.advance(std::chrono::seconds(1));
    awaitTask(std::move(running));
    EXPECT_EQ(factory.log, (QStringList{QStringLiteral("updates local"), QStringLiteral("auth local")}));
    EXPECT_FALSE(app->isSwitchingEnvironment());
    EXPECT_FALSE(app->gate()->overlayHost()->isSwitchingEnvironment());
}

TEST_F(EnvironmentSwitchTest, AFullSwitchShutsTheHomeScreenDownFirstThenReplacesTheControllers)
{
    restoreSignedIn();
    makeApp();
    ASSERT_TRUE(waitUntil([&] { return app->gate()->home() && !cores_.isEmpty(); }));
    QPointer<FakeDesktopCore> first = cores_.first();
    ASSERT_TRUE(app->hasBeforeSwitchHook()); // the home screen's shutdown
    // Writes the shutdown count at the moment building starts. "core shut down 1" proves the old
    // core was shut down exactly once and still existed then; -1 would mean it had already been
    // destroyed.
    factory.beforeBuild = [&] { factory.log.append(QStringLiteral("core shut down %1").arg(first ? first->shutdowns : -1)); };
    // With a token saved for local, the new session sends a refresh to localServer, and the queued
    // reply signs it in as Grace.
    store.setValue(localRefreshKey(), QStringLiteral("refresh-local"));
    localServer.enqueue("POST", QStringLiteral("/api/v1/auth/refresh"), FakeResponse::json(200, tokens("Grace")));

    awaitTask(app->switchEnvironment(AppServerEnvironment::local));

    EXPECT_EQ(factory.log, (QStringList{QStringLiteral("core shut down 1"), QStringLiteral("updates local"),
                                        QStringLiteral("auth local")}));
    EXPECT_EQ(environment.selections, QList<AppServerEnvironment>{AppServerEnvironment::local});
    ASSERT_EQ(factory.builtAuth.size(), 1);
    AuthController &current = app->auth();
    EXPECT_EQ(&current, factory.builtAuth.first().data());
    EXPECT_EQ(&app->updates(), factory.builtUpdates.first().data());
    EXPECT_EQ(current.status(), AuthStatus::signedIn);
    EXPECT_EQ(current.user()->displayName, QStringLiteral("Grace"));
    EXPECT_FALSE(app->isSwitchingEnvironment());
    // The old ones are disposed; the new update controller is checking.
    EXPECT_TRUE(updates->isDisposed());
    EXPECT_NE(app->updates().snapshot().status, DesktopUpdateStatus::idle);
    // The gate follows the new session with a new home screen and core.
    EXPECT_EQ(&app->gate()->auth(), &current);
    EXPECT_EQ(&app->gate()->updates(), &app->updates());
    // One core belonged to the old session and the second to the new one; it is created
    // asynchronously, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return cores_.size() == 2; }));
    EXPECT_EQ(coreOwners.last(), &current);
    settle();
    // Either outcome is accepted: the core is already deleted, or it is still there and was
    // disposed once, not twice.
    EXPECT_TRUE(first.isNull() || first->disposals == 1);
    EXPECT_EQ(app->gate()->currentCore(), cores_.last().data());
    EXPECT_TRUE(app->hasBeforeSwitchHook()); // registered again by the new home screen

    // A second switch frees what the first one built.
    localServer.enqueue("POST", QStringLiteral("/api/v1/auth/refresh"), FakeResponse::json(200, tokens("Grace")));
    // Local can be requested again because the scripted selection does not call the base class, so
    // local never becomes the controller's active environment and the request is not ignored.
    awaitTask(app->switchEnvironment(AppServerEnvironment::local));
    settle();
    EXPECT_TRUE(factory.builtAuth.first().isNull());
    EXPECT_TRUE(factory.builtUpdates.first().isNull());
    EXPECT_EQ(&app->auth(), factory.builtAuth.last().data());

    // Signing out takes the home screen away, and its hook with it.
    ASSERT_TRUE(waitUntil([&] { return app->gate()->home() != nullptr && app->hasBeforeSwitchHook(); }));
    localServer.enqueue("POST", QStringLiteral("/api/v1/auth/logout"), FakeResponse::empty(204));
    awaitTask(app->auth().logout());
    settle();
    EXPECT_EQ(app->gate()->screen(), RootGate::Screen::onboarding);
    EXPECT_FALSE(app->hasBeforeSwitchHook());
}

// A failed restore is not a failed switch: the task completes without throwing and the new session
// stays current with an error status. The gate must then move from the welcome step to sign-in.
TEST_F(EnvironmentSwitchTest, ANewSessionThatCannotRestoreShowsTheSignInPage)
{
    restoreSignedOut();
    makeApp();
    ASSERT_EQ(app->gate()->screen(), RootGate::Screen::onboarding);
    EXPECT_EQ(app->gate()->onboardingStep(), OnboardingStep::welcome);
    store.setValue(localRefreshKey(), QStringLiteral("refresh-local"));
    localServer.enqueue("POST", QStringLiteral("/api/v1/auth/refresh"), FakeResponse::json(500, Json{{"error", "down"}}));

    awaitTask(app->switchEnvironment(AppServerEnvironment::local));
    settle();
    EXPECT_EQ(app->auth().status(), AuthStatus::error);
    EXPECT_EQ(app->gate()->screen(), RootGate::Screen::onboarding);
    EXPECT_EQ(app->gate()->onboardingStep(), OnboardingStep::signIn);
    EXPECT_NE(app->gate()->signInPage(), nullptr);
}

// One row per step that can fail. The counts are the objects finished before the throw: a refused
// selection comes after both builds, so it expects 1 and 1, while a failing auth session expects 1
// and 0. The name picks the failure and also becomes the test's suffix, so it must be unique and
// use only letters, digits or underscores.
struct SwitchFailureCase {
    const char *name;
    int builtUpdates;
    int builtAuth;
    const char *message;
};

class EnvironmentSwitchFailureTest : public EnvironmentSwitchTest,
                                     public ::testing::WithParamInterface<SwitchFailureCase> {};

TEST_P(EnvironmentSwitchFailureTest, AFailureKeepsTheOldControllersAndDisposesWhatWasBuilt)
{
    const SwitchFailureCase &row = GetParam();
    restoreSignedOut();
    makeApp();
    const QString name = QString::fromLatin1(row.name);
    if (name == QLatin1String("Hook"))
        app->setBeforeSwitchHook([]() -> QCoro::Task<void> {
            // The unreachable co_return after this makes the lambda a coroutine, so the exception
            // travels in the task instead of escaping from the call itself.
            throw StateError(QStringLiteral("hook failed"));
            co_return;
        });
    // At most one of these flags is set; in the Hook row all three stay false.
    factory.failUpdates = name == QLatin1String("UpdateController");
    factory.failAuth = name == QLatin1String("AuthSession");
    environment.failSelect = name == QLatin1String("Select");

    try {
        awaitTask(app->switchEnvironment(AppServerEnvironment::local));
        ADD_FAILURE() << "the switch reported success";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QString::fromLatin1(row.message));
    }
    EXPECT_EQ(factory.builtUpdates.size(), row.builtUpdates);
    EXPECT_EQ(factory.builtAuth.size(), row.builtAuth);
    // Checked before the event loop runs again, so an object awaiting deferred deletion is
    // accepted if it is already disposed. After settle it must be gone.
    for (const QPointer<DesktopUpdateController> &built : factory.builtUpdates)
        EXPECT_TRUE(built.isNull() || built->isDisposed());
    expectOldControllersCurrent();
    settle();
    for (const QPointer<DesktopUpdateController> &built : factory.builtUpdates)
        EXPECT_TRUE(built.isNull());
    for (const QPointer<AuthController> &built : factory.builtAuth)
        EXPECT_TRUE(built.isNull());

    // The next attempt runs normally.
    factory.failUpdates = factory.failAuth = environment.failSelect = false;
    // An empty hook removes the failing one, which would otherwise stop the retry in the Hook row.
    app->setBeforeSwitchHook({});
    awaitTask(app->switchEnvironment(AppServerEnvironment::local));
    EXPECT_EQ(&app->auth(), factory.builtAuth.last().data());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EnvironmentSwitchFailureTest,
    ::testing::Values(SwitchFailureCase{"Hook", 0, 0, "hook failed"},
                      SwitchFailureCase{"UpdateController", 0, 0, "no release client"},
                      SwitchFailureCase{"AuthSession", 1, 0, "no sign-in client"},
                      SwitchFailureCase{"Select", 1, 1, "selection refused"}),
    [](const ::testing::TestParamInfo<SwitchFailureCase> &row) { return std::string(row.param.name); });

// The switch task outlives the app here. It still builds both objects and records the selection
// after the hook wakes, but no view is left to adopt them, so both must be freed.
TEST_F(EnvironmentSwitchTest, AViewGoneDuringTheSwitchDisposesWhatItBuilt)
{
    restoreSignedOut();
    makeApp();
    app->setBeforeSwitchHook(sleepingHook());
    QCoro::Task<void> running = app->switchEnvironment(AppServerEnvironment::local);
    // Destroys the app while the switch sleeps in its hook; settle then lets pending deletions run
    // before the clock wakes the task.
    app.reset();
    settle();
    clock.advance(std::chrono::seconds(1));
    awaitTask(std::move(running));
    settle();
    EXPECT_EQ(factory.builtUpdates.size(), 1);
    EXPECT_EQ(factory.builtAuth.size(), 1);
    EXPECT_TRUE(factory.builtUpdates.first().isNull());
    EXPECT_TRUE(factory.builtAuth.first().isNull());
    EXPECT_EQ(environment.selections, QList<AppServerEnvironment>{AppServerEnvironment::local});
}

// adoptsLegacy covers two results: whether the read finds a token, and whether the scoped key
// exists afterwards.
struct TokenScopeCase {
    AppServerEnvironment environment;
    const char *scopedKey;
    bool adoptsLegacy;
};

class EnvironmentTokenStorageTest : public ::testing::TestWithParam<TokenScopeCase> {};

// Only the unscoped key is filled. For local the read returns a token and the scoped key then
// exists; for production the read is empty and nothing is written under its key.
TEST_P(EnvironmentTokenStorageTest, OnlyTheLocalEnvironmentAdoptsTheUnscopedSession)
{
    FakeCredentialStore store;
    store.setValue(QString::fromLatin1(AuthTokenStorage::legacyRefreshTokenKey), QStringLiteral("legacy"));
    std::unique_ptr<AuthTokenStorage> storage =
        DesktopEnvironmentSessionFactory::tokenStorageFor(store, GetParam().environment);
    EXPECT_EQ(storage->refreshTokenKey(), QString::fromLatin1(GetParam().scopedKey));
    const std::optional<QString> read = awaitTask(storage->readRefreshToken());
    EXPECT_EQ(read.has_value(), GetParam().adoptsLegacy);
    EXPECT_EQ(store.contains(QString::fromLatin1(GetParam().scopedKey)), GetParam().adoptsLegacy);
}

INSTANTIATE_TEST_SUITE_P(Environments, EnvironmentTokenStorageTest,
                         ::testing::Values(TokenScopeCase{AppServerEnvironment::local,
                                                          "lumora.auth.refresh_token.local", true},
                                           TokenScopeCase{AppServerEnvironment::production,
                                                          "lumora.auth.refresh_token.production", false}));

TEST_F(EnvironmentSwitchTest, TheApplicationsOverlayRestoresDeveloperModeAndDrivesTheSwitch)
{
    // Stored before makeApp so that the overlay finds it when the app starts.
    store.setValue(QString::fromLatin1(DebugOverlayHost::visibilityKey), QStringLiteral("true"));
    restoreSignedOut();
    makeApp();
    DebugOverlayHost *overlay = app->gate()->overlayHost();
    ASSERT_TRUE(waitUntil([&] { return overlay->launcher() != nullptr; }));
    EXPECT_TRUE(app->context().devTools->isEnabled());
    click(overlay->launcher());
    settle();
    ASSERT_NE(overlay->panel(), nullptr);
    ASSERT_NE(overlay->generalTab(), nullptr);
    LumoraSelect<AppServerEnvironment> *select = overlay->generalTab()->environmentSelect();
    QTest::mouseClick(select, Qt::LeftButton);
    settle();
    ASSERT_TRUE(select->isOpen());
    // The first row, local: choosing it starts the switch.
    QTest::mouseClick(select->listWidget(), Qt::LeftButton, {}, QPoint(20, 10));
    // A click gives the test no task to await, so it watches for the app's auth controller to
    // change address.
    ASSERT_TRUE(waitUntil([&] { return &app->auth() != &auth; }));
    EXPECT_EQ(factory.log, (QStringList{QStringLiteral("updates local"), QStringLiteral("auth local")}));
    // The overlay outlives the rebuild: same host, panel still open, on the new session.
    EXPECT_EQ(app->gate()->overlayHost(), overlay);
    EXPECT_TRUE(overlay->isPanelOpen());
    ASSERT_NE(overlay->generalTab(), nullptr);
    // The progress message must be gone once the new session is in place, even though the panel
    // stayed open throughout.
    EXPECT_FALSE(overlay->generalTab()->shownTexts().contains(
        app->context().text("ui.switchingServerAndRestoringItsSavedSession_027ceb")));
    EXPECT_EQ(app->gate()->updateHost()->parentWidget(), overlay);
}
