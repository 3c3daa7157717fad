/*
 * Runs the widget pages in a headless browser against the fixture's loopback host, so a check
 * covers the whole way from an event or a setting to what stands in the page. A test adds its
 * widgets first, opens the page and waits until it reports itself live, then emits events and asks
 * the page questions as JavaScript expressions. The frames the page has received are kept in a
 * list on its window, which lives as long as the page is not reloaded; the reconnect tests count
 * on that. Browser and host run on their own time, so results are waited for before they are
 * compared.
 */
#include "widget_engine_fixture.h"

#include "core/events/domain/payloads/gift_payload.h"

#include "support/headless_chromium.h"

#include <chrono>

// The overlay pages in a real browser source: headless Chromium loads the
// renderer page from the loopback host, connects back and shows what the
// desktop sends.
namespace {

class WidgetBrowserSourceTest : public WidgetEngineFixture {
protected:
    void SetUp() override
    {
        // The check comes before the base SetUp, so on a machine without the browser nothing is
        // started only to be skipped.
        if (!HeadlessChromium::executable())
            GTEST_SKIP() << "chromium is not installed";
        WidgetEngineFixture::SetUp();
        ASSERT_TRUE(browser.start()) << browser.failure().toStdString();
    }

    QUrl pageOf(const QString &id) const
    {
        QUrl address = host->pageAddress(id);
        // Id and key travel in the fragment, which a browser does not send with its page request;
        // only script inside the page can read them.
        address.setFragment(QStringLiteral("instance=%1&key=%2").arg(id, keyOf(id)));
        return address;
    }

    // Opens a widget's page and returns once it is live, since an event emitted earlier could
    // arrive before the page listens. It uses EXPECT because ASSERT cannot be used in a function
    // that returns a value. The optional script runs before the page's own code.
    QString openLive(const QString &id, const QString &scriptBeforeLoad = QString())
    {
        const QString page = browser.openPage(pageOf(id), scriptBeforeLoad);
        EXPECT_FALSE(page.isEmpty()) << browser.failure().toStdString();
        EXPECT_TRUE(browser.waitFor(
            page, QStringLiteral("document.getElementById('lumora-widget-root')?.getAttribute('data-runtime-state') === 'live'")));
        return page;
    }

    // Joins the text of all matching elements, one per line. The selector is placed between single
    // quotes as it is, so it must not contain one. A failed evaluation gives an empty string,
    // which then fails the caller's comparison.
    QString textOf(const QString &page, const QString &selector)
    {
        const std::optional<Json> text = browser.evaluate(
            page, QStringLiteral("Array.from(document.querySelectorAll('%1')).map(e => e.textContent).join('\\n')").arg(selector));
        return text && text->is_string() ? jsonStringValue(*text) : QString();
    }

    HeadlessChromium browser;
};

// A JSON string is also a JavaScript string literal, with its quotes and escapes, so texts full of
// quotes and backslashes can be put into an expression without ending it early.
QString jsString(const QString &text) { return dumpJsonText(Json(text)); }

} // namespace

TEST_F(WidgetBrowserSourceTest, ShowsLiveChatFromTheRoadSwitchesThemeAndShowsATestAlert)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"),
                widgetSettingsJson(QStringLiteral("chat"), {{"platforms", Json::array({"twitch"})}}), 6);
    addInstance(QStringLiteral("alerts-1"), QStringLiteral("alerts"), widgetSettingsJson(QStringLiteral("alerts"), {{"configuredKinds", Json::array({"twitchFollow"})}}), 1);
    awaitTask(alertQueue->initialize());

    const QString chat = openLive(QStringLiteral("chat-1"));
    const std::optional<Json> first = browser.evaluate(chat, QStringLiteral("window.__lumoraFrames[0].type"));
    EXPECT_EQ(first, Json("welcome"));
    EXPECT_EQ(browser.evaluate(chat, QStringLiteral("window.__lumoraFrames[0].renderer.rendererId")),
              Json("lumora.chat.production"));
    // The colour stands in for the theme: the default one gives 250, 250, 250 and the night one 1,
    // 2, 3, so the switch below can be seen without looking at the style sheets.
    EXPECT_EQ(browser.evaluate(chat, QStringLiteral("getComputedStyle(document.getElementById('lumora-widget-root')).color")),
              Json("rgb(250, 250, 250)"));

    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("hello from the road"), QStringLiteral("u1"),
             QStringLiteral("Ada"));
    settle();
    EXPECT_TRUE(browser.waitFor(chat, QStringLiteral("document.body.textContent.includes('Ada: hello from the road')")));

    // The other theme's style sheet is in the page already: no reload.
    awaitTask(instances->updateTheme(QStringLiteral("chat-1"), WidgetThemeConfig(QStringLiteral("lumora.night"), 1)));
    EXPECT_TRUE(browser.waitFor(
        chat, QStringLiteral("getComputedStyle(document.getElementById('lumora-widget-root')).color === 'rgb(1, 2, 3)'")));
    EXPECT_EQ(core->openConnectionCount(QStringLiteral("chat-1")), 1);

    const QString alerts = openLive(QStringLiteral("alerts-1"));
    // No rule is passed, so the widget's own settings decide the text.
    ASSERT_TRUE(awaitTask(alertQueue->enqueueTestAlert(QStringLiteral("alerts-1"), AlertEventKind::twitchFollow, std::nullopt)));
    EXPECT_TRUE(browser.waitFor(alerts, QStringLiteral("document.body.textContent.includes('Sam followed on Twitch')")));
}

