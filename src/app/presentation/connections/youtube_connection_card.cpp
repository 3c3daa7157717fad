/*
 * Fills the YouTube card from the connector's state, chooses its main button and opens the
 * broadcast dialog, either on a press or by itself when a choice becomes necessary. `describe`
 * gathers the content, and `afterRebuild` then lets `offerChooser` decide whether to bring up the
 * dialog. `_dialogOpen` keeps the card to one dialog at a time, while `_offeredSignature`
 * remembers which list was last offered, so that a dismissed chooser doesn't return on the next
 * rebuild. Relinking, unlinking and disconnecting ask for confirmation before they reach the
 * runtime controller.
 */
#include "app/presentation/connections/youtube_connection_card.h"

#include "app/presentation/connections/connection_card_actions.h"
#include "app/presentation/connections/connection_status_presentation.h"
#include "app/presentation/connections/youtube_broadcast_details_dialog.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/platform_screen_facade.h"
#include "app/runtime/youtube_runtime_controller.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "ui/design_system/theme/stream_platform_colors.h"

#include <QPointer>
#include <QStringList>

YouTubeConnectionCard::YouTubeConnectionCard(const ShellContext &context, PlatformScreenFacade &facade,
                                             QWidget *parent)
    : ConnectionCard(context, facade, parent)
{
    // Runs in this constructor's body because virtual calls made while the base is under
    // construction would not yet reach this class's `describe`.
    start();
}

YouTubeRuntimeController &YouTubeConnectionCard::runtime() const { return _facade.youtubeRuntime(); }

// Qt reports a widget as visible only if its ancestors are too, so a card on a hidden page counts
// as off screen.
bool YouTubeConnectionCard::isOnScreen() const { return isVisible(); }

ConnectionPanelContent YouTubeConnectionCard::describe()
{
    YouTubeRuntimeController &youtube = runtime();
    const YouTubePlatformConnector &connector = youtube.connector();
    const YouTubeLinkState &link = connector.linkState();
    const std::optional<PlatformConnection> connection = _facade.connectionFor(StreamPlatform::youtube);
    const PlatformConnectionStatus status = connectionStatusOf(connection);
    const bool busy = youtube.busy();
    const bool linked = link.linked;
    const bool selectionNeeded = youtubeNeedsBroadcastSelection(_facade);

    ConnectionPanelContent content;
    content.title = QStringLiteral("YouTube");
    content.icon = QStringLiteral("assets/svg/youtube.svg");
    content.accent = streamPlatformColor(StreamPlatform::youtube);
    const std::optional<QString> name = link.bestName();
    // A name made only of spaces counts as no name, and the invitation to connect is shown
    // instead. The name itself is displayed untrimmed.
    content.subtitleIsName = name && !name->trimmed().isEmpty();
    content.subtitle = content.subtitleIsName ? *name : text("ui.connectYouTubeToReceiveLiveChatAnd_93057e");
    content.statusLabel = _context.translator.text(connectionStatusLabelKey(status));
    content.statusTone = connectionStatusTone(status);

    addViewerCountPill(content, connection);
    if (linked)
        content.pills << ConnectionPill{text("ui.liveChatFollows_9f7cda"), LumoraChipTone::neutral, {}};
    // Independent of `linked`, so the renewal warning can appear beside either state.
    if (link.reauthorizationRequired)
        content.pills << ConnectionPill{text("ui.authorizationNeedsRenewal_545c69"), LumoraChipTone::warning, {}};

    // While a choice is needed the chooser stands in for the connector's
    // "several broadcasts" message.
    if (!selectionNeeded)
        addLastErrorNotice(content, connection);

    content.action = mainAction(status, linked, busy, selectionNeeded, connector.broadcasts().size());
    // Only a linked account gets the details view, opened with the wording for browsing rather
    // than choosing.
    if (linked)
        content.detailsHandler = [this] { startConnectionAction(openDialog(false)); };

    if (!linked) {
        content.menu << LumoraActionMenuItem{text("ui.refreshStatus_ade15a"), QStringLiteral("assets/svg/refresh.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().refresh()); }),
                                             false, false};
    } else {
        content.menu << LumoraActionMenuItem{text("ui.relinkYouTube_886067"), QStringLiteral("assets/svg/sync.svg"),
                                             unlessBusy(busy, [this] { relink(); }), false, false};
        content.menu << LumoraActionMenuItem{text("ui.unlinkYouTube_964325"), QStringLiteral("assets/svg/unlink.svg"),
                                             unlessBusy(busy, [this] { unlink(); }), true, true};
    }
    return content;
}

// The order of the tests sets the priority: cancel a running authorization, then link, then choose
// a broadcast, and only then the transport actions.
ConnectionMainAction YouTubeConnectionCard::mainAction(PlatformConnectionStatus status, bool linked, bool busy,
                                                       bool selectionNeeded, qsizetype offered)
{
    // Tested before `linked`, so a relink in progress offers cancelling as well.
    if (runtime().connector().isLinking())
        return cancelAuthorizationAction([this] { runtime().cancelLink(); });
    if (!linked)
        return linkAction(busy, text("ui.linkYouTube_f2d3ca"), text("ui.openingYouTube_b3f5e0"),
                          [this] { startConnectionAction(runtime().link()); });
    // With three broadcasts on offer the label receives the count 3. This replaces the transport
    // button until a choice is made.
    if (selectionNeeded)
        return {text("ui.chooseBroadcastCount", {{QStringLiteral("count"), QString::number(offered)}}),
                QStringLiteral("assets/svg/video.svg"), LumoraButtonVariant::primary, !busy,
                [this] { startConnectionAction(openDialog(true)); }};
    // Retry acts at once, disconnect asks first, and connect goes on to the chooser if the
    // connection turns out to need a choice.
    return transportAction(status, busy,
                           {text("ui.retryYouTube_100e48"), text("ui.disconnectLiveTransport_4157be"),
                            text("ui.connectYouTube_eeb0d8"), [this] { startConnectionAction(runtime().retry()); },
                            [this] { disconnectTransport(); },
                            [this] { startConnectionAction(connectAndChoose()); }});
}

void YouTubeConnectionCard::afterRebuild() { offerChooser(); }

void YouTubeConnectionCard::offerChooser()
{
    if (!youtubeNeedsBroadcastSelection(_facade)) {
        // Forgetting the list here means the same broadcasts are offered again if a choice becomes
        // necessary later.
        _offeredSignature.reset();
        return;
    }
    QStringList ids;
    for (const YouTubeLiveBroadcast &broadcast : runtime().connector().broadcasts())
        ids << broadcast.id;
    // Ids "a" and "b" give "a|b". A broadcast added, removed or moved changes the text and so
    // counts as a new offer.
    const QString signature = ids.join(QLatin1Char('|'));
    // The open dialog redraws itself with the new list, so the list is noted as offered and won't
    // pop up again after closing.
    if (_dialogOpen) {
        _offeredSignature = signature;
        return;
    }
    if (_offeredSignature == signature)
        return;
    // Recorded before the call is queued, so further rebuilds with the same list don't queue a
    // second one.
    _offeredSignature = signature;
    // After the frame in progress: the card must be laid out and shown first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because the card may have been hidden, a dialog opened or a choice
            // made before the queued call runs. Qt drops the call if the card is destroyed first.
            if (isOnScreen() && !_dialogOpen && youtubeNeedsBroadcastSelection(_facade))
                startConnectionAction(openDialog(true));
        },
        Qt::QueuedConnection);
}

