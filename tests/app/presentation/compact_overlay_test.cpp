#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_top_bar.h"
#include "app/presentation/root_gate.h"
#include "app/runtime/demo_workspace_data.h"
#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/compact_overlay_lists.h"
#include "app/windowing/compact_overlay_sections.h"
#include "app/windowing/compact_overlay_surface.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/in_process_window_service.h"
#include "compact_overlay_steps.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "composed_home_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/widget_hover.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_tool_tip.h"

#include <QDir>
#include <QScreen>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The main window's overlay controller and the overlay's own window tree,
// in one process, over the real loopback link.
class CompactOverlayTest : public ComposedHomeTest {
protected:
    void SetUp() override
    {
        demo = DemoWorkspaceData::build(UtcTime::fromMillis(1'760'000'000'000));
        core.liveEvents = demo.events;
        core.platformConnections = demo.connections;
        // Event titles in the interface language, as the real core words them.
        core.translator = &localization;
    }

    void TearDown() override
    {
        shutDownCompactOverlay(overlay, clock);
        settle();
    }

    InProcessWindowService &windows() { return static_cast<InProcessWindowService &>(*window.secondaryWindows()); }

    void make()
    {
        overlay = awaitTask(CompactOverlayController::create(core, localization, clock, temp.path(), window.secondaryWindows()));
    }