TEST_F(WidgetBrowserSourceTest, PublicTextReachesThePageAsTextAndRunsNoScript)
{
    // The texts cover script elements, event handlers, script and data addresses, closing tags
    // that would end a surrounding script or style block, a nested frame, and characters that are
    // invisible or reverse the reading direction. Those with a payload call the same function, so
    // one counter shows whether any of them ran.
    const QStringList corpus{
        QStringLiteral("<script>lumoraXss()</script>"),
        QStringLiteral("<img src=x onerror=\"lumoraXss()\">"),
        QStringLiteral("<svg onload=lumoraXss()>"),
        QStringLiteral("<a href=\"javascript:lumoraXss()\">click</a>"),
        QStringLiteral("javascript:lumoraXss()"),
        QStringLiteral("data:text/html,<script>lumoraXss()</script>"),
        QStringLiteral("</script><script>lumoraXss()</script>"),
        QStringLiteral("</style><img src=x onerror=lumoraXss()>"),
        QStringLiteral("<iframe srcdoc=\"<script>parent.lumoraXss()</script>\"></iframe>"),
        QStringLiteral("\u202Egnp.exe<script>lumoraXss()</script>"),
        QStringLiteral("zero\u200Bwidth\u2060<b onmouseover=lumoraXss()>x</b>"),
    };
    // The hosted site's themes and the streamer's own CSS are outside input too.
    site->publishTheme(QStringLiteral("lumora.night"), "</style></script><script>lumoraXss()</script>",
                       {QStringLiteral("chat"), QStringLiteral("alerts")});
    // Gifts come from TikTok and are events, so both settings are needed for them to appear. The
    // limit of 50 leaves room for the 33 lines sent below; with a smaller one the early texts
    // would be gone before they are checked.
    addInstance(QStringLiteral("chat-x"), QStringLiteral("chat"),
                widgetSettingsJson(QStringLiteral("chat"), {{"platforms", Json::array({"twitch", "tiktok"})},
                                                            {"showEvents", true},
                                                            {"maxVisibleMessages", 50}}),
                6,
                R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{},"customCss":"</style><script>lumoraXss()</script>"})");
    addInstance(QStringLiteral("alerts-x"), QStringLiteral("alerts"), widgetSettingsJson(QStringLiteral("alerts"), {{"configuredKinds", Json::array({"twitchFollow"})}}), 1);
    awaitTask(alertQueue->initialize());
    // Installed before the page loads, so that a call made by the theme or the custom CSS during
    // loading is counted as well. If the function did not exist, a script that ran would merely
    // raise an error and go unnoticed.
    const QString probe = QStringLiteral("window.__lumoraXss = 0; window.lumoraXss = function () { window.__lumoraXss++; };");
    const QString chat = openLive(QStringLiteral("chat-x"), probe);
    const QString alerts = openLive(QStringLiteral("alerts-x"), probe);

    int sent = 0;
    // Each text takes three ways into the page: as a message, as the author's name and as the name
    // of a gift. With 11 texts that makes 33 lines, each with an id and a user of its own so that
    // none is taken for a repeat.
    for (const QString &text : corpus) {
        ++sent;
        emitChat(StreamPlatform::twitch, QStringLiteral("x-%1").arg(sent), text, QStringLiteral("u-%1").arg(sent),
                 QStringLiteral("ok"));
        ++sent;
        emitChat(StreamPlatform::twitch, QStringLiteral("x-%1").arg(sent), QStringLiteral("plain"),
                 QStringLiteral("u-%1").arg(sent), text);
        ++sent;
        tiktok->emitEvent(NormalizedPlatformEvent(
            UnifiedEventType::gift, StreamPlatform::tiktok, QStringLiteral("x-%1").arg(sent), std::nullopt,
            UtcTime::fromMicros(1), PlatformUser(StreamPlatform::tiktok, QStringLiteral("g-%1").arg(sent), QStringLiteral("gifter")),
            std::make_shared<GiftPayload>(std::nullopt, text, 1, 1)));
    }
    settle();
    // Waiting for the exact number means the texts are read only after the last line has been
    // drawn.
    ASSERT_TRUE(browser.waitFor(chat, QStringLiteral("document.querySelectorAll('.lumora-test-event').length === %1").arg(sent)));
    // Every piece arrived as the text it was: the markup is visible, not parsed.
    const QString shown = textOf(chat, QStringLiteral(".lumora-test-event"));
    for (const QString &text : corpus)
        EXPECT_TRUE(shown.contains(text)) << text.toStdString();

    // In an alert the text enters through the streamer's template, passed as a rule for this one
    // test alert.
    for (const QString &text : corpus) {
        AlertRuleSettings rule = AlertRuleSettings::defaultFor(AlertEventKind::twitchFollow);
        rule.textTemplate = QStringLiteral("{name} ") + text;
        ASSERT_TRUE(awaitTask(alertQueue->enqueueTestAlert(QStringLiteral("alerts-x"), AlertEventKind::twitchFollow, rule)));
        EXPECT_TRUE(browser.waitFor(alerts, QStringLiteral("document.body.textContent.includes(%1)")
                                                .arg(jsString(QStringLiteral("Sam ") + text.trimmed()))))
            << text.toStdString();
        // Lets the alert run out, otherwise the next one would wait behind it and never appear in
        // the page.
        clock.advance(std::chrono::seconds(6));
    }

    // No script, image, frame or link was made from the texts, so nothing is
    // left that could run a handler later.
    for (const QString &page : {chat, alerts}) {
        // A script element inserted as markup after loading does not run, so the counter alone
        // could miss it. Counting elements finds it anyway: two scripts are there with the page,
        // and a third could only have been made from a text.
        EXPECT_EQ(browser.evaluate(page, QStringLiteral("document.scripts.length")), Json(2));
        EXPECT_EQ(browser.evaluate(page, QStringLiteral("document.querySelectorAll('img,svg,iframe,a,b').length")), Json(0));
        EXPECT_EQ(browser.evaluate(page, QStringLiteral("window.__lumoraXss")), Json(0));
    }
    // The themes and the page kept their structure.
    EXPECT_EQ(browser.evaluate(chat, QStringLiteral("document.getElementById('lumora-widget-root').getAttribute('data-mounted')")),
              Json("yes"));
}

