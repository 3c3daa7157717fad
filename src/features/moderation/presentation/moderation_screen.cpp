/*
 * Shows the moderation page and runs its flows as coroutines. Each redraw empties the body and
 * fills it again from the controller and the relay source: the relay card first, then a spinner, a
 * load error, an empty state or the moderator cards. The button flows collect input or a
 * confirmation in dialogs, call the controller and report the outcome through one shared runner.
 * The page can be closed or hidden while a flow waits, so a flow must check that the page still
 * exists and is shown before it goes on using it.
 */
#include "features/moderation/presentation/moderation_screen.h"

#include "core/config/moderator_web_configuration.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_screen_source.h"
#include "features/moderation/presentation/moderation_relay_card.h"
#include "features/moderation/presentation/moderation_view_parts.h"
#include "features/moderation/presentation/moderator_card.h"
#include "features/moderation/presentation/moderator_devices_dialog.h"
#include "features/moderation/presentation/moderator_invitation_dialog.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_page_actions.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ModerationScreen::ModerationScreen(ModerationViewContext context, ModerationScreenSource &source, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _source(source), _controller(source.moderationManagement())
{
    LumoraThemeScope &theme = _context.theme;
    // The label stays empty here because redraw sets it, together with the enabled state.
    _add = new LumoraButton(theme, QString(), LumoraButtonVariant::primary, LumoraButtonSize::medium);
    _add->setObjectName(QStringLiteral("moderationAdd"));
    _add->setLeadingIcon(QStringLiteral("assets/svg/user-add.svg"));
    connect(_add, &LumoraButton::clicked, this, [this] { addModerator(); });

    _bodyHost = new QWidget;
    _body = new QVBoxLayout(_bodyHost);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    // Keeps a short body at the top of the page instead of spreading its widgets over the height.
    _body->setAlignment(Qt::AlignTop);

    LumoraPageShell::Options options;
    options.title = _context.tr(QStringLiteral("ui.remoteModeration_ac1efb"));
    options.description = _context.tr(QStringLiteral("ui.inviteTrustedModeratorsAndControlExactlyWhat_18d99a"));
    options.icon = QStringLiteral("assets/svg/shield.svg");
    options.headerTrailing = new LumoraPageActions({_add});
    options.body = _bodyHost;
    options.scrollable = true;
    _page = new LumoraPageShell(theme, std::move(options), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    // `this` as the receiver ends the connection with the page, so a later change cannot reach a
    // destroyed screen.
    connect(&_controller, &ModerationManagementController::changed, this, [this] { redraw(); });
    // The account announces many changes; only the relay's own redraw the page.
    _source.onRelayChanged(this, [this] {
        if (_source.moderationRelayStatus() != _shownRelayStatus || _source.moderationRelayError() != _shownRelayError)
            redraw();
    });
    redraw();
    // Comes after the connection above, so changes the load announces redraw the page. A room
    // already held is shown without a new request, and a load already running is not doubled.
    if (!_controller.room() && !_controller.isLoading())
        _controller.load();
}

ModerationScreen::~ModerationScreen() = default;

// Qt counts the ancestors too: a page inside a hidden parent is not visible, even if it was never
// hidden itself.
bool ModerationScreen::isShownNow() const { return isVisible(); }

// The widgets behind these pointers are due for deletion once the layout is cleared, so both must
// happen together. redraw sets only the pointers of the branch it takes; without the reset,
// accessors such as emptyState() would hand out widgets that are gone.
void ModerationScreen::clearBody()
{
    clearModerationLayout(_body);
    _relayCard = nullptr;
    _spinner = nullptr;
    _loadError = nullptr;
    _empty = nullptr;
    _count = nullptr;
    _cards.clear();
}

// Draws the whole body anew; below the relay card stands exactly one of spinner, load error, empty
// state or moderator cards. The room is tested together with the loading flag, so a room already
// held stays on screen during a reload and the spinner appears only when there is nothing to show
// yet.
void ModerationScreen::redraw()
{
    LumoraThemeScope &theme = _context.theme;
    const bool mutating = _controller.isMutating();
    const bool loading = _controller.isLoading();
    _add->setLabel(_context.tr(QStringLiteral("ui.addModerator_b69021")));
    // A running change blocks adding; a plain load does not.
    _add->setEnabled(!mutating);
    clearBody();

    // Kept for the relay listener in the constructor, which compares new values with what was last
    // drawn.
    _shownRelayStatus = _source.moderationRelayStatus();
    _shownRelayError = _source.moderationRelayError();
    _relayCard = new ModerationRelayCard(_context, _shownRelayStatus, _shownRelayError, loading,
                                         [this] { _controller.load(); });
    _body->addWidget(_relayCard);
    _body->addSpacing(16);

    const std::optional<ModeratorRoomSnapshot> &room = _controller.room();
    if (!room && loading) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 64, 0, 64);
        _spinner = new LumoraSpinner(theme, 32, 2, holder);
        column->addWidget(_spinner, 0, Qt::AlignCenter);
        _body->addWidget(holder);
        return;
    }
    // No load is running at this point, so the card's retry button is enabled.
    if (!room) {
        _loadError = new ModerationLoadErrorCard(_context, loading, [this] { _controller.load(); },
                                                 _controller.errorMessage());
        _body->addWidget(_loadError);
        return;
    }

    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(8);
    headingRow->addWidget(new LumoraText(theme, _context.tr(QStringLiteral("ui.moderators_6a847e")),
                                         [](const LumoraTextTheme &t) { return t.titleMedium; },
                                         LumoraTextColor::primary, heading),
                          1);
    auto *count = new LumoraText(theme, QString::number(room->moderators.size()),
                                 [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, heading);
    count->setObjectName(QStringLiteral("moderatorCount"));
    _count = count;
    headingRow->addWidget(count, 0, Qt::AlignVCenter);
    _body->addWidget(heading);
    _body->addSpacing(12);

    if (room->moderators.isEmpty()) {
        _empty = new ModeratorsEmptyState(_context, mutating, [this] { addModerator(); });
        _body->addWidget(_empty);
        return;
    }
    for (qsizetype i = 0; i < room->moderators.size(); ++i) {
        // A copy, which the lambdas below copy again: they still hold a valid moderator after the
        // controller has replaced its room.
        const ModeratorUser moderator = room->moderators[i];
        if (i > 0)
            _body->addSpacing(8);
        ModeratorCard::Actions actions{
            .invite = [this, moderator] { invite(moderator); },
            .devices = [this, moderator] { showDevices(moderator); },
            .edit = [this, moderator] { editModerator(moderator); },
            .remove = [this, moderator] { deleteModerator(moderator); },
        };
        auto *card = new ModeratorCard(_context, moderator, mutating, std::move(actions));
        _cards.append(card);
        _body->addWidget(card);
    }
}

