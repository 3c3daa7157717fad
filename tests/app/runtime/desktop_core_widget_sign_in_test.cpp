// The overlays of the account's runtime in a real browser source across a
// sign-out and a sign-in: the streaming software keeps its pages open, and
// each comes back by itself once the account runs again.
#include "desktop_core_fixture.h"

#include "core/events/application/event_processor.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/data/secure_widget_access_key_store.h"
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

    // Three browser sources of new widgets, each shown live.
    QStringList openLivePages(DesktopCoreController &controller)
    {
        WidgetManagementController &widgets = controller.widgetManagement();
        QStringList pages;
        for (const QString &type : {QStringLiteral("chat"), QStringLiteral("alerts"), QStringLiteral("topLikers")}) {
            const WidgetInstance instance = awaitTask(widgets.create(type, type));
            const QUrl address = awaitTask(widgets.browserSourceUrl(instance.id()));
            const QString page = browser.openPage(address, recordWidgetSocketCloses);
            EXPECT_FALSE(page.isEmpty()) << browser.failure().toStdString();
            EXPECT_TRUE(browser.waitFor(page, widgetRootStateIs("live"))) << type.toStdString();
            pages << page;
        }
        return pages;
    }

    // The signed-in screen lets its core go as soon as the account is gone,
    // as the program's screens do; the pages lose their host.
    void signOut(std::unique_ptr<DesktopCoreFacade> &core, const QStringList &pages)
    {
        const QMetaObject::Connection releasing = QObject::connect(&auth, &AuthController::changed, &auth, [&] {
            if (auth.status() != AuthStatus::signedIn && core)
                DesktopCoreFacade::release(std::move(core));
        });
        awaitTask(auth.logout());
        QObject::disconnect(releasing);
        ASSERT_EQ(core, nullptr);
        for (const QString &page : pages)
            EXPECT_TRUE(browser.waitFor(page, widgetRootStateIs("disconnected") + QStringLiteral(" || ") +
                                                  widgetRootStateIs("connecting")))
                << closesOf(page);
    }

    // Each page shows its widget live again, welcomed a second time, and was
    // never told its valid key is wrong.
    void expectBackWithoutAReload(const QStringList &pages)
    {
        const QString welcomedTwice =
            QStringLiteral("window.__lumoraFrames.filter(f => f.type === 'welcome').length === 2");
        for (const QString &page : pages) {
            EXPECT_TRUE(browser.waitFor(page, widgetRootStateIs("live") + QStringLiteral(" && ") + welcomedTwice))
                << closesOf(page);
            EXPECT_EQ(closesOf(page).find("4401"), std::string::npos) << "a valid key was refused: " << closesOf(page);
        }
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
    const QStringList pages = openLivePages(*controller);
    ASSERT_EQ(pages.size(), 3);
    const QString chat = pages.first();

    const QPointer<DesktopCoreFacade> signedOut(core.get());
    signOut(core, pages);
    signInAgain();
    core = createStarted();
    controller = static_cast<DesktopCoreController *>(core.get());
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*controller); }));
    expectBackWithoutAReload(pages);

    awaitTask(controller->runtime().eventProcessor().processEphemeral(
        test_events::chat(StreamPlatform::twitch, QStringLiteral("after-sign-in"), QStringLiteral("back again"))));
    EXPECT_TRUE(browser.waitFor(chat, QStringLiteral("document.body.textContent.includes('back again')")))
        << closesOf(chat);
    awaitTask(controller->shutdown());
    EXPECT_TRUE(waitUntil([&] { return signedOut.isNull(); })) << "the signed-out core was deleted";
}

// The account runs again before the secure store gives the widgets' keys (a
// keyring still locked after the sign-in): the pages are told to come back,
// not that their keys are wrong, and come back once the store has them.
TEST_F(DesktopCoreWidgetSignInTest, OverlaysWhoseKeysTheStoreDoesNotGiveYetComeBackOnceItDoes)
{
    std::unique_ptr<DesktopCoreFacade> core = createStarted();
    auto *controller = static_cast<DesktopCoreController *>(core.get());
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*controller); }));
    const QStringList pages = openLivePages(*controller);
    ASSERT_EQ(pages.size(), 3);

    signOut(core, pages);
    const QString keyPrefix = SecureWidgetAccessKeyStore::storageKey(QString());
    QMap<QString, QString> hidden = store.values();
    hidden.removeIf([&](const auto &entry) { return !entry.key().startsWith(keyPrefix); });
    ASSERT_EQ(hidden.size(), 3);
    for (const QString &key : hidden.keys())
        awaitTask(store.remove(key));

    signInAgain();
    core = createStarted();
    controller = static_cast<DesktopCoreController *>(core.get());
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*controller); }));
    for (const QString &page : pages)
        EXPECT_TRUE(browser.waitFor(page, QStringLiteral("window.__lumoraCloses.some(c => c.startsWith('44'))")))
            << closesOf(page);

    for (auto it = hidden.cbegin(); it != hidden.cend(); ++it)
        store.setValue(it.key(), it.value());
    expectBackWithoutAReload(pages);
    awaitTask(controller->shutdown());
}
