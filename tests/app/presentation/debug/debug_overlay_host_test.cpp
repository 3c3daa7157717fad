#include "app/presentation/debug/debug_overlay_host.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_select.h"
#include "app/presentation/debug/dev_tools_panel.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/root_gate.h"
#include "core/common/lumora_exception.h"
#include "support/fake_desktop_core.h"
#include "../shell_fixture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The overlay around a plain page, with the developer-mode switch of the
// test and a switch action that records what it was asked for.
class DebugOverlayTest : public ShellTest {
protected:
    DebugOverlayTest() { context.devTools = &devTools; }

    void makeOverlay(CredentialStore *credentials = nullptr)
    {
        if (!updates)
            makeUpdates();
        page = new QWidget;
        overlay = std::make_unique<DebugOverlayHost>(
            context, credentials, page, auth, *updates, &environment, false,
            [this](AppServerEnvironment target) { return runSwitch(target); }, nullptr);
        overlay->resize(900, 700);
        overlay->show();
        settle();
    }

    QCoro::Task<void> runSwitch(AppServerEnvironment target)
    {
        requested.append(target);
        if (failure)
            throw StateError(*failure);
        co_return;
    }

    void openPanel()
    {
        ASSERT_NE(overlay->launcher(), nullptr);
        click(overlay->launcher());
        settle();
        ASSERT_NE(overlay->panel(), nullptr);
    }

    // Picks an environment in the panel's select the way the user does.
    void choose(AppServerEnvironment target)
    {
        LumoraSelect<AppServerEnvironment> *select = overlay->panel()->environmentSelect();
        QTest::mouseClick(select, Qt::LeftButton);
        settle();
        ASSERT_TRUE(select->isOpen());
        const int row = static_cast<int>(select->items().indexOf(target));
        QTest::mouseClick(select->listWidget(), Qt::LeftButton, {}, QPoint(20, row * 32 + 10));
        settle();
        ASSERT_EQ(select->value(), target);
    }

    DevToolsVisibility devTools;
    AppEnvironmentController environment{store};
    QPointer<QWidget> page;
    std::unique_ptr<DebugOverlayHost> overlay;
    QList<AppServerEnvironment> requested;
    std::optional<QString> failure;
};

} // namespace

TEST_F(DebugOverlayTest, NothingShowsWhileDeveloperModeIsOff)
{
    restoreSignedOut();
    makeOverlay();
    EXPECT_EQ(page->geometry(), overlay->rect()); // the page fills the host
    EXPECT_EQ(overlay->launcher(), nullptr);
    overlay->togglePanel();
    EXPECT_FALSE(overlay->isPanelOpen());
    EXPECT_EQ(overlay->panel(), nullptr);
    EXPECT_EQ(overlay->scrim(), nullptr);
}

TEST_F(DebugOverlayTest, LauncherOpensThePanelAndTheScrimOrTurningOffClosesIt)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    settle();
    LumoraButton *launcher = overlay->launcher();
    ASSERT_NE(launcher, nullptr);
    // Bottom right, 10 from both edges.
    EXPECT_EQ(launcher->geometry().right(), overlay->width() - 10 - 1);
    EXPECT_EQ(launcher->geometry().bottom(), overlay->height() - 10 - 1);

    openPanel();
    ASSERT_NE(overlay->scrim(), nullptr);
    EXPECT_EQ(overlay->panel()->geometry(), QRect(900 - 18 - 420, 18, 420, 700 - 36));
    const QStringList texts = overlay->panel()->shownTexts();
    for (const QString &expected : {QStringLiteral("Production"), QStringLiteral("signedOut"), QStringLiteral("—"),
                                    QStringLiteral("idle"), context.text("ui.desktopCoreIsNotAvailableInThis_8734a4")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join('|').toStdString();

    click(overlay->scrim(), QPoint(20, 20));
    settle();
    EXPECT_FALSE(overlay->isPanelOpen());
    EXPECT_NE(overlay->launcher(), nullptr);

    openPanel();
    devTools.setEnabled(false);
    settle();
    EXPECT_EQ(overlay->launcher(), nullptr);
    EXPECT_EQ(overlay->panel(), nullptr);
    devTools.setEnabled(true);
    settle();
    EXPECT_NE(overlay->launcher(), nullptr);
    EXPECT_FALSE(overlay->isPanelOpen()); // back on with the panel closed
}

TEST_F(DebugOverlayTest, PanelStateFollowsTheGatesNewValues)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    FakeDesktopCore core;
    overlay->setCore(&core);
    EXPECT_TRUE(overlay->panel()->state().coreRunning);
    EXPECT_TRUE(overlay->panel()->shownTexts().contains(context.text("ui.devToolsCoreRunning")));
    // A new page keeps the panel open above it.
    auto *next = new QWidget;
    overlay->setPage(next);
    settle();
    EXPECT_TRUE(overlay->isPanelOpen());
    EXPECT_EQ(next->geometry(), overlay->rect());
    delete page;
    overlay->setCore(nullptr);
    EXPECT_FALSE(overlay->panel()->state().coreRunning);
}