// The base address is read from the source at each call, so an invitation uses the one in force at
// that moment.
QUrl ModerationScreen::invitationUri(const QString &token) const
{
    return ModeratorWebConfiguration::invitationUri(_source.moderatorWebBaseUri(), token);
}

// Awaits one change and reports how it ended: an error toast after an exception, otherwise the
// toast of `successKey`, or none when that is nullopt. No toast appears when the page is gone or
// hidden by then.
QCoro::Task<void> ModerationScreen::runChange(QCoro::Task<void> action, std::optional<QString> successKey)
{
    // Becomes null when the page is destroyed, which can happen during the wait below. Members may
    // be used again only after this has been tested.
    const QPointer<ModerationScreen> self(this);
    bool failed = false;
    try {
        co_await std::move(action);
    } catch (...) {
        failed = true;
    }
    if (!self || !self->isShownNow())
        co_return;
    if (!failed) {
        if (successKey)
            _context.toasts.success(_context.tr(*successKey));
        co_return;
    }
    // A failed request left the service's own text (or the time-out's) in
    // the controller; a failure outside the service gets the generic one.
    _context.toasts.error(_context.failureText(_controller.errorMessage(),
                                               QStringLiteral("ui.theModerationActionCouldNotBeCompleted_7601cf")));
}

// Without a result from the dialog the flow ends silently. Creating and inviting run as one
// change, so a failure of either gives the error toast, and the success toast waits until the
// invitation dialog is done.
QCoro::Task<void> ModerationScreen::addModerator()
{
    const QPointer<ModerationScreen> self(this);
    std::optional<ModeratorEditorResult> result = co_await ModeratorEditorDialog::ask(this, _context, std::nullopt);
    if (!result || !self || !self->isShownNow())
        co_return;
    co_await runChange(createAndInvite(std::move(*result)), QStringLiteral("ui.moderatorCreated_d546d7"));
}