    // Shows the overlay and lets its window draw its first frame and receive the state.
    void showOverlay()
    {
        QCoro::Task<void> showing = overlay->show();
        ASSERT_TRUE(waitUntil([&] { return overlay->isConnected(); }, 30'000));
        clock.advance(CompactOverlayController::helloPoll);
        awaitTask(std::move(showing));
        ASSERT_EQ(windows().windowCount(), 1);
        clock.advance(CompactOverlayApp::frameTime);
        ASSERT_TRUE(waitUntil([&] { return app() && app()->client().isWindowShown(); }, 30'000));
        waitForGeneration(overlay->generation());
    }

    ManagedWindow *overlayWindow() { return windows().windows().value(0); }
    CompactOverlayApp *app()
    {
        ManagedWindow *managed = overlayWindow();
        return managed ? compactOverlayAppOf(*managed) : nullptr;
    }
    CompactOverlayClient &client() { return app()->client(); }
    CompactOverlaySurface &surface() { return *app()->surface(); }

    // Waits until the overlay window holds the snapshot of this generation.
    void waitForGeneration(int generation)
    {
        ASSERT_TRUE(waitUntil(
            [&] { return client().snapshot() && client().snapshot()->generation >= generation; }, 30'000));
        settle();
        clock.advance(CompactOverlayApp::frameTime); // the frame after which the views settle
        settle();
    }

    QStringList shownChat()
    {
        QStringList texts;
        for (const CompactOverlayChatRow *row : surface().sections()->chat()->rows())
            texts.append(row->entry().text);
        return texts;
    }

    void saveScreenshot(const QString &name)
    {
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/overlay");
        QDir().mkpath(directory);
        QWidget *host = overlayWindow()->widget();
        for (const bool dark : {false, true}) {
            // The overlay is see-through: it is drawn over a desktop of each brightness.
            QImage image(host->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            QPainter painter(&image);
            QLinearGradient desktop(0, 0, host->width(), host->height());
            desktop.setColorAt(0, dark ? QColor(0x1B, 0x1D, 0x26) : QColor(0xF3, 0xF1, 0xEA));
            desktop.setColorAt(1, dark ? QColor(0x0E, 0x2A, 0x3A) : QColor(0xC9, 0xD8, 0xE8));
            painter.fillRect(QRect(QPoint(), host->size()), desktop);
            host->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            const QString file = QStringLiteral("%1/overlay_%2_%3.png").arg(directory, name, dark ? "dark" : "light");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }

    DemoWorkspaceData demo;
    FakeDesktopCore core;
    std::unique_ptr<CompactOverlayController> overlay;
};

UnifiedEvent liveChat(qint64 sequence, const QString &text, UtcTime at)
{
    return UnifiedEvent(QStringLiteral("event-live-%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                        StreamPlatform::youtube, std::nullopt, std::nullopt, QStringLiteral("s1"), at, at,
                        100'000 + sequence, PlatformUser(StreamPlatform::youtube, QStringLiteral("y1"), QStringLiteral("Mia")),
                        std::make_shared<ChatMessagePayload>(text), EventPolicyDecision{}, SharedJson(Json::object()));
}

} // namespace

TEST_F(CompactOverlayTest, PreferencesFallBackFieldByFieldAndAreClamped)
{
    struct Row {
        QByteArray json;
        CompactOverlayPreferences expected;
    };
    CompactOverlayPreferences clamped;
    clamped.maxMessages = 30;
    clamped.maxEvents = 1;
    clamped.contentOpacity = 0.25;
    clamped.backgroundOpacity = 0.92;
    clamped.fontScale = 1.5;
    CompactOverlayPreferences partial;
    partial.locked = true;
    partial.showChat = false;
    const QString path = CompactOverlayPreferencesStore(temp.path()).filePath();
    for (const Row &row : {Row{"not json", {}}, Row{"[1,2]", {}},
                           Row{R"({"maxMessages": 99, "maxEvents": -4, "contentOpacity": 0.1,
                                  "backgroundOpacity": 3, "fontScale": 9})",
                               clamped},
                           Row{R"({"locked": true, "showChat": false, "maxMessages": "ten"})", partial}}) {
        SCOPED_TRACE(row.json.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.json);
        file.close();
        EXPECT_EQ(awaitTask(CompactOverlayPreferencesStore(temp.path()).read()), row.expected);
    }
}

TEST_F(CompactOverlayTest, TheOverlayWindowMirrorsTheChatAndFollowsTheLock)
{
    make();
    showOverlay();
    ManagedWindow &managed = *overlayWindow();
    EXPECT_TRUE(managed.isVisible());
    EXPECT_FALSE(client().isLocked()) << "a new overlay opens in edit mode";
    ASSERT_NE(surface().toolbar(), nullptr);
    EXPECT_EQ(surface().unlockHandle(), nullptr);
    EXPECT_EQ(managed.widget()->windowTitle(), localization.text(QStringLiteral("ui.lumoraCompactOverlay_85337c")));

    // The newest chat lines of the core, oldest first, within the limit.
    const QStringList shown = shownChat();
    ASSERT_EQ(shown.size(), overlay->preferences().maxMessages);
    QList<UnifiedEvent> chat;
    for (const UnifiedEvent &event : demo.events)
        if (event.type() == UnifiedEventType::chatMessage)
            chat.append(event);
    EXPECT_EQ(shown.last(), chat.last().payload()->summary());

    // A new chat message appears after the debounce.
    core.liveEvents.append(liveChat(1, QStringLiteral("first time here, love the stream"), clock.now()));
    core.notify();
    clock.advance(CompactOverlayController::pushDelay);
    waitForGeneration(overlay->generation());
    EXPECT_EQ(shownChat().last(), QStringLiteral("first time here, love the stream"));

    // Lock: the window lets the pointer through after a moment; the handle
    // replaces the toolbar. Unlock: at once.
    auto &qtWindow = static_cast<QtManagedWindow &>(managed);
    EXPECT_FALSE(qtWindow.isIgnoringMouseEvents());
    awaitTask(overlay->setLocked(true));
    waitForGeneration(overlay->generation());
    clock.advance(CompactOverlayClient::lockDelay);
    ASSERT_TRUE(waitUntil([&] { return qtWindow.isIgnoringMouseEvents(); }, 30'000));
    EXPECT_EQ(surface().toolbar(), nullptr);
    ASSERT_NE(surface().unlockHandle(), nullptr);
    EXPECT_EQ(surface().unlockHandle()->geometry().topRight(),
              QPoint(surface().width() - 1 - CompactOverlaySurface::handleInset, CompactOverlaySurface::handleInset));

    awaitTask(overlay->setLocked(false));
    waitForGeneration(overlay->generation());
    ASSERT_TRUE(waitUntil([&] { return !qtWindow.isIgnoringMouseEvents(); }, 30'000));
    ASSERT_NE(surface().toolbar(), nullptr);

    // The toolbar asks the main window: hide.
    QTest::mouseClick(surface().toolbar()->hideButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !overlay->isVisible(); }, 30'000));
    ASSERT_TRUE(waitUntil([&] { return !managed.isVisible(); }, 30'000));
    EXPECT_TRUE(overlay->isConnected());
}

TEST_F(CompactOverlayTest, SpoilersStayCoveredOnTheOverlayAndHiddenMessagesAreMarked)
{
    QList<UnifiedEvent> chat;
    for (const UnifiedEvent &event : demo.events)
        if (event.type() == UnifiedEventType::chatMessage)
            chat.append(event);
    ASSERT_GE(chat.size(), 3);
    core.moderation.insert(chat.last().eventId(), MessageModerationDisposition::spoiler);
    core.moderation.insert(chat[chat.size() - 2].eventId(), MessageModerationDisposition::hidden);
    make();
    showOverlay();
    const QList<CompactOverlayChatRow *> rows = surface().sections()->chat()->rows();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.last()->entry().text, QStringLiteral("Spoiler message"));
    EXPECT_TRUE(rows.last()->entry().spoiler);
    EXPECT_TRUE(rows[rows.size() - 2]->entry().hidden);
    EXPECT_EQ(rows[rows.size() - 2]->entry().text, chat[chat.size() - 2].payload()->summary());

    core.revealSpoilerForStreamer(chat.last().eventId());
    clock.advance(CompactOverlayController::pushDelay);
    waitForGeneration(overlay->generation());
    EXPECT_EQ(surface().sections()->chat()->rows().last()->entry().text, chat.last().payload()->summary());
}

TEST_F(CompactOverlayTest, ExitingTheMainWindowTakesTheOverlayWindowDown)
{
    make();
    showOverlay();
    QPointer<ManagedWindow> managed(overlayWindow());
    QCoro::Task<void> ending = overlay->shutdown();
    ASSERT_TRUE(waitUntil([&] { return !managed || windows().windowCount() == 0; }, 30'000))
        << "the overlay closes itself on the shutdown message";
    clock.advance(CompactOverlayController::shutdownGrace);
    awaitTask(std::move(ending));
    settle();
    EXPECT_TRUE(managed.isNull() || !managed->isVisible());
    EXPECT_EQ(windows().windowCount(), 0);
    EXPECT_FALSE(overlay->hasWindow());
    EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("window/compact_overlay_window_placement.json"))));
}

// The toolbar's tips in Russian (its longest texts), with the overlay in
// the middle of the screen and at its right edge: each tip shows its whole
// text inside the overlay and inside the screen.
TEST_F(CompactOverlayTest, ToolbarTipsStayWholeInsideTheOverlayAndTheScreen)
{
    // The overlay's window reads the language chosen in the main window
    // from the support folder.
    LumoraLocalization chosen(temp.filePath(QStringLiteral("window/overlay-locale")), QStringLiteral("en"));
    chosen.initialize();
    ASSERT_TRUE(chosen.setLanguage(QStringLiteral("ru")));
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    make();
    showOverlay();
    CompactOverlayEditToolbar *toolbar = surface().toolbar();
    ASSERT_NE(toolbar, nullptr);
    QWidget *host = overlayWindow()->widget();
    const QRect area = host->screen()->availableGeometry();
    const QList<std::pair<LumoraIconButton *, QString>> tips{
        {toolbar->lockButton(), localization.text(QStringLiteral("ui.lockAndMakeClickThrough_532093"))},
        {toolbar->hideButton(), localization.text(QStringLiteral("ui.hideOverlay_804f27"))}};
    for (const int left : {area.center().x() - 150, area.left() + area.width() - 300}) {
        overlayWindow()->setBounds(QRectF(left, area.top() + 40, 300, 420));
        settle();
        // The bar's title and mode read whole beside its three buttons.
        ASSERT_EQ(toolbar->titleLines().size(), 2);
        for (const CompactOverlayTitleLine *line : toolbar->titleLines())
            EXPECT_TRUE(line->drawsWhole()) << line->text().toStdString() << " in " << line->width() << " px";
        for (const auto &[button, text] : tips) {
            sendWidgetHover(button);
            clock.advance(app()->theme().theme().tooltip().waitDuration + 10ms);
            settle();
            auto *tip = button->findChild<LumoraToolTip *>();
            ASSERT_NE(tip, nullptr);
            ASSERT_TRUE(tip->isVisible());
            EXPECT_EQ(tip->text(), text);
            const QFontMetricsF metrics(app()->theme().font(app()->theme().theme().tooltip().textStyle));
            EXPECT_GE(tip->width(), metrics.horizontalAdvance(text)) << "the whole text";
            EXPECT_TRUE(host->frameGeometry().contains(tip->geometry()))
                << text.toStdString() << " at " << left << ": " << tip->geometry().left() << ".." << tip->geometry().right();
            EXPECT_TRUE(area.contains(tip->geometry())) << text.toStdString();
            // The overlay with its tip, as the screen shows them
            // (overlay/overlay_ru_tip_<lock|hide>_<middle|edge>.png).
            QImage shot(host->size() * 2, QImage::Format_ARGB32_Premultiplied);
            shot.setDevicePixelRatio(2);
            shot.fill(QColor(0x1B, 0x1D, 0x26));
            QPainter painter(&shot);
            host->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            tip->render(&painter, tip->geometry().topLeft() - host->geometry().topLeft(), QRegion(),
                        QWidget::DrawChildren);
            painter.end();
            const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/overlay");
            QDir().mkpath(directory);
            EXPECT_TRUE(shot.save(QStringLiteral("%1/overlay_ru_tip_%2_%3.png")
                                      .arg(directory, button == toolbar->lockButton() ? "lock" : "hide",
                                           left == area.center().x() - 150 ? "middle" : "edge")));
            sendWidgetHover(button, false);
            settle();
        }
    }
}

// A viewer with a 500-character name writes a message over several lines:
// on the overlay the name is cut with an ellipsis inside the window and the
// message follows on the same line with its breaks as spaces.
TEST_F(CompactOverlayTest, ALongNameIsCutAndTheMessageKeepsItsLine)
{
    const UtcTime at = UtcTime::fromMillis(1'760'000'100'000);
    const PlatformUser longName(StreamPlatform::twitch, QStringLiteral("t-long"), QString(500, QLatin1Char('W')));
    core.liveEvents.append(UnifiedEvent(QStringLiteral("event-long-name"), 1, UnifiedEventType::chatMessage,
                                        StreamPlatform::twitch, std::nullopt, std::nullopt, QStringLiteral("s1"), at, at,
                                        200'000, longName,
                                        std::make_shared<ChatMessagePayload>(QStringLiteral("line\npara\r\nLF\rCR")),
                                        EventPolicyDecision{}, SharedJson(Json::object())));
    make();
    showOverlay();
    overlayWindow()->setBounds(QRectF(40, 40, 420, 560));
    settle();
    const CompactOverlayChatRow *row = surface().sections()->chat()->rows().last();
    ASSERT_EQ(row->entry().id, QStringLiteral("event-long-name"));
    const QStringList lines = row->drawnLines(row->width());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QChar(0x2026))) << lines.first().toStdString();
    EXPECT_TRUE(lines.join(QLatin1Char(' ')).contains(QStringLiteral(": line para LF CR")))
        << lines.join(QLatin1Char('|')).toStdString();
    saveScreenshot(QStringLiteral("long_name"));
}

TEST_F(CompactOverlayTest, WritesScreenshots)
{
    core.moderation.insert(demo.events.last().eventId(), MessageModerationDisposition::spoiler);
    make();
    awaitTask(overlay->setMaxEvents(3));
    showOverlay();
    overlayWindow()->setBounds(QRectF(40, 40, 420, 560));
    settle();
    saveScreenshot(QStringLiteral("edit"));

    awaitTask(overlay->setLocked(true));
    waitForGeneration(overlay->generation());
    saveScreenshot(QStringLiteral("locked"));

    awaitTask(overlay->setFontScale(1.3));
    awaitTask(overlay->setBackgroundOpacity(0.8));
    waitForGeneration(overlay->generation());
    saveScreenshot(QStringLiteral("locked_large"));

    awaitTask(overlay->setLocked(false));
    awaitTask(overlay->setShowChat(false));
    awaitTask(overlay->setShowEvents(false));
    awaitTask(overlay->setShowCounters(false));
    waitForGeneration(overlay->generation());
    EXPECT_TRUE(surface().sections()->emptyMessage()->isVisible());
    saveScreenshot(QStringLiteral("empty"));
}


namespace {

// The composed program: the compact overlay opened from the desktop menu of
// the signed-in home screen, over a core the stand-in feeds.
class CompactOverlayOverDialogsTest : public CompactOverlayTest {
protected:
    void SetUp() override
    {
        CompactOverlayTest::SetUp();
        context.supportDirectory = temp.filePath(QStringLiteral("support"));
        composeHome(QSize(1100, 760), [this](FakeDesktopCore &made) {
            made.liveEvents = demo.events;
            made.platformConnections = demo.connections;
            made.translator = &localization;
        });
        ASSERT_TRUE(waitUntil([&] { return gate->home()->core() && gate->home()->overlay(); }, 30'000));
        settle();
    }
    void TearDown() override
    {
        gate.reset();
        settle();
        CompactOverlayTest::TearDown();
    }

    HomeDesktopMenu &menu() { return *gate->home()->topBar()->menu(); }
    CompactOverlayController &controller() { return *gate->home()->overlay(); }

    // Opens the menu behind title button `menuIndex` and chooses the entry
    // whose row is centred `entryY` pixels below the panel's top.
    void choose(int menuIndex, int entryY)
    {
        // Under a window manager the click makes the main window the
        // active one (the overlay in edit mode took the focus as it showed);
        // QTest's click does not.
        gate->window()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return gate->window()->isActiveWindow(); }));
        QTest::mouseClick(menu().menuButtons().at(menuIndex), Qt::LeftButton);
        settle();
        ASSERT_TRUE(menu().isMenuOpen());
        QTest::mouseClick(menu().openMenuWidget(), Qt::LeftButton, {}, QPoint(110, entryY));
        settle();
    }
    // View -> Compact overlay (its first entry).
    void showOverlayFromTheMenu()
    {
        choose(0, 4 + 18);
        ASSERT_TRUE(waitUntil([&] { return controller().isConnected(); }, 30'000));
        clock.advance(CompactOverlayController::helloPoll);
        settle();
        clock.advance(CompactOverlayApp::frameTime);
        ASSERT_TRUE(waitUntil([&] { return app() && client().isWindowShown(); }, 30'000));
        // Opened in edit mode, it takes the focus once it has read all the
        // link holds (a "show" and a state come as it connects, again after).
        awaitNewestCompactOverlaySnapshot(controller(), clock, windows(), &settle);
        ASSERT_TRUE(waitUntil([&] { return !client().isLocked() && overlayWindow()->widget()->isActiveWindow(); },
                              30'000));
    }
    // Help -> About (after "Check for updates" and a rule).
    LumoraDialogRoute *openAbout()
    {
        choose(4, 4 + 36 + 9 + 18);
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(gate->window());
        return open.isEmpty() ? nullptr : qobject_cast<LumoraDialogRoute *>(open.last());
    }
    void clickClose()
    {
        LumoraButton *close = topDialogButton(*gate, localization.text(QStringLiteral("ui.close_bbfa77")));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        settle();
    }
    bool overlayOnScreen() { return overlayWindow()->widget()->isVisible(); }

};

} // namespace

// The program's own dialogs are drawn inside the main window, over a dimmed
// backdrop: the overlay, always on top, would cover their buttons. While
// one shows on the main window on screen, the overlay stands aside, still
// wanted, and comes back when it closes or the main window leaves the screen.
TEST_F(CompactOverlayOverDialogsTest, TheOverlayStandsAsideWhileADialogShowsOnTheMainWindow)
{
    showOverlayFromTheMenu();
    ASSERT_TRUE(overlayOnScreen());

    // A menu is no dialog.
    QTest::mouseClick(menu().menuButtons().at(4), Qt::LeftButton);
    settle();
    ASSERT_TRUE(menu().isMenuOpen());
    EXPECT_FALSE(controller().isDialogShown());
    EXPECT_TRUE(overlayOnScreen()) << "over an open menu";
    menu().closeMenu();
    settle();

    ASSERT_NE(openAbout(), nullptr) << "Help -> About opens a dialog";
    ASSERT_TRUE(waitUntil([&] { return client().isStandingAside(); }, 30'000)) << "the overlay is not told";
    EXPECT_FALSE(overlayOnScreen());
    EXPECT_TRUE(controller().isVisible()) << "the streamer still wants the overlay";
    EXPECT_TRUE(client().wantsVisible());

    clickClose();
    EXPECT_TRUE(LumoraOverlay::openOverlays(gate->window()).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000)) << "back when the dialog closes";
    EXPECT_TRUE(overlayOnScreen());

    // A main window off the screen, or left for another program's window
    // (the game), shows no dialog: the overlay comes back meanwhile, and
    // makes way again when the streamer returns.
    struct Away {
        const char *name;
        std::function<void(QWidget &)> leave, back;
    };
    QWidget game;
    game.setWindowTitle(QStringLiteral("The game"));
    game.resize(400, 300);
    const Away aways[] = {
        // Back from the tray or the taskbar, the window is the active one.
        {"hidden", [](QWidget &w) { w.hide(); },
         [](QWidget &w) {
             w.show();
             w.window()->activateWindow();
         }},
        {"minimised", [](QWidget &w) { w.showMinimized(); },
         [](QWidget &w) {
             w.showNormal();
             w.window()->activateWindow();
         }},
        {"another window active",
         [&game](QWidget &) {
             game.show();
             game.activateWindow();
         },
         [&game](QWidget &w) {
             w.window()->activateWindow();
             game.hide();
         }},
    };
    for (const Away &away : aways) {
        SCOPED_TRACE(away.name);
        ASSERT_NE(openAbout(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !client().isWindowShown(); }, 30'000));
        away.leave(*gate);
        ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000)) << "the dialog is off the screen";
        EXPECT_TRUE(overlayOnScreen());
        away.back(*gate);
        ASSERT_TRUE(waitUntil([&] { return !client().isWindowShown(); }, 30'000)) << "the dialog is back";
        EXPECT_FALSE(overlayOnScreen());
        clickClose();
        ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000));
    }
}

// "Always on top" switched from the View menu puts the main window above
// everything of its layer: the overlay, told over its link, raises itself
// back above it, each time.
TEST_F(CompactOverlayOverDialogsTest, TheOverlayRaisesItselfWheneverAlwaysOnTopIsSwitched)
{
    showOverlayFromTheMenu();
    struct Raises final : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ZOrderChange)
                ++count;
            return false;
        }
    } raises;
    overlayWindow()->widget()->installEventFilter(&raises);
    for (const bool onTop : {false, true}) {
        const int before = raises.count;
        choose(0, 4 + 36 + 18); // View -> Always on top
        ASSERT_TRUE(waitUntil([&] { return window.preferences().alwaysOnTop == onTop; }, 30'000));
        EXPECT_TRUE(waitUntil([&] { return raises.count > before; }, 30'000))
            << "the overlay raises itself when the main window goes " << (onTop ? "on top" : "off top");
    }
}