struct DevPanelWidthCase {
    int window;
    int panel;
};

class DebugOverlayWidthTest : public DebugOverlayTest, public ::testing::WithParamInterface<DevPanelWidthCase> {};

TEST_P(DebugOverlayWidthTest, PanelWidthFollowsTheWindow)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    overlay->resize(GetParam().window, 600);
    settle();
    EXPECT_EQ(overlay->panel()->width(), GetParam().panel);
    EXPECT_EQ(overlay->panel()->geometry().right(), GetParam().window - 18 - 1);
}

INSTANTIATE_TEST_SUITE_P(Widths, DebugOverlayWidthTest,
                         ::testing::Values(DevPanelWidthCase{456, 420}, DevPanelWidthCase{455, 423},
                                           DevPanelWidthCase{300, 268}));

TEST_F(DebugOverlayTest, SwitchButtonAsksForTheChosenEnvironmentAndIsOffWhileSwitching)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    DevToolsPanel *panel = overlay->panel();
    // The active environment is production: asking for it does nothing.
    EXPECT_FALSE(panel->switchButton()->isEnabled());
    click(panel->switchButton());
    awaitTask(overlay->switchToChosenEnvironment());
    settle();
    EXPECT_TRUE(requested.isEmpty());

    choose(AppServerEnvironment::local);
    click(panel->switchButton());
    settle();
    EXPECT_EQ(requested, QList<AppServerEnvironment>{AppServerEnvironment::local});

    overlay->setSwitchingEnvironment(true);
    EXPECT_FALSE(panel->switchButton()->isEnabled());
    EXPECT_FALSE(panel->environmentSelect()->isEnabled());
    EXPECT_TRUE(panel->shownTexts().contains(context.text("ui.switchingServerAndRestoringItsSavedSession_027ceb")));
    click(panel->switchButton());
    awaitTask(overlay->switchToChosenEnvironment());
    EXPECT_EQ(requested.size(), 1);

    overlay->setSwitchingEnvironment(false);
    EXPECT_TRUE(panel->switchButton()->isEnabled());
    EXPECT_FALSE(panel->shownTexts().contains(context.text("ui.switchingServerAndRestoringItsSavedSession_027ceb")));
}

TEST_F(DebugOverlayTest, NoSwitchWhileTheAccountIsRestoringOrSigningIn)
{
    makeOverlay(); // the account is still restoring
    devTools.setEnabled(true);
    openPanel();
    EXPECT_FALSE(overlay->panel()->environmentSelect()->isEnabled());
    restoreSignedOut();
    settle();
    EXPECT_TRUE(overlay->panel()->environmentSelect()->isEnabled());
    choose(AppServerEnvironment::local);
    EXPECT_TRUE(overlay->panel()->switchButton()->isEnabled());
}

