/*
 * Builds the header from one status chip per platform and up to three action buttons, and keeps
 * both in step with the facade. The constructor creates the chips once; refresh() then hands each
 * its connection and replaces the buttons only when their state differs from the last build. A
 * chip press is turned into an action by the connection's status. Starting a new session runs as a
 * coroutine that waits for a dialog. The context is held by reference and must outlive the header
 * and such a running coroutine.
 */
#include "features/stream/presentation/workspace_header.h"

#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/lumora_exception.h"
#include "features/stream/domain/platform_status_chip_model.h"
#include "features/stream/presentation/platform_status_chip.h"
#include "features/stream/presentation/stream_themed_surface.h"
#include "features/stream/presentation/stream_workspace_context.h"
#include "features/stream/presentation/workspace_header_responsive_layout.h"

#include <QPointer>
#include <QVBoxLayout>

WorkspaceHeader::WorkspaceHeader(const StreamWorkspaceContext &context, std::function<void()> openConnections,
                                 QWidget *parent)
    : QWidget(parent), _context(context), _openConnections(std::move(openConnections))
{
    auto *inner = new StreamThemedSurface(context.theme, StreamWorkspaceColor::panelSurface);
    // The 4 must match the number of chips added below: the layout takes its first four items as
    // chips and the rest as actions, so the chips also have to be added before any button.
    _layout = new WorkspaceHeaderResponsiveLayout(4, inner);
    for (StreamPlatform platform : enumValues<StreamPlatform>()) {
        auto *chip = new PlatformStatusChip(context, platform, [this, platform] { pressPlatform(platform); });
        _chips.append(chip);
        _layout->addWidget(chip);
    }
    LumoraWorkspacePanel::Options options;
    options.padding = QMarginsF();
    options.color = QColor(Qt::transparent);
    auto *holder = new StreamThemedSurface(context.theme, StreamWorkspaceColor::panelSurface);
    auto *holderLayout = new QVBoxLayout(holder);
    // The 16-px inset sits inside the panel's own colour.
    holderLayout->setContentsMargins(16, 16, 16, 16);
    holderLayout->addWidget(inner);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LumoraWorkspacePanel(context.theme, holder, options));
    // The signature is still empty here and a computed one has five digits, so this first call is
    // sure to build the buttons.
    refresh();
}

PlatformStatusChip *WorkspaceHeader::chip(StreamPlatform platform) const
{
    for (PlatformStatusChip *chip : _chips) {
        if (chip->platform() == platform)
            return chip;
    }
    return nullptr;
}

bool WorkspaceHeader::isSingleLine() const
{
    return _layout->isSingleLine();
}