namespace {

// Gives an expression to wait on, not a result. The optional chaining makes it false while the
// root element does not exist yet, where a plain access would throw.
QString rootStateIs(const char *state)
{
    return QStringLiteral("document.getElementById('lumora-widget-root')?.getAttribute('data-runtime-state') === '%1'")
        .arg(QLatin1String(state));
}

} // namespace

TEST_F(WidgetBrowserSourceTest, AnOpenOverlayComesBackByItselfWhenTheHostIsBackOnItsPort)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"),
                widgetSettingsJson(QStringLiteral("chat"), {{"platforms", Json::array({"twitch"})}}), 6);
    const QString chat = openLive(QStringLiteral("chat-1"));

    // The program quits: the page loses its socket and its tries are refused.
    awaitTask(host->stop());
    ASSERT_TRUE(browser.waitFor(chat, rootStateIs("disconnected")));
    // The page and the core each notice the lost connection in their own time, so both are waited
    // for. Otherwise the count of one checked later might still be the old connection.
    ASSERT_TRUE(waitUntil([&] { return core->openConnectionCount(QStringLiteral("chat-1")) == 0; }));

    // It starts again on the same port; nobody touches the page.
    host = makeHost(LocalWidgetHostPorts{port, 1});
    awaitTask(host->start());
    ASSERT_EQ(host->boundPort(), port);
    ASSERT_TRUE(browser.waitFor(chat, rootStateIs("live")));
    // The list of frames would start afresh with a reload, so two welcomes mean that the same page
    // connected twice.
    EXPECT_EQ(browser.evaluate(chat, QStringLiteral("window.__lumoraFrames.filter(f => f.type === 'welcome').length")),
              Json(2))
        << "the page said hello again";
    EXPECT_TRUE(waitUntil([&] { return core->openConnectionCount(QStringLiteral("chat-1")) == 1; }));

    // Being live is only the page's own word; a new message arriving shows that events flow over
    // the second connection.
    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("back again"), QStringLiteral("u1"),
             QStringLiteral("Ada"));
    settle();
    EXPECT_TRUE(browser.waitFor(chat, QStringLiteral("document.body.textContent.includes('Ada: back again')")));
}

