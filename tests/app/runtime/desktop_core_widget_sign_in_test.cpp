// The overlays of the account's runtime in a real browser source across a
// sign-out and a sign-in: the streaming software keeps its pages open, and
// each comes back by itself once the account runs again.
#include "desktop_core_fixture.h"

#include "core/events/application/event_processor.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/widgets/application/widget_management_controller.h"
#include "support/fake_widget_web_site.h"
#include "support/headless_chromium.h"
#include "support/test_events.h"

namespace {

const QString signInExchangePath = QStringLiteral("/api/v1/auth/exchange");

QString widgetRootStateIs(const char *state)
{
    return QStringLiteral("document.getElementById('lumora-widget-root')?.getAttribute('data-runtime-state') === '%1'")
        .arg(QLatin1String(state));
}

// Every close the page's sockets saw, as "code reason", in order.
const QString recordWidgetSocketCloses = QStringLiteral(
    "window.__lumoraCloses = []; (function () { var Native = window.WebSocket;"
    " window.WebSocket = function (url) { var socket = new Native(url);"
    " socket.addEventListener('close', function (e) { window.__lumoraCloses.push(e.code + ' ' + e.reason); });"
    " return socket; }; })();");

class DesktopCoreWidgetSignInTest : public DesktopCoreTest {
protected:
    void SetUp() override
    {
        if (!HeadlessChromium::executable())
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(browser.start()) << browser.failure().toStdString();
        server.route("POST", QStringLiteral("/api/v1/auth/logout"), FakeResponse::empty(204));
    }

    DesktopCoreEnvironment widgetEnvironment()
    {
        DesktopCoreEnvironment env = environment();
        env.widgetBootstrapUrl = site.bootstrapAddress();
        return env;
    }

    std::unique_ptr<DesktopCoreFacade> createStarted()
    {
        std::unique_ptr<DesktopCoreController> core =
            awaitTask(DesktopCoreController::create(widgetEnvironment(), auth, QStringLiteral("en")));
        core->startBackgroundServices();
        return core;
    }

    // The browser's half of a sign-in: the callback link with a fresh code.
    void signInAgain()
    {
        awaitTask(auth.startGoogleSignIn());
        ASSERT_EQ(auth.status(), AuthStatus::waitingForBrowser);
        server.route("POST", signInExchangePath,
                     FakeResponse::json(200, Json{{"accessToken", "access-2"},
                                                  {"refreshToken", "refresh-2"},
                                                  {"expiresIn", 3600},
                                                  {"user", {{"id", "u1"}, {"displayName", "Ada"}}}}));
        deepLinks.acceptExternalUri(QUrl(QStringLiteral("lumora://auth/callback?code=again-%1").arg(++signIns)));
        ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::signedIn; }));
    }

    std::string closesOf(const QString &page)
    {
        const std::optional<Json> closes = browser.evaluate(page, QStringLiteral("window.__lumoraCloses.join(' | ')"));
        return closes && closes->is_string() ? jsonStringValue(*closes).toStdString() : std::string("?");
    }

    FakeWidgetWebSite site{server, QStringLiteral("/api/v1")};
    HeadlessChromium browser;
    int signIns = 0;
};

} // namespace

// The streamer signs out and in again with the same account while three
// browser sources are open; nobody touches them, and each shows the new
// account run's events.
TEST_F(DesktopCoreWidgetSignInTest, OpenOverlaysComeBackByThemselvesAfterSigningOutAndInAgain)
{
    std::unique_ptr<DesktopCoreFacade> core = createStarted();
    auto *controller = static_cast<DesktopCoreController *>(core.get());
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*controller); }));
    WidgetManagementController &widgets = controller->widgetManagement();
    QStringList pages;
    for (const QString &type : {QStringLiteral("chat"), QStringLiteral("alerts"), QStringLiteral("topLikers")}) {
        const WidgetInstance instance = awaitTask(widgets.create(type, type));
        const QUrl address = awaitTask(widgets.browserSourceUrl(instance.id()));
        const QString page = browser.openPage(address, recordWidgetSocketCloses);
        ASSERT_FALSE(page.isEmpty()) << browser.failure().toStdString();
        ASSERT_TRUE(browser.waitFor(page, widgetRootStateIs("live"))) << type.toStdString();
        pages << page;
    }
    const QString chat = pages.first();

    // The signed-in screen lets its core go as soon as the account is gone,
    // and the next sign-in builds a new one, as the program's screens do.
    QObject::connect(&auth, &AuthController::changed, &auth, [&] {
        if (auth.status() != AuthStatus::signedIn && core)
            DesktopCoreFacade::release(std::move(core));
    });
    const QPointer<DesktopCoreFacade> signedOut(core.get());
    awaitTask(auth.logout());
    ASSERT_EQ(core, nullptr);
    for (const QString &page : pages)
        EXPECT_TRUE(browser.waitFor(page, widgetRootStateIs("disconnected") + QStringLiteral(" || ") +
                                              widgetRootStateIs("connecting")))
            << closesOf(page);

    signInAgain();
    core = createStarted();
    controller = static_cast<DesktopCoreController *>(core.get());
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*controller); }));

    const QString welcomedTwice =
        QStringLiteral("window.__lumoraFrames.filter(f => f.type === 'welcome').length === 2");
    for (const QString &page : pages) {
        EXPECT_TRUE(browser.waitFor(page, widgetRootStateIs("live") + QStringLiteral(" && ") + welcomedTwice))
            << closesOf(page);
        EXPECT_EQ(closesOf(page).find("4401"), std::string::npos) << "a valid key was refused: " << closesOf(page);
    }

    awaitTask(controller->runtime().eventProcessor().processEphemeral(
        test_events::chat(StreamPlatform::twitch, QStringLiteral("after-sign-in"), QStringLiteral("back again"))));
    EXPECT_TRUE(browser.waitFor(chat, QStringLiteral("document.body.textContent.includes('back again')")))
        << closesOf(chat);
    awaitTask(controller->shutdown());
    EXPECT_TRUE(waitUntil([&] { return signedOut.isNull(); })) << "the signed-out core was deleted";
}
