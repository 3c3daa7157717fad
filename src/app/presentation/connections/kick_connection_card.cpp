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
    start();
}

KickRuntimeController &KickConnectionCard::runtime() const { return _facade.kickRuntime(); }

ConnectionPanelContent KickConnectionCard::describe()
{
    KickRuntimeController &kick = runtime();
    const KickPlatformConnector &connector = kick.connector();
    const KickLinkState &link = connector.linkState();
    const std::optional<PlatformConnection> connection = _facade.connectionFor(StreamPlatform::kick);
    const PlatformConnectionStatus status = connectionStatusOf(connection);
    const bool busy = kick.busy();
    const bool linked = link.linked();
    const bool linking = connector.isLinking();
    const bool active = isConnectionActive(status);

    ConnectionPanelContent content;
    content.title = QStringLiteral("Kick");
    content.icon = QStringLiteral("assets/svg/kick.svg");
    content.accent = streamPlatformColor(StreamPlatform::kick);
    if (linked)
        content.subtitle = link.displayName() ? *link.displayName()
                           : link.channelSlug() ? *link.channelSlug()
                                                : QStringLiteral("Kick channel");
    else
        content.subtitle = QStringLiteral("Connect your Kick account and receive chat events");
    content.statusLabel = kickConnectionStatusLabel(status);
    content.statusTone = connectionStatusTone(status);

    if (linked) {
        if (link.subscriptionsActive())
            content.pills << ConnectionPill{QStringLiteral("Events requested"), LumoraChipTone::info, {}};
        else
            content.pills << ConnectionPill{QStringLiteral("Events need activation"), LumoraChipTone::warning, {}};
    }
    if (connection && connection->viewerCountAvailable())
        content.pills << ConnectionPill{QString::number(connection->viewerCount()) + QStringLiteral(" viewers"),
                                        LumoraChipTone::accent, {}};
    if (link.reauthorizationRequired())
        content.pills << ConnectionPill{QStringLiteral("Permissions need renewal"), LumoraChipTone::warning, {}};

    if (kick.chatDiagnostic())
        content.notices << ConnectionNoticeContent{*kick.chatDiagnostic(), QStringLiteral("assets/svg/info.svg"),
                                                   LumoraChipTone::info};
    addLastErrorNotice(content, connection);

    if (const std::optional<QString> &detail = kick.chatDiagnosticDetail()) {
        LumoraThemeScope *theme = &_context.theme;
        const QString report = *detail;
        content.details = [theme, report] {
            // A label rather than LumoraText: the streamer copies this report.
            auto *text = new QLabel(report);
            text->setObjectName(QStringLiteral("kickChatReport"));
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setFont(theme->theme().font(theme->theme().textTheme().bodySmall));
            QPalette colors = text->palette();
            colors.setColor(QPalette::WindowText, theme->theme().palette().textPrimary);
            text->setPalette(colors);
            return QList<QWidget *>{text};
        };
    }

    // The press acts on what this rebuild saw; only the link check is live.
    ConnectionMainAction &action = content.action;
    if (linking)
        action.label = QStringLiteral("Cancel authorization");
    else if (!linked)
        action.label = QStringLiteral("Connect Kick");
    else if (connectionNeedsRetry(status))
        action.label = QStringLiteral("Retry Kick");
    else if (active)
        action.label = QStringLiteral("Disconnect Kick");
    else
        action.label = QStringLiteral("Start listening");
    action.icon = linking  ? QStringLiteral("assets/svg/close.svg")
                  : active ? QStringLiteral("assets/svg/stop.svg")
                           : QStringLiteral("assets/svg/link.svg");
    action.variant = active ? LumoraButtonVariant::secondary : LumoraButtonVariant::primary;
    action.enabled = !busy || linking;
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

    if (linked) {
        content.menu << LumoraActionMenuItem{QStringLiteral("Check Kick chat"), QStringLiteral("assets/svg/info.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().checkChat()); }),
                                             false, false};
        content.menu << LumoraActionMenuItem{
            QStringLiteral("Repair Kick chat"), QStringLiteral("assets/svg/sync.svg"),
            unlessBusy(busy, [this] { startConnectionAction(runtime().repairChat()); }), false, false};
    }
    content.menu << LumoraActionMenuItem{QStringLiteral("Refresh status"), QStringLiteral("assets/svg/refresh.svg"),
                                         unlessBusy(busy, [this] { startConnectionAction(runtime().refresh()); }),
                                         false, false};
    if (linked) {
        content.menu << LumoraActionMenuItem{QStringLiteral("Relink Kick"), QStringLiteral("assets/svg/sync.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().link()); }),
                                             false, false};
        content.menu << LumoraActionMenuItem{QStringLiteral("Unlink Kick"), QStringLiteral("assets/svg/unlink.svg"),
                                             unlessBusy(busy, [this] { unlink(); }), true, true};
    }
    return content;
}

void KickConnectionCard::unlink()
{
    confirmConnectionAction(this, _context.theme,
                            {QStringLiteral("Unlink Kick?"),
                             QStringLiteral("The Kick channel will stop sending events to Lumora."),
                             QStringLiteral("Unlink"), QStringLiteral("assets/svg/unlink.svg"),
                             LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().unlink()); });
}

#include "moc_kick_connection_card.cpp"