TEST_F(WidgetBrowserSourceTest, AnOverlayWhoseKeyIsRefusedDoesNotTryAgain)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"),
                widgetSettingsJson(QStringLiteral("chat"), {{"platforms", Json::array({"twitch"})}}), 6);
    QUrl address = host->pageAddress(QStringLiteral("chat-1"));
    // Only the key is wrong. The widget exists and its page loads, so the refusal has to come when
    // the page connects.
    address.setFragment(QStringLiteral("key=not-the-key"));
    // Wraps the browser's WebSocket to count how often one is opened. A constructor that returns
    // an object makes "new" yield that object, so the page still works with a real socket. It must
    // be in place before the page's script opens its first one.
    const QString counting = QStringLiteral(
        "window.__lumoraSockets = 0; (function () { var Native = window.WebSocket;"
        " window.WebSocket = function (url) { window.__lumoraSockets++; return new Native(url); }; })();");
    const QString page = browser.openPage(address, counting);
    ASSERT_FALSE(page.isEmpty()) << browser.failure().toStdString();
    ASSERT_TRUE(browser.waitFor(page, rootStateIs("error")));

    // Longer than the first wait before a try, on the page's own timers: a
    // try would have opened its socket before this fires.
    browser.evaluate(page, QStringLiteral("setTimeout(function () { window.__lumoraWaited = true; }, 1500), 0"));
    ASSERT_TRUE(browser.waitFor(page, QStringLiteral("window.__lumoraWaited === true")));
    // One socket is the first attempt itself; a second would be a retry with a key already
    // refused.
    EXPECT_EQ(browser.evaluate(page, QStringLiteral("window.__lumoraSockets")), Json(1));
    EXPECT_EQ(browser.evaluate(page, QStringLiteral("document.getElementById('lumora-widget-root').getAttribute('data-runtime-state')")),
              Json("error"));
}

// A page that comes back within one run gets the whole picture again
// (welcome, state, chat history): its renderer is told "reset" first, so a
// renderer that appends lines shows each message once.
TEST_F(WidgetBrowserSourceTest, AnOverlayThatComesBackShowsTheChatHistoryOnce)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"),
                widgetSettingsJson(QStringLiteral("chat"), {{"platforms", Json::array({"twitch"})}}), 6);
    const QString chat = openLive(QStringLiteral("chat-1"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("first"), QStringLiteral("u1"),
             QStringLiteral("Ada"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m2"), QStringLiteral("second"), QStringLiteral("u1"),
             QStringLiteral("Ada"));
    settle();
    ASSERT_TRUE(browser.waitFor(chat, QStringLiteral("document.querySelectorAll('.lumora-test-event').length === 2")));

    // The host restarts on its port; the page comes back by itself.
    awaitTask(host->stop());
    host = makeHost(LocalWidgetHostPorts{port, 1});
    // The port is free between stopping and starting, so another program can take it. That says
    // nothing about the page, hence a skip and not a failure.
    try {
        awaitTask(host->start());
    } catch (const StateError &) {
        GTEST_SKIP() << "another program took the port meanwhile";
    }
    // The second connection's history replay has reached the renderer.
    ASSERT_TRUE(browser.waitFor(chat, QStringLiteral("window.__lumoraFrames.filter(f => f.type === 'welcome').length === 2"
                                                     " && window.__lumoraFrames.filter(f => f.type === 'event').length === 4")));
    // Four event frames, yet two lines: what was drawn before the break has been cleared, and the
    // history drew it again in its order.
    EXPECT_EQ(textOf(chat, QStringLiteral(".lumora-test-event")), QStringLiteral("Ada: first\nAda: second"));
    const std::optional<Json> types =
        browser.evaluate(chat, QStringLiteral("window.__lumoraFrames.map(f => f.type).join(' ')"));
    ASSERT_TRUE(types && types->is_string());
    const QStringList order = jsonStringValue(*types).split(QLatin1Char(' '));
    // value() gives an empty string for a position that does not exist, so a short list fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(order.value(0), QStringLiteral("welcome")) << "a first connection needs no reset";
    EXPECT_EQ(order.count(QStringLiteral("reset")), 1);
    // The last welcome belongs to the second connection. It must lie beyond position 0, or there
    // would be no frame before it to look at. The reset has to stand directly before it, because
    // one that came after the history would wipe the lines just drawn.
    const qsizetype second = order.lastIndexOf(QStringLiteral("welcome"));
    ASSERT_GT(second, 0);
    EXPECT_EQ(order.value(second - 1), QStringLiteral("reset")) << order.join(QLatin1Char(' ')).toStdString();
}