void WorkspaceHeader::refresh()
{
    const QList<PlatformConnection> connections = _context.facade.connections();
    for (PlatformStatusChip *chip : _chips) {
        // The first connection listed for a platform wins. A platform without one passes an empty
        // value, which replaces what the chip was given before.
        std::optional<PlatformConnection> first;
        for (const PlatformConnection &connection : connections) {
            if (connection.platform() == chip->platform()) {
                first = connection;
                break;
            }
        }
        chip->setConnection(first);
    }

    // The actions are rebuilt when which of them exist, or how, changes.
    const bool offerNewSession = !_context.facade.demoData() && _context.facade.activeSession();
    const ConnectAllState connectAll = ConnectAllState::of(connections);
    // One digit per flag: a session is offered but cannot start yet, nothing can be cleared, and
    // connect all is enabled without highlight gives "10010". A new condition that affects the
    // buttons has to be added here, or they keep their old state.
    const QString actions = QStringLiteral("%1%2%3%4%5")
                                .arg(offerNewSession)
                                .arg(offerNewSession && _context.facade.canStartNewSession())
                                .arg(_context.facade.canClearWorkspace())
                                .arg(connectAll.enabled)
                                .arg(connectAll.highlighted);
    // The chips are already up to date at this point; only the rebuilding of the buttons is
    // skipped.
    if (actions == _actionsSignature)
        return;
    _actionsSignature = actions;
    for (LumoraWorkspaceActionButton *button : {_newSession, _clear, _connectAll}) {
        if (button) {
            // Taken out of the layout at once, so the old button does not claim space beside its
            // replacement while it waits to be deleted.
            _layout->removeWidget(button);
            // A refresh can come while this button is still delivering its pressed signal, so its
            // deletion waits for the event loop.
            button->deleteLater();
        }
    }
    // Cleared before the rebuild, so the accessors return null for a button that is not created
    // again.
    _newSession = _clear = _connectAll = nullptr;
    if (offerNewSession) {
        _newSession = new LumoraWorkspaceActionButton(_context.theme, _context.text(QStringLiteral("ui.newSession_5c881d")),
                                                      QStringLiteral("assets/svg/reset.svg"));
        _newSession->setEnabled(_context.facade.canStartNewSession());
        // The returned task is dropped on purpose: a QCoro task starts running at once and goes on
        // without its handle.
        connect(_newSession, &LumoraWorkspaceActionButton::pressed, this, [this] { startNewSession(); });
        _layout->addWidget(_newSession);
    }
    if (_context.facade.canClearWorkspace()) {
        _clear = new LumoraWorkspaceActionButton(_context.theme, _context.text(QStringLiteral("ui.clear_719ea3")),
                                                 QStringLiteral("assets/svg/trash.svg"));
        connect(_clear, &LumoraWorkspaceActionButton::pressed, this, [this] { _context.facade.clearWorkspace(); });
        _layout->addWidget(_clear);
    }
    // Unlike the other two, this button is always created and is disabled when there is nothing to
    // connect.
    _connectAll = new LumoraWorkspaceActionButton(_context.theme, _context.text(QStringLiteral("ui.connectAll_ff1bb3")),
                                                  QStringLiteral("assets/svg/play.svg"));
    _connectAll->setEnabled(connectAll.enabled);
    _connectAll->setActive(connectAll.enabled && connectAll.highlighted);
    connect(_connectAll, &LumoraWorkspaceActionButton::pressed, this, [this] { _context.facade.connectAll(); });
    _layout->addWidget(_connectAll);
    // A different set of buttons can change the wrapping and with it the height, so both the
    // layout and the parent must ask for sizes again.
    _layout->invalidate();
    updateGeometry();
}

void WorkspaceHeader::pressPlatform(StreamPlatform platform)
{
    const std::optional<PlatformConnection> connection = _context.facade.connectionFor(platform);
    // A platform without a connection is treated as unlinked.
    const PlatformConnectionStatus status = connection ? connection->status() : PlatformConnectionStatus::unlinked;
    switch (PlatformStatusChipModel::press(status)) {
    case PlatformStatusChipModel::Press::openConnections:
        if (_openConnections)
            _openConnections();
        break;
    case PlatformStatusChipModel::Press::connect:
        _context.facade.connectPlatform(platform);
        break;
    case PlatformStatusChipModel::Press::nothing:
        break;
    }
}

QCoro::Task<void> WorkspaceHeader::startNewSession()
{
    // The header can be destroyed while the coroutine is suspended. This pointer then turns null,
    // and the local context reference lets the later steps work without touching the header's
    // members.
    QPointer<WorkspaceHeader> alive(this);
    const StreamWorkspaceContext &context = _context;
    // Stays empty with demo data or when no session is active.
    std::optional<QString> remembered;
    if (!context.facade.demoData()) {
        if (const auto session = context.facade.activeSession())
            remembered = session->sessionId();
    }
    const bool confirmed = co_await LumoraConfirmationDialog::show(
        this, context.theme, context.text(QStringLiteral("ui.saveAndStartNew_371716")),
        QStringLiteral("assets/svg/history.svg"), context.text(QStringLiteral("ui.sessionClearExplanationFull")),
        context.text(QStringLiteral("ui.startANewSession_f0faa8")));
    if (!confirmed || !alive)
        co_return;
    // Read again under the same conditions as before the dialog. Two empty values compare equal,
    // so a start with no active session before and after still goes ahead; "a" becoming empty or
    // "b" stops it.
    std::optional<QString> current;
    if (!context.facade.demoData()) {
        if (const auto session = context.facade.activeSession())
            current = session->sessionId();
    }
    // A session that ended or changed while the dialog was open is left alone.
    if (current != remembered)
        co_return;
    // The button's handler does not await this task, so a failure has to be reported here. The
    // header is checked once more because it may have gone during this second wait.
    try {
        co_await context.facade.startNewWorkspaceSession();
    } catch (...) {
        if (alive && context.toasts) {
            context.toasts->error(context.text(QStringLiteral("ui.streamSessionStartError"),
                                               {{QStringLiteral("error"), exceptionText(std::current_exception())}}));
        }
    }
}

#include "moc_workspace_header.cpp"