// Returns without opening anything if a dialog is already up or the card is off screen. Otherwise
// it finishes when the dialog closes.
QCoro::Task<void> YouTubeConnectionCard::openDialog(bool selectionMode)
{
    if (_dialogOpen || !isOnScreen())
        co_return;
    const QPointer<YouTubeConnectionCard> self(this);
    // Set before the wait, so a second request made while the dialog is open stops at the check
    // above.
    _dialogOpen = true;
    try {
        co_await YouTubeBroadcastDetailsDialog::show(this, _context, _facade, selectionMode);
    } catch (...) {
        // The flag must be cleared on failure too, or the card would refuse to open a dialog from
        // then on. The card may itself be gone by now, hence the guard; the exception still goes
        // on to the caller.
        if (self)
            _dialogOpen = false;
        throw;
    }
    if (self)
        _dialogOpen = false;
}

QCoro::Task<void> YouTubeConnectionCard::connectAndChoose()
{
    const QPointer<YouTubeConnectionCard> self(this);
    co_await runtime().connect();
    // `self` comes first because the card may have been destroyed while connecting. A rebuild
    // during the wait may also have opened the chooser through `offerChooser`, in which case there
    // is nothing left to do.
    if (!self || !isOnScreen() || _dialogOpen || !youtubeNeedsBroadcastSelection(_facade))
        co_return;
    co_await openDialog(true);
}

// Once confirmed, this runs the same `link` call as linking for the first time.
void YouTubeConnectionCard::relink()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.relinkYouTube_f6f31b"), text("ui.lumoraWillStopTheCurrentYouTubeLive_6f43ad"),
                             text("ui.relink_72a320"), QStringLiteral("assets/svg/sync.svg"),
                             LumoraButtonVariant::primary},
                            [this] { startConnectionAction(runtime().link()); });
}

void YouTubeConnectionCard::unlink()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.unlinkYouTube_8717bd"), text("ui.thisRemovesTheLinkedYouTubeChannelFrom_24b85f"),
                             text("ui.unlink_0dc291"), QStringLiteral("assets/svg/unlink.svg"),
                             LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().unlink()); });
}

// Confirmed first, then stops the connection through `disconnect`, a separate call from the
// `unlink` used by the menu entry.
void YouTubeConnectionCard::disconnectTransport()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.disconnectYouTubeLiveTransport_63f97f"),
                             text("ui.lumoraWillStopReceivingYouTubeLiveChat_f25af7"), text("ui.disconnect_ed28e0"),
                             QStringLiteral("assets/svg/stop.svg"), LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().disconnect()); });
}

#include "moc_youtube_connection_card.cpp"
