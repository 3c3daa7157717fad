#pragma once

#include "app/presentation/connections/connection_card.h"
#include "core/platform/domain/platform_connection_status.h"

class TwitchRuntimeController;

// The Twitch card: links the account in the browser, starts and stops the
// EventSub transport, and shows whether chat is attached.
class TwitchConnectionCard final : public ConnectionCard {
    Q_OBJECT

public:
    TwitchConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent = nullptr);

protected:
    ConnectionPanelContent describe() override;

private:
    // The card's main button: label, look and what a press does.
    ConnectionMainAction mainAction(PlatformConnectionStatus status, bool linked, bool busy);
    void relink();
    void unlink();
    void disconnectTransport();

    TwitchRuntimeController &runtime() const;
};
