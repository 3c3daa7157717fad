/*
 * Shows the enrolled devices of one moderator in a dialog and lets a device be revoked. The list
 * stays in the controller: loadAndShow has it loaded, open puts the widget in a dialog route, and
 * redraw rebuilds the rows from the stored list. The widget itself holds just view state, namely
 * the expanded ids, the revoking flag and the last error. toggleDetails and revoke change that
 * state and then call redraw, so no row is updated in place. Buttons and chips carry the device id
 * in their object names, which is how they are found again after a rebuild.
 */
#include "features/moderation/presentation/moderator_devices_dialog.h"

#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/presentation/moderation_view_parts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// Only the value is selectable, so a user can copy an address or user agent without picking up its
// caption.
QWidget *deviceDetailCell(LumoraThemeScope &theme, const QString &label, const QString &value, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(moderationWrappedText(theme, label, [](const LumoraTextTheme &t) { return t.labelSmall; },
                                            LumoraTextColor::muted, cell));
    column->addWidget(new ModerationSelectableText(theme, value, true, cell));
    return cell;
}

} // namespace

// The stored time is an instant in milliseconds since the epoch, so the same device can show a
// different hour on a machine set to another time zone.
QString ModeratorDevicesDialog::dateTimeLabel(UtcTime time)
{
    return QDateTime::fromMSecsSinceEpoch(time.millis(), Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Text of spaces alone counts as missing: "  " gives the dash, while " Linux " gives "Linux".
QString ModeratorDevicesDialog::valueOrDash(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text->trimmed();
    return QStringLiteral("—");
}

// The moderator is taken by value because the coroutine still needs it after the load has
// suspended. An exception from loadDevices is not caught here and reaches the caller before any
// dialog is made.
QCoro::Task<void> ModeratorDevicesDialog::loadAndShow(QWidget *anchor, const ModerationViewContext &context,
                                               ModerationManagementController &controller, ModeratorUser moderator)
{
    // The anchor can be destroyed while the load runs. The guarded pointer then turns null, and
    // the check after the await ends the call without opening a dialog over a view that is gone or
    // hidden.
    const QPointer<QWidget> alive(anchor);
    co_await controller.loadDevices(moderator.id);
    if (!alive || !alive->isVisible())
        co_return;
    ModeratorDevicesDialog *dialog = open(alive, context, controller, moderator);
    // The route is held by a guarded pointer as well; if it is null there is nothing to wait for
    // and the call completes at once.
    const QPointer<LumoraDialogRoute> route = dialog->_route;
    if (route)
        co_await route->finished();
}

ModeratorDevicesDialog *ModeratorDevicesDialog::open(QWidget *anchor, const ModerationViewContext &context,
                                                     ModerationManagementController &controller,
                                                     const ModeratorUser &moderator)
{
    // The widget is made without a parent and handed to the shell as its content. Its constructor
    // already draws the rows, so the controller should hold the loaded list by now.
    auto *dialog = new ModeratorDevicesDialog(context, controller, moderator);
    LumoraDialogOptions options;
    options.title = context.tr(QStringLiteral("ui.moderatorDevicesNamed"), {{QStringLiteral("name"), moderator.name}});
    options.subtitle = context.tr(QStringLiteral("ui.eachBrowserReceivesItsOwnRevocableDevice_bd3379"));
    options.icon = QStringLiteral("assets/svg/devices.svg");
    options.maxWidth = 720;
    options.maxHeight = 720;
    options.expandContent = true;
    options.content = dialog;
    auto *close = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.close_bbfa77")),
                                   LumoraButtonVariant::ghost);
    options.actions = new LumoraDialogActions({close});
    LumoraDialogRoute *route = LumoraDialogShell::show(anchor, context.theme, std::move(options));
    // The route exists only once show has returned, so storing it and connecting the close button
    // have to come after. loadAndShow reads the stored route to know what to wait for.
    dialog->setRoute(route);
    QObject::connect(close, &LumoraButton::clicked, route, [route] { route->close(); });
    return dialog;
}

ModeratorDevicesDialog::ModeratorDevicesDialog(const ModerationViewContext &context,
                                               ModerationManagementController &controller, ModeratorUser moderator,
                                               QWidget *parent)
    : QWidget(parent), _context(context), _controller(controller), _moderator(std::move(moderator))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _listHost = new QWidget;
    _list = new QVBoxLayout(_listHost);
    _list->setContentsMargins(0, 0, 4, 0);
    _list->setSpacing(8);
    outer->addWidget(newLumoraScrollArea(context.theme, _listHost, true, this));
    // The first draw needs _list and _listHost, so it comes after both are built.
    redraw();
}

