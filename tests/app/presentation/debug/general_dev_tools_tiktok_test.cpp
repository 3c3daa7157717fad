#include "../../runtime/platform_runtime_rig.h"
#include "../shell_fixture.h"
#include "app/presentation/debug/debug_overlay_host.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/debug/widgets/general_dev_tools.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "support/fake_desktop_core.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>
#include <QTest>

namespace {

// The account's core as the general tab reads it: the rig's real TikTok
// runtime controller over the real connector. `shownStatus` stands in a
// status the connector only reaches with a stream (waiting for it to start).
class TikTokSwitchCore final : public FakeDesktopCore {
public:
    explicit TikTokSwitchCore(PlatformRuntimeRig &rig) : _rig(rig) {}

    TikTokRuntimeController *tiktokRuntimeController() const override { return _rig.tiktokRuntime.get(); }
    std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const override
    {
        if (platform != StreamPlatform::tiktok)
            return FakeDesktopCore::connectionFor(platform);
        const PlatformConnection connection = _rig.tiktok().connection();
        return shownStatus ? connection.copyWith({.status = shownStatus}) : connection;
    }

    std::optional<PlatformConnectionStatus> shownStatus;

private:
    PlatformRuntimeRig &_rig;
};

struct TikTokSwitchCase {
    const char *name;
    // The connector is connected to its service first.
    bool connected;
    std::optional<PlatformConnectionStatus> shownStatus;
    // The switch takes the connection down and brings it back.
    bool reconnects;
};

// The developer panel open on its general tab over a linked TikTok account
// whose connector talks to the fake connector service.
class GeneralTabTikTokSwitchTest : public ShellTest, public ::testing::WithParamInterface<TikTokSwitchCase> {
protected:
    GeneralTabTikTokSwitchTest()
    {
        context.devTools = &devTools;
        rig.tiktokApi.setStatus(FakeTikTokApi::linkedStatus());
        rig.tiktokService.setRoom(QStringLiteral("room-1"));
        awaitTask(rig.tiktokRuntime->initialize());
        restoreSignedOut();
        makeUpdates();
        overlay = std::make_unique<DebugOverlayHost>(
            context, nullptr, new QWidget, auth, *updates, &environment, false,
            [](AppServerEnvironment) -> QCoro::Task<void> { co_return; }, &core);
        overlay->resize(900, 700);
        overlay->show();
        devTools.setEnabled(true);
        settle();
        click(overlay->launcher());
        settle();
    }

    GeneralDevTools *general() const { return overlay->generalTab(); }

    // The service's room shows a chat message on the connection of that
    // number: the connector's live check passes and TikTok is connected.
    void confirmLive(int connection)
    {
        ASSERT_TRUE(rig.tiktokService.waitForConnections(connection));
        ASSERT_TRUE(waitUntil([&] { return rig.tiktok().transportDiagnostic().has_value(); }));
        rig.tiktokService.sendEvent(
            Json{{"type", "chat"},
                 {"roomId", "room-1"},
                 {"sourceEventId", QStringLiteral("chat-%1").arg(connection)},
                 {"payload", {{"comment", "hi"}, {"user", {{"userId", "u1"}, {"nickname", "Viewer"}}}}}});
        ASSERT_TRUE(waitUntil([&] { return rig.tiktok().connection().status() == PlatformConnectionStatus::connected; }));
    }

    // Opens the TikTok connector select and clicks the environment's row,
    // as a hand does; what the choice starts is not waited for.
    void choose(TikTokConnectorEnvironment target)
    {
        LumoraSelect<TikTokConnectorEnvironment> *select = general()->tiktokSelect();
        QTest::mouseClick(select, Qt::LeftButton);
        settle();
        ASSERT_TRUE(select->isOpen());
        const int row = static_cast<int>(select->items().indexOf(target));
        QTest::mouseClick(select->listWidget(), Qt::LeftButton, {}, QPoint(20, row * 32 + 10));
    }

    PlatformRuntimeRig rig{clock};
    TikTokSwitchCore core{rig};
    DevToolsVisibility devTools;
    AppEnvironmentController environment{store};
    std::unique_ptr<DebugOverlayHost> overlay;
};

TEST_P(GeneralTabTikTokSwitchTest, ChoosingTheLocalConnectorReconnectsOnlyAnActiveTikTok)
{
    const TikTokSwitchCase &row = GetParam();
    if (row.connected) {
        QCoro::Task<void> connecting = rig.tiktokRuntime->connect();
        confirmLive(1);
        awaitTask(std::move(connecting));
    }
    core.shownStatus = row.shownStatus;
    const int connections = rig.tiktokService.connectionCount();
    QList<PlatformConnectionStatus> statuses;
    QObject::connect(&rig.tiktok(), &PlatformConnector::connectionChanged, overlay.get(),
                     [&statuses](const PlatformConnection &connection) { statuses << connection.status(); });
    const QString notice = context.text("ui.switchingTikTokConnector_f3a37a");

    // Production is the connector in use: choosing it does nothing, the tab
    // is not even built again.
    QPointer<LumoraSelect<TikTokConnectorEnvironment>> shown = general()->tiktokSelect();
    choose(TikTokConnectorEnvironment::production);
    settle();
    EXPECT_EQ(general()->tiktokSelect(), shown.data());
    EXPECT_FALSE(general()->shownTexts().contains(notice));
    EXPECT_TRUE(statuses.isEmpty());

    choose(TikTokConnectorEnvironment::local);
    if (row.reconnects) {
        // The connection is still going down: the select is off, the notice
        // shows, and a second choice starts nothing.
        EXPECT_TRUE(general()->isSwitchingTikTokConnector());
        EXPECT_FALSE(general()->tiktokSelect()->isEnabled());
        EXPECT_TRUE(general()->shownTexts().contains(notice));
        awaitTask(general()->changeTikTokConnectorEnvironment(TikTokConnectorEnvironment::local));
        confirmLive(connections + 1);
    }
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !general()->isSwitchingTikTokConnector();
    }));
    EXPECT_EQ(general()->tiktokConnectorError(), std::nullopt);
    EXPECT_FALSE(general()->shownTexts().contains(notice));
    EXPECT_TRUE(general()->tiktokSelect()->isEnabled());
    if (!row.reconnects) {
        EXPECT_TRUE(statuses.isEmpty()) << "no disconnect and no retry";
        EXPECT_EQ(rig.tiktokService.connectionCount(), connections);
        return;
    }
    // Down first (a linked account's connector is ready again), then back
    // through the connector chosen now: one new connection to the service.
    const qsizetype down = statuses.indexOf(PlatformConnectionStatus::ready);
    ASSERT_GE(down, 0) << "the switch never disconnected";
    EXPECT_GT(statuses.lastIndexOf(PlatformConnectionStatus::connected), down);
    EXPECT_EQ(rig.tiktokService.connectionCount(), connections + 1);
}

INSTANTIATE_TEST_SUITE_P(
    TikTokStates, GeneralTabTikTokSwitchTest,
    ::testing::Values(TikTokSwitchCase{"notConnected", false, std::nullopt, false},
                      TikTokSwitchCase{"connected", true, std::nullopt, true},
                      TikTokSwitchCase{"waitingForStream", true, PlatformConnectionStatus::waitingForStream, true},
                      TikTokSwitchCase{"retryAvailable", true, PlatformConnectionStatus::retryAvailable, false}),
    [](const ::testing::TestParamInfo<TikTokSwitchCase> &param) { return std::string(param.param.name); });

} // namespace
