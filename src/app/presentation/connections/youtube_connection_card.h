#pragma once

#include "app/presentation/connections/connection_card.h"
#include "core/platform/domain/platform_connection_status.h"

#include <QString>

#include <optional>

class YouTubeRuntimeController;

// The YouTube card: links the channel, starts and stops the live chat, and
// offers the broadcast chooser by itself when the connector waits for the
// streamer's choice. The only card with state: whether its dialog is open
// and which set of broadcasts it last offered.
class YouTubeConnectionCard final : public ConnectionCard {
    Q_OBJECT

public:
    YouTubeConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent = nullptr);

    bool isDialogOpen() const { return _dialogOpen; }
    const std::optional<QString> &offeredSignature() const { return _offeredSignature; }
    // Opens the details (or, in selection mode, the chooser) unless one of
    // this card's dialogs is open or the card is not on screen.
    QCoro::Task<void> openDialog(bool selectionMode);

protected:
    ConnectionPanelContent describe() override;
    void afterRebuild() override;

private:
    ConnectionMainAction mainAction(PlatformConnectionStatus status, bool linked, bool busy, bool selectionNeeded,
                                    qsizetype offered);
    QCoro::Task<void> connectAndChoose();
    void offerChooser();
    bool isOnScreen() const;
    void relink();
    void unlink();
    void disconnectTransport();

    YouTubeRuntimeController &runtime() const;

    bool _dialogOpen = false;
    std::optional<QString> _offeredSignature;
};
