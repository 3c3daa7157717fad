/*
 * Turns the Kick link state and connection status into the content of the Kick card, and presses
 * on the card into runtime calls. describe() reads the state into locals first and fills the
 * texts, pills, notices, main button and menu from them, so one rebuild shows one snapshot. The
 * callbacks it hands over run later and fetch the runtime again. Commands go through
 * startConnectionAction(), apart from cancelling an authorization, which is a direct call, and
 * unlinking goes through a confirmation first.
 */
#include "app/presentation/connections/kick_connection_card.h"

#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/connections/connection_card_actions.h"
#include "app/presentation/connections/connection_status_presentation.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/platform_screen_facade.h"
#include "features/kick/application/kick_platform_connector.h"
#include "ui/design_system/theme/stream_platform_colors.h"

#include <QLabel>

KickConnectionCard::KickConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent)
    : ConnectionCard(context, facade, parent)
{
    // Called here, after the base part is built, because a virtual call made inside the base
    // constructor would not yet reach this class's overrides.
    start();
}

KickRuntimeController &KickConnectionCard::runtime() const { return _facade.kickRuntime(); }

ConnectionPanelContent KickConnectionCard::describe()
{
    KickRuntimeController &kick = runtime();
    const KickPlatformConnector &connector = kick.connector();
    const KickLinkState &link = connector.linkState();
    const std::optional<PlatformConnection> connection = _facade.connectionFor(StreamPlatform::kick);
    // A missing connection becomes unlinked here, so the code below can use status without testing
    // the optional again.
    const PlatformConnectionStatus status = connectionStatusOf(connection);
    const bool busy = kick.busy();
    const bool linked = link.linked();
    const bool linking = connector.isLinking();
    const bool active = isConnectionActive(status);

    ConnectionPanelContent content;
    content.title = QStringLiteral("Kick");
    content.icon = QStringLiteral("assets/svg/kick.svg");
    content.accent = streamPlatformColor(StreamPlatform::kick);
    if (linked) {
        // The display name is preferred, then the channel slug. The generic channel text is used
        // only when the link state has neither.
        content.subtitle = link.displayName() ? *link.displayName()
                           : link.channelSlug() ? *link.channelSlug()
                                                : text("ui.kickChannel_5b1f0e");
        content.subtitleIsName = true;
    } else {
        content.subtitle = text("ui.connectYourKickAccountAndReceiveChat_9d2c41");
    }
    // Only the words are Kick's own. The tone comes from the shared table, so waitingForStream
    // reads differently here but keeps the common colour.
    content.statusLabel = _context.translator.text(kickConnectionStatusLabelKey(status));
    content.statusTone = connectionStatusTone(status);

    // A linked account shows exactly one of these two pills, depending on whether its
    // subscriptions are active; an unlinked one shows neither.
    if (linked) {
        if (link.subscriptionsActive())
            content.pills << ConnectionPill{text("ui.eventsRequested_3a7d20"), LumoraChipTone::info, {}};
        else
            content.pills << ConnectionPill{text("ui.eventsNeedActivation_0c6e5b"), LumoraChipTone::warning, {}};
    }
    addViewerCountPill(content, connection);
    // This test stands outside the linked block, so the pill depends on the reauthorization flag
    // alone.
    if (link.reauthorizationRequired())
        content.pills << ConnectionPill{text("ui.permissionsNeedRenewal_71d4a8"), LumoraChipTone::warning, {}};

    // Added before the last error, so the chat diagnostic comes first among the notices.
    if (kick.chatDiagnostic())
        content.notices << ConnectionNoticeContent{*kick.chatDiagnostic(), QStringLiteral("assets/svg/info.svg"),
                                                   LumoraChipTone::info};
    addLastErrorNotice(content, connection);

    // The builder runs when the dialog opens, after this call has returned, so it captures its own
    // copy of the report. The theme is captured by pointer and has to outlive the content. Without
    // a detail, content.details stays empty and, as no detailsHandler is set here,
    // showsDetailsButton() is false.
    if (const std::optional<QString> &detail = kick.chatDiagnosticDetail()) {
        LumoraThemeScope *theme = &_context.theme;
        const QString report = *detail;
        content.details = [theme, report] {
            // A label rather than LumoraText: the streamer copies this report.
            auto *text = new QLabel(report);
            text->setObjectName(QStringLiteral("kickChatReport"));
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // A plain QLabel does not know the design theme, so its font and text colour are taken
            // from it by hand.
            text->setFont(theme->theme().font(theme->theme().textTheme().bodySmall));
            QPalette colors = text->palette();
            colors.setColor(QPalette::WindowText, theme->theme().palette().textPrimary);
            text->setPalette(colors);
            return QList<QWidget *>{text};
        };
    }

    // The press acts on what this rebuild saw; only the link check is live.
    ConnectionMainAction &action = content.action;
    // A running authorization outranks everything, and a missing link outranks the status. Retry
    // is tested before active here but after it in onPressed, so label and action match only while
    // no status belongs to both groups.
    if (linking)
        action.label = text("ui.cancelAuthorization_4f59df");
    else if (!linked)
        action.label = text("ui.connectKick_e3b0a9");
    else if (connectionNeedsRetry(status))
        action.label = text("ui.retryKick_8f1c55");
    else if (active)
        action.label = text("ui.disconnectKick_2b9e07");
    else
        action.label = text("ui.startListening_6ad3f2");
    // Connect, retry and start listening share the link icon; only a running authorization and an
    // active connection have their own.
    action.icon = linking  ? QStringLiteral("assets/svg/close.svg")
                  : active ? QStringLiteral("assets/svg/stop.svg")
                           : QStringLiteral("assets/svg/link.svg");
    action.variant = active ? LumoraButtonVariant::secondary : LumoraButtonVariant::primary;
    // A busy runtime disables the button, except during an authorization, where it must stay
    // usable as the way to cancel.
    action.enabled = !busy || linking;
    // The three values are captured as copies, since the locals are gone by the time of a press. A
    // card drawn while unlinked calls link(), but if an authorization has started since then, the
    // same press cancels it instead.
    action.onPressed = [this, linked, active, status] {
        KickRuntimeController &controller = runtime();
        if (controller.connector().isLinking())
            controller.cancelLink();
        else if (!linked)
            startConnectionAction(controller.link());
        else if (active)
            startConnectionAction(controller.disconnect());
        else if (connectionNeedsRetry(status))
            startConnectionAction(controller.retry());
        else
            startConnectionAction(controller.connect());
    };

    // Checking and repairing the chat are offered only for a linked account. busy is the value
    // read at the start of this rebuild, so the menu items follow the same snapshot as the main
    // button.
    if (linked) {
        content.menu << LumoraActionMenuItem{text("ui.checkKickChat_41e8c6"), QStringLiteral("assets/svg/info.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().checkChat()); }),
                                             false, false};
        content.menu << LumoraActionMenuItem{
            text("ui.repairKickChat_c07a3d"), QStringLiteral("assets/svg/sync.svg"),
            unlessBusy(busy, [this] { startConnectionAction(runtime().repairChat()); }), false, false};
    }
    // Refresh is added whether or not an account is linked, so the menu is never empty.
    content.menu << LumoraActionMenuItem{text("ui.refreshStatus_ade15a"), QStringLiteral("assets/svg/refresh.svg"),
                                         unlessBusy(busy, [this] { startConnectionAction(runtime().refresh()); }),
                                         false, false};
    // A second linked block keeps the order check, repair, refresh, relink, unlink.
    if (linked) {
        // Relinking uses the same link() call as the first connect, without an unlink before it.
        content.menu << LumoraActionMenuItem{text("ui.relinkKick_5d2f90"), QStringLiteral("assets/svg/sync.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().link()); }),
                                             false, false};
        content.menu << LumoraActionMenuItem{text("ui.unlinkKick_b4a61e"), QStringLiteral("assets/svg/unlink.svg"),
                                             unlessBusy(busy, [this] { unlink(); }), true, true};
    }
    return content;
}

void KickConnectionCard::unlink()
{
    // Opening the confirmation does not itself call the runtime. That call sits in the callback
    // passed last, which fetches the runtime when it runs.
    confirmConnectionAction(this, _context.theme,
                            {text("ui.unlinkKick_9e3c27"),
                             text("ui.theKickChannelWillStopSendingEvents_e60d1b"),
                             text("ui.unlink_0dc291"), QStringLiteral("assets/svg/unlink.svg"),
                             LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().unlink()); });
}

#include "moc_kick_connection_card.cpp"