void ModeratorDevicesDialog::setRoute(LumoraDialogRoute *route) { _route = route; }

// Looks the button up by its object name, so the prefix must match the one set in deviceRow. A
// revoked or unknown device has no such button and gives null. The pointer should not be kept, as
// the next redraw replaces the button.
LumoraButton *ModeratorDevicesDialog::revokeButton(const QString &deviceId) const
{
    return _listHost->findChild<LumoraButton *>(QStringLiteral("revoke:") + deviceId);
}

LumoraButton *ModeratorDevicesDialog::detailsButton(const QString &deviceId) const
{
    return _listHost->findChild<LumoraButton *>(QStringLiteral("details:") + deviceId);
}

void ModeratorDevicesDialog::toggleDetails(const QString &deviceId)
{
    // QSet::remove tells whether the id was there, so one call both closes an open row and detects
    // a closed one, which is then inserted. Ids stay in the set across redraws, so other rows keep
    // their state.
    if (!_expanded.remove(deviceId))
        _expanded.insert(deviceId);
    redraw();
}

// Runs in two halves around the request. The first redraw drops the old error and disables the
// revoke buttons; the second shows the new list or the failure text. The id is taken by value
// because that first redraw already discards the button whose click handler supplied it.
QCoro::Task<void> ModeratorDevicesDialog::revoke(QString deviceId)
{
    const QPointer<ModeratorDevicesDialog> alive(this);
    // The reference and the id copy live in the coroutine, not in the dialog, so the request does
    // not lean on members of a dialog closed meanwhile. The controller itself must outlive the
    // call.
    ModerationManagementController &controller = _controller;
    const QString moderatorId = _moderator.id;
    _revoking = true;
    _error.reset();
    redraw();
    bool failed = false;
    // Any exception becomes a flag, so the code below runs in both cases and the buttons come back
    // after a failure too.
    try {
        co_await controller.revokeDevice(moderatorId, deviceId);
    } catch (...) {
        failed = true;
    }
    // The dialog may have been closed and deleted during the request. This test must come before
    // any member is touched; a failure is then dropped without a message.
    if (!alive)
        co_return;
    if (failed)
        _error = _context.failureText(controller.errorMessage(), QStringLiteral("ui.theDeviceCouldNotBeRevoked_8f71eb"));
    _revoking = false;
    redraw();
}