TEST_F(DebugOverlayTest, AFailedSwitchShowsItsErrorUntilTheNextAttempt)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    choose(AppServerEnvironment::local);
    failure = QStringLiteral("local server down");
    click(overlay->panel()->switchButton());
    settle();
    const QString shown = QStringLiteral("Could not switch server: Bad state: local server down");
    EXPECT_EQ(overlay->panel()->state().switchError, shown);
    EXPECT_TRUE(overlay->panel()->shownTexts().contains(shown));
    ASSERT_FALSE(toasts.entries().isEmpty());
    EXPECT_EQ(toasts.entries().last().message, shown);

    failure.reset();
    click(overlay->panel()->switchButton());
    settle();
    EXPECT_EQ(requested.size(), 2);
    EXPECT_FALSE(overlay->panel()->state().switchError.has_value());
}

struct DevModeRestoreCase {
    const char *name;
    std::optional<QString> stored;
    bool readFails;
    bool on;
};

class DebugOverlayRestoreTest : public DebugOverlayTest, public ::testing::WithParamInterface<DevModeRestoreCase> {};

TEST_P(DebugOverlayRestoreTest, DeveloperModeComesBackFromTheSecureStore)
{
    const DevModeRestoreCase &row = GetParam();
    restoreSignedOut();
    store.clearLog();
    if (row.stored)
        store.setValue(QString::fromLatin1(DebugOverlayHost::visibilityKey), *row.stored);
    store.setValue(QString::fromLatin1(DebugOverlayHost::legacyVisibilityKey), QStringLiteral("true"));
    if (row.readFails)
        store.failNext(FakeCredentialStore::Operation::read);
    makeOverlay(&store);
    ASSERT_TRUE(waitUntil([&] {
        return store.count(FakeCredentialStore::Operation::read) > 0 && (row.readFails || store.count(FakeCredentialStore::Operation::remove) > 0);
    }));
    settle();
    EXPECT_EQ(devTools.isEnabled(), row.on);
    EXPECT_EQ(overlay->launcher() != nullptr, row.on);
    if (!row.readFails) {
        EXPECT_FALSE(store.contains(QString::fromLatin1(DebugOverlayHost::legacyVisibilityKey)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stored, DebugOverlayRestoreTest,
    ::testing::Values(DevModeRestoreCase{"True", QStringLiteral("true"), false, true},
                      DevModeRestoreCase{"False", QStringLiteral("false"), false, false},
                      DevModeRestoreCase{"Capitals", QStringLiteral("TRUE"), false, false},
                      DevModeRestoreCase{"Missing", std::nullopt, false, false},
                      DevModeRestoreCase{"ReadFails", QStringLiteral("true"), true, false}),
    [](const ::testing::TestParamInfo<DevModeRestoreCase> &row) { return std::string(row.param.name); });

// The open panel over the sign-in flow, in both themes.
class DebugOverlayScreenshotTest : public DebugOverlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DebugOverlayScreenshotTest, OpenPanel)
{
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(GetParam() ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    makeUpdates();
    restoreSignedOut();
    RootGate gate(context, auth, window, *updates, {}, [] { return QStringLiteral("en"); },
                  RootGateDeveloperTools{&environment, nullptr, [](AppServerEnvironment) -> QCoro::Task<void> { co_return; }, {}});
    gate.resize(1180, 760);
    gate.show();
    devTools.setEnabled(true);
    settle();
    ASSERT_NE(gate.overlayHost()->launcher(), nullptr);
    click(gate.overlayHost()->launcher());
    settle();
    ASSERT_NE(gate.overlayHost()->panel(), nullptr);

    const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
    QDir().mkpath(directory);
    QImage image(gate.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    gate.render(&painter);
    painter.end();
    const QString file =
        QStringLiteral("%1/developer_panel_%2.png").arg(directory, GetParam() ? QStringLiteral("dark") : QStringLiteral("light"));
    ASSERT_TRUE(image.save(file)) << file.toStdString();
    // The panel is drawn over the dimmed page: its card differs from the scrim beside it.
    const QPoint inPanel = gate.overlayHost()->panel()->geometry().center() * 2;
    const QPoint inScrim(40, 40);
    EXPECT_NE(image.pixel(inPanel), image.pixel(inScrim));
}

INSTANTIATE_TEST_SUITE_P(Themes, DebugOverlayScreenshotTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &theme) {
                             return std::string(theme.param ? "dark" : "light");
                         });
