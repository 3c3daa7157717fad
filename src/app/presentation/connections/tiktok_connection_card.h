#pragma once

#include "app/presentation/connections/connection_card.h"
#include "core/platform/domain/platform_connection_status.h"

#include <QWidget>

class DevToolsVisibility;
class LumoraSwitch;
class TikTokRuntimeController;

// The automation row of the TikTok details: connect TikTok by itself when
// YouTube or Twitch goes LIVE. Redraws on every change of the facade.
class TikTokAutoConnectSetting final : public QWidget {
    Q_OBJECT

public:
    TikTokAutoConnectSetting(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent = nullptr);
    LumoraSwitch *toggle() const { return _switch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    const ShellContext &_context;
    PlatformScreenFacade &_facade;
    class LumoraText *_description;
    LumoraSwitch *_switch;
};

// The TikTok card: links the account, starts and stops the LIVE connection,
// holds the automation switch and, in developer mode, the test connection to
// any public username (test mode while a test target is set).
class TikTokConnectionCard final : public ConnectionCard {
    Q_OBJECT

public:
    TikTokConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, DevToolsVisibility &devTools,
                         QWidget *parent = nullptr);

    // Opens the username dialog and connects to that user's LIVE.
    void startTestConnection();

protected:
    ConnectionPanelContent describe() override;

private:
    ConnectionMainAction mainAction(PlatformConnectionStatus status, bool linked, bool reauthorizationRequired,
                                    bool busy);
    QCoro::Task<void> runTestConnection();
    void relink();
    void unlink();
    void resetTestUser();
    void disconnectLive();

    TikTokRuntimeController &runtime() const;

    DevToolsVisibility &_devTools;
};