QWidget *ModeratorDevicesDialog::deviceRow(const ModeratorDevice &device)
{
    LumoraThemeScope &theme = _context.theme;
    const bool expanded = _expanded.contains(device.id);
    auto *box = new ModerationBorderedBox(theme);
    auto *head = new QWidget(box);
    auto *line = new QHBoxLayout(head);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    line->addWidget(new LumoraIconTile(theme, QStringLiteral("assets/svg/devices.svg"), 36, 18, head), 0,
                    Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A missing or blank name falls back to a translated text here, not to the dash that
    // valueOrDash would give.
    const QString name = device.deviceName && !device.deviceName->trimmed().isEmpty()
                             ? device.deviceName->trimmed()
                             : _context.tr(QStringLiteral("ui.unnamedDevice_f1da6a"));
    texts->addWidget(moderationWrappedText(theme, name,
                                           [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                                           LumoraTextColor::primary, head));
    const QString used = device.lastUsedAt
                             ? _context.tr(QStringLiteral("ui.lastUsedDate_930f81"),
                                           {{QStringLiteral("date"), dateTimeLabel(*device.lastUsedAt)}})
                             : _context.tr(QStringLiteral("ui.neverUsed_984ec5"));
    texts->addWidget(moderationWrappedText(theme, used, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                           LumoraTextColor::muted, head));
    line->addLayout(texts, 1);
    auto *chip = new LumoraChip(
        theme, _context.tr(device.isActive() ? QStringLiteral("ui.active_a733b8") : QStringLiteral("ui.revoked_85f17a")),
        device.isActive() ? LumoraChipTone::success : LumoraChipTone::neutral, head);
    chip->setObjectName(QStringLiteral("state:") + device.id);
    line->addWidget(chip, 0, Qt::AlignVCenter);
    auto *details = new LumoraButton(
        theme, _context.tr(expanded ? QStringLiteral("ui.hideDetails_f8c248") : QStringLiteral("ui.details_dc3dec")),
        LumoraButtonVariant::ghost, LumoraButtonSize::small, head);
    details->setObjectName(QStringLiteral("details:") + device.id);
    details->setTrailingIcon(QStringLiteral("assets/svg/chevron.svg"), expanded ? 180 : 0);
    // The handlers capture a copy of the id, as the device reference is valid only while the row
    // is being built.
    const QString id = device.id;
    connect(details, &LumoraButton::clicked, this, [this, id] { toggleDetails(id); });
    line->addWidget(details, 0, Qt::AlignVCenter);
    // A revoked device gets no revoke button at all. An active one gets it disabled while a
    // request runs, so a second revoke cannot be clicked meanwhile.
    if (device.isActive()) {
        auto *revokeButton = new LumoraButton(theme, _context.tr(QStringLiteral("ui.revoke_0be720")),
                                              LumoraButtonVariant::danger, LumoraButtonSize::small, head);
        revokeButton->setObjectName(QStringLiteral("revoke:") + device.id);
        revokeButton->setEnabled(!_revoking);
        connect(revokeButton, &LumoraButton::clicked, this, [this, id] { revoke(id); });
        line->addWidget(revokeButton, 0, Qt::AlignVCenter);
    }
    box->column()->addWidget(head);

    if (expanded) {
        box->column()->addWidget(new LumoraDividerLine(theme, Qt::Horizontal, box));
        auto *panel = new QWidget(box);
        panel->setObjectName(QStringLiteral("detailsPanel:") + device.id);
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(12, 10, 12, 12);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(10);
        // The first entry of each pair is a translation key, translated when the cell is made; the
        // second is the finished value.
        QList<QPair<QString, QString>> cells{
            {QStringLiteral("ui.enrolled_41d2bf"), dateTimeLabel(device.createdAt)},
            {QStringLiteral("ui.lastUsed_f1109d"),
             device.lastUsedAt ? dateTimeLabel(*device.lastUsedAt) : _context.tr(QStringLiteral("ui.never_80c305"))},
            {QStringLiteral("ui.platform_123a7f"), valueOrDash(device.clientPlatform)},
            {QStringLiteral("ui.timezone_d1f7dc"), valueOrDash(device.timezone)},
            {QStringLiteral("ui.ipAddress_99a1ca"), valueOrDash(device.ipAddress)},
            {QStringLiteral("ui.language_89b86a"), valueOrDash(device.acceptLanguage)},
        };
        if (device.revokedAt)
            cells.append({QStringLiteral("ui.revoked_85f17a"), dateTimeLabel(*device.revokedAt)});
        // Cells fill three columns from left to right: index 4 gives row 1, column 1.
        for (qsizetype i = 0; i < cells.size(); ++i) {
            grid->addWidget(deviceDetailCell(theme, _context.tr(cells[i].first), cells[i].second, panel),
                            static_cast<int>(i / 3), static_cast<int>(i % 3));
        }
        // Rounds the row count up to find the first free row. Six cells give (6 + 2) / 3 = 2,
        // below rows 0 and 1; with the revoked date there are seven, giving 3. The user agent then
        // spans the three columns.
        const int agentRow = static_cast<int>((cells.size() + 2) / 3);
        grid->addWidget(deviceDetailCell(theme, _context.tr(QStringLiteral("ui.browserUserAgent_3d7656")),
                                         valueOrDash(device.userAgent), panel),
                        agentRow, 0, 1, 3);
        box->column()->addWidget(panel);
    }
    return box;
}

// Rebuilds everything from the controller's stored list and requests nothing itself. The clearing
// must come first, or the new rows would be added below the old ones.
void ModeratorDevicesDialog::redraw()
{
    clearModerationLayout(_list);
    const QList<ModeratorDevice> devices = _controller.devicesFor(_moderator.id);
    if (devices.isEmpty()) {
        const QString noDevices = _context.tr(QStringLiteral("ui.noDevicesHaveBeenEnrolledYet_c9bb1a"));
        auto *none = moderationWrappedText(_context.theme, noDevices,
                                           [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                           LumoraTextColor::muted, _listHost);
        none->setAlignment(Qt::AlignHCenter);
        _list->addWidget(none);
    }
    for (const ModeratorDevice &device : devices)
        _list->addWidget(deviceRow(device));
    // The error follows the rows and does not depend on them, so it also appears under the empty
    // note. It stays through detail toggles until the next revoke resets it.
    if (_error) {
        auto *error = moderationWrappedText(_context.theme, *_error,
                                            [](const LumoraTextTheme &t) { return t.bodySmall; },
                                            LumoraTextColor::danger, _listHost);
        error->setObjectName(QStringLiteral("devicesError"));
        _list->addWidget(error);
    }
    // Takes the spare height so that a short list stays at the top. The layout is emptied at each
    // redraw, so the stretch is added anew.
    _list->addStretch(1);
}
#include "moc_moderator_devices_dialog.cpp"
