/*
 * Builds the Twitch connection card. describe() combines the facade's connection, the connector's
 * link state and its last EventSub attach report into one panel description, with the main button
 * chosen by mainAction(). Buttons and menu entries call the Twitch runtime, and relinking,
 * unlinking and disconnecting ask for confirmation first. The card keeps no state of its own, so
 * what it shows is as fresh as the last describe() call.
 */
#include "app/presentation/connections/twitch_connection_card.h"

#include "app/presentation/connections/connection_card_actions.h"
#include "app/presentation/connections/connection_status_presentation.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/platform_screen_facade.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "ui/design_system/theme/stream_platform_colors.h"

TwitchConnectionCard::TwitchConnectionCard(const ShellContext &context, PlatformScreenFacade &facade,
                                           QWidget *parent)
    : ConnectionCard(context, facade, parent)
{
    // Called here and not in the base constructor, during which a virtual describe() would not
    // reach this class yet.
    start();
}

TwitchRuntimeController &TwitchConnectionCard::runtime() const { return _facade.twitchRuntime(); }

// Reads link state and report by reference for this call only. Whatever the details need later is
// copied into their builder; the button and menu handlers ask runtime() again.
ConnectionPanelContent TwitchConnectionCard::describe()
{
    TwitchRuntimeController &twitch = runtime();
    const TwitchPlatformConnector &connector = twitch.connector();
    const TwitchLinkState &link = connector.linkState();
    const std::optional<PlatformConnection> connection = _facade.connectionFor(StreamPlatform::twitch);
    const PlatformConnectionStatus status = connectionStatusOf(connection);
    const std::optional<TwitchEventSubAttachReport> &report = connector.lastAttachReport();
    const bool busy = twitch.busy();
    const bool linked = link.linked();

    ConnectionPanelContent content;
    content.title = QStringLiteral("Twitch");
    content.icon = QStringLiteral("assets/svg/twitch.svg");
    content.accent = streamPlatformColor(StreamPlatform::twitch);
    const std::optional<QString> name = link.bestName();
    // Decides the next line too: the name is read only when it exists and is not blank, otherwise
    // the subtitle is the invitation to connect.
    content.subtitleIsName = name && !name->trimmed().isEmpty();
    content.subtitle = content.subtitleIsName ? *name : text("ui.connectTwitchToReceiveChatAndStream_a2f178");
    content.statusLabel = _context.translator.text(connectionStatusLabelKey(status));
    content.statusTone = connectionStatusTone(status);

    addViewerCountPill(content, connection);
    // The chat pill has four outcomes. A report decides first: success when the critical
    // subscriptions are attached, a warning when not. Without a report, a linked account gets the
    // neutral pill, since nothing is known yet about its chat, and an unlinked one gets none.
    if (report) {
        if (report->criticalAttached)
            content.pills << ConnectionPill{text("ui.chatConnected_1788bb"), LumoraChipTone::success, {}};
        else
            content.pills << ConnectionPill{text("ui.chatUnavailable_726134"), LumoraChipTone::warning, {}};
    } else if (linked) {
        content.pills << ConnectionPill{text("ui.chatEventSub_2c85e6"), LumoraChipTone::neutral, {}};
    }
    // Added independently of the chat pill, so both can stand side by side.
    if (link.reauthorizationRequired())
        content.pills << ConnectionPill{text("ui.authorizationNeedsRenewal_545c69"), LumoraChipTone::warning, {}};

    addLastErrorNotice(content, connection);

    content.action = mainAction(status, linked, busy);

    // The details describe the authorization, so an unlinked card leaves the builder unset.
    if (linked) {
        QList<ConnectionPill> pills;
        // Exactly one scope takes the singular key; 0 and 5 both take the plural.
        pills << ConnectionPill{
            text(link.scopes().size() == 1 ? "ui.oauthScope" : "ui.oauthScopes",
                 {{QStringLiteral("count"), QString::number(link.scopes().size())}}),
            LumoraChipTone::neutral,
            {}};
        // Subscriptions that were already attached count as active. With 3 newly attached, 5
        // attached before and a total of 9, the pill shows 8 of 9. Its tone depends on the
        // failures alone: one failed gives the warning, however many are active.
        if (report)
            pills << ConnectionPill{
                text("ui.eventSubCount",
                     {{QStringLiteral("active"), QString::number(report->attached + report->alreadyAttached)},
                      {QStringLiteral("total"), QString::number(report->total)}}),
                report->failed != 0 ? LumoraChipTone::warning : LumoraChipTone::success,
                {}};
        // Optional permissions are mentioned only while the authorization is still good; when it
        // needs renewal, that notice comes first.
        if (!link.reauthorizationRequired() && link.scopeUpgradeAvailable())
            pills << ConnectionPill{text("ui.optionalPermissionsAvailable_6e4541"), LumoraChipTone::info, {}};
        // Only the theme is held by pointer and must outlive the builder. Pills and texts are
        // copied, so the details show the state of this describe() call, not that of the moment
        // the dialog opens.
        LumoraThemeScope *theme = &_context.theme;
        const QString title = text("ui.account_85dfa3");
        const QString subtitle = text("ui.authorizationAndStreamEventAvailability_73fcdf");
        content.details = [theme, pills, title, subtitle] {
            return QList<QWidget *>{new ConnectionSection(*theme, newConnectionPillRow(*theme, pills), title,
                                                          subtitle, QStringLiteral("assets/svg/settings.svg"))};
        };
    }

    // The two menus exclude each other: an unlinked card can only refresh its status, a linked one
    // can relink or unlink. Linking for the first time is left to the main button.
    if (!linked) {
        content.menu << LumoraActionMenuItem{text("ui.refreshStatus_ade15a"), QStringLiteral("assets/svg/refresh.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().refresh()); }),
                                             false, false};
    } else {
        content.menu << LumoraActionMenuItem{text("ui.relinkTwitch_57feec"), QStringLiteral("assets/svg/sync.svg"),
                                             unlessBusy(busy, [this] { relink(); }), false, false};
        content.menu << LumoraActionMenuItem{text("ui.unlinkTwitch_57b056"), QStringLiteral("assets/svg/unlink.svg"),
                                             unlessBusy(busy, [this] { unlink(); }), true, true};
    }
    return content;
}

// The first case that fits wins: authorization in progress, not linked, then the live transport by
// its status.
ConnectionMainAction TwitchConnectionCard::mainAction(PlatformConnectionStatus status, bool linked, bool busy)
{
    // Stands first and ignores busy, so the authorization can still be cancelled while it runs. An
    // account being relinked is still caught here before its transport is considered.
    if (runtime().connector().isLinking())
        return cancelAuthorizationAction([this] { runtime().cancelLink(); });
    if (!linked)
        return linkAction(busy, text("ui.linkTwitch_047580"), text("ui.openingTwitch_b1db89"),
                          [this] { startConnectionAction(runtime().link()); });
    // The texts and handlers go in the same order: retry, disconnect, connect. They must be kept
    // in step, or a label would start another action. Only disconnecting goes through a question.
    return transportAction(status, busy,
                           {text("ui.retryTwitch_3d8a65"), text("ui.disconnectLiveTransport_4157be"),
                            text("ui.connectTwitch_25f866"), [this] { startConnectionAction(runtime().retry()); },
                            [this] { disconnectTransport(); },
                            [this] { startConnectionAction(runtime().connect()); }});
}

// Runs the same link() as the first linking, but asks beforehand because the current live
// connection stops.
void TwitchConnectionCard::relink()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.relinkTwitch_357e63"), text("ui.lumoraWillStopTheCurrentTwitchLive_b5b6b7"),
                             text("ui.relink_72a320"), QStringLiteral("assets/svg/sync.svg"),
                             LumoraButtonVariant::primary},
                            [this] { startConnectionAction(runtime().link()); });
}

// Shown in the danger look, as it removes the linked account; disconnectTransport() is the choice
// that does not call unlink().
void TwitchConnectionCard::unlink()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.unlinkTwitch_eef55d"), text("ui.thisRemovesTheLinkedTwitchAccountFrom_e3622b"),
                             text("ui.unlink_0dc291"), QStringLiteral("assets/svg/unlink.svg"),
                             LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().unlink()); });
}

// Stops the live transport through disconnect() only. The link is not removed by this handler, so
// connecting again is a matter of the main button.
void TwitchConnectionCard::disconnectTransport()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.disconnectTwitchLiveTransport_8b2ddc"),
                             text("ui.lumoraWillStopReceivingTwitchChatEventSub_e5f73d"), text("ui.disconnect_ed28e0"),
                             QStringLiteral("assets/svg/stop.svg"), LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().disconnect()); });
}

#include "moc_twitch_connection_card.cpp"