// The moderator must be created first, because the enrollment needs the id that comes back. When
// the page is hidden in between, the moderator stays without an invitation, which the invite
// action of its card can still issue.
QCoro::Task<void> ModerationScreen::createAndInvite(ModeratorEditorResult result)
{
    const QPointer<ModerationScreen> self(this);
    ModeratorUser created = co_await _controller.createModerator(result.name, result.scopes);
    if (!self || !self->isShownNow())
        co_return;
    co_await enrollAndShow(std::move(created));
}

// Shared by adding and by the invite action. `moderator` is taken by value so that the coroutine's
// own frame holds it across the waits; a redraw in the meantime removes the card it came from.
QCoro::Task<void> ModerationScreen::enrollAndShow(ModeratorUser moderator)
{
    const QPointer<ModerationScreen> self(this);
    ModeratorEnrollment enrollment = co_await _controller.createEnrollment(moderator.id);
    if (!self || !self->isShownNow())
        co_return;
    // Built ahead of the call, because `enrollment` is moved away there and its token has to be
    // read before that.
    const QUrl address = invitationUri(enrollment.token);
    co_await ModeratorInvitationDialog::present(this, _context, std::move(enrollment), address, std::move(moderator));
}

// Hands the dialog the moderator to edit, where adding passes nullopt. The id for the update comes
// from this parameter, not from the dialog's result.
QCoro::Task<void> ModerationScreen::editModerator(ModeratorUser moderator)
{
    const QPointer<ModerationScreen> self(this);
    std::optional<ModeratorEditorResult> result = co_await ModeratorEditorDialog::ask(this, _context, moderator);
    if (!result || !self || !self->isShownNow())
        co_return;
    co_await runChange(updateOnly(moderator.id, std::move(*result)), QStringLiteral("ui.moderatorUpdated_833958"));
}

// An ordinary function that passes on the dialog's task for deleteModerator to await. `name` is
// read only while the text is put together, before the task is returned.
QCoro::Task<bool> ModerationScreen::confirmDelete(const QString &name)
{
    // Built outside a coroutine: the options are handed over by value.
    LumoraConfirmationDialog::Options options;
    options.confirmVariant = LumoraButtonVariant::danger;
    options.cancelLabel = _context.tr(QStringLiteral("ui.cancel_77dfd2"));
    return LumoraConfirmationDialog::show(
        this, _context.theme, _context.tr(QStringLiteral("ui.deleteModerator_57a403")),
        QStringLiteral("assets/svg/trash.svg"), _context.tr(QStringLiteral("ui.thisRevokesAllModeratorDevicesAndRemoves_2f7760")),
        _context.tr(QStringLiteral("ui.moderatorDeleteNamed"), {{QStringLiteral("name"), name}}), std::move(options));
}

// Makes the controller's update a task without a result, as runChange expects, and keeps `result`
// alive in its own frame while the request runs.
QCoro::Task<void> ModerationScreen::updateOnly(QString id, ModeratorEditorResult result)
{
    co_await _controller.updateModerator(std::move(id), result.enabled, result.name, result.scopes);
}

// Nothing is sent before the confirmation: declining, or hiding the page while the dialog is open,
// leaves the moderator as it was.
QCoro::Task<void> ModerationScreen::deleteModerator(ModeratorUser moderator)
{
    const QPointer<ModerationScreen> self(this);
    const bool confirmed = co_await confirmDelete(moderator.name);
    if (!confirmed || !self || !self->isShownNow())
        co_return;
    co_await runChange(_controller.deleteModerator(moderator.id), QStringLiteral("ui.moderatorDeleted_43d45e"));
}

// With nullopt as the key, finishing normally shows no toast, while a failure that leaves the
// dialog's task still gives the error toast.
QCoro::Task<void> ModerationScreen::showDevices(ModeratorUser moderator)
{
    co_await runChange(ModeratorDevicesDialog::loadAndShow(this, _context, _controller, std::move(moderator)), std::nullopt);
}

// The second half of createAndInvite for a moderator that exists already: a fresh enrollment and
// its dialog, with a toast only on failure.
QCoro::Task<void> ModerationScreen::invite(ModeratorUser moderator)
{
    co_await runChange(enrollAndShow(std::move(moderator)), std::nullopt);
}

#include "moc_moderation_screen.cpp"
