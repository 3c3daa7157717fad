#pragma once

#include "app/presentation/connections/connection_card.h"

class KickRuntimeController;

// The Kick card: links the channel, starts and stops listening, and runs
// the chat webhook check and repair. Its texts are the interface
// language's, as on the other three cards.
class KickConnectionCard final : public ConnectionCard {
    Q_OBJECT

public:
    KickConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent = nullptr);

protected:
    ConnectionPanelContent describe() override;

private:
    void unlink();
    KickRuntimeController &runtime() const;
};
