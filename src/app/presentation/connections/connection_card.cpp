/*
 * Turns platform state into panel content. start() draws once and subscribes to the facade; from
 * then on a change notification runs describe(), the panel's setContent() and afterRebuild(), in
 * that order. The helper methods build pieces of that content for the subclasses' describe() and
 * touch no widget themselves.
 */
#include "app/presentation/connections/connection_card.h"

#include "app/presentation/connections/connection_status_presentation.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/platform_screen_facade.h"
#include "ui/localization/core_message_text.h"

#include <QVBoxLayout>

ConnectionCard::ConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent)
    : QWidget(parent), _context(context), _facade(facade), _panel(new ConnectionPanel(context, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_panel);
}

// Kept out of the constructor because rebuild() calls the pure virtual describe(), which has no
// implementation until the subclass is constructed.
void ConnectionCard::start()
{
    rebuild();
    _facade.observeChanges(this, [this] { rebuild(); });
}

void ConnectionCard::rebuild()
{
    // The content is computed afresh each time; the panel decides whether its widgets have to be
    // replaced.
    _panel->setContent(describe());
    afterRebuild();
}

QString ConnectionCard::text(const char *key) const { return _context.text(key); }

QString ConnectionCard::text(const char *key, const QHash<QString, QString> &arguments) const
{
    return _context.text(key, arguments);
}

void ConnectionCard::addViewerCountPill(ConnectionPanelContent &content,
                                        const std::optional<PlatformConnection> &connection) const
{
    // Tests availability, not the number: a reported count of 0 still gives a pill.
    if (connection && connection->viewerCountAvailable())
        content.pills << ConnectionPill{text("ui.viewerCount",
                                             {{QStringLiteral("count"), QString::number(connection->viewerCount())}}),
                                        LumoraChipTone::accent, QStringLiteral("assets/svg/users.svg")};
}

void ConnectionCard::addLastErrorNotice(ConnectionPanelContent &content,
                                        const std::optional<PlatformConnection> &connection) const
{
    if (connection && connection->lastError())
        content.notices << ConnectionNoticeContent{coreMessageText(_context.translator, *connection->lastError()),
                                                   QStringLiteral("assets/svg/warning.svg"), LumoraChipTone::warning};
}

// Takes no busy flag and stays enabled, so that a running sign-in can be cancelled.
ConnectionMainAction ConnectionCard::cancelAuthorizationAction(std::function<void()> cancel) const
{
    return {text("ui.cancelAuthorization_4f59df"), QStringLiteral("assets/svg/close.svg"),
            LumoraButtonVariant::secondary, true, std::move(cancel)};
}

ConnectionMainAction ConnectionCard::linkAction(bool busy, QString label, QString busyLabel,
                                                std::function<void()> link) const
{
    // While busy the handler is still passed on, and the false enabled flag alone blocks the
    // press.
    return {busy ? std::move(busyLabel) : std::move(label), QStringLiteral("assets/svg/link.svg"),
            LumoraButtonVariant::primary, !busy, std::move(link)};
}

ConnectionMainAction ConnectionCard::transportAction(PlatformConnectionStatus status, bool busy,
                                                     TransportSteps steps) const
{
    // Tested before the active case, so a status that satisfies both offers the retry. With busy
    // set here, the button reads the retrying text and is disabled.
    if (connectionNeedsRetry(status))
        return {busy ? text("ui.retrying_231013") : std::move(steps.retryLabel), QStringLiteral("assets/svg/refresh.svg"),
                LumoraButtonVariant::primary, !busy, std::move(steps.retry)};
    if (isConnectionActive(status))
        return {busy ? text("ui.disconnecting_801e5a") : std::move(steps.stopLabel), QStringLiteral("assets/svg/stop.svg"),
                LumoraButtonVariant::secondary, !busy, std::move(steps.stop)};
    return {busy ? text("ui.connecting_fd3e79") : std::move(steps.startLabel), QStringLiteral("assets/svg/play.svg"),
            LumoraButtonVariant::primary, !busy, std::move(steps.start)};
}

// The empty function does more than block the entry: the panel compares whether handlers are
// present, so a change of busy makes it redraw the menu.
std::function<void()> ConnectionCard::unlessBusy(bool busy, std::function<void()> handler)
{
    return busy ? std::function<void()>() : std::move(handler);
}

#include "moc_connection_card.cpp"
