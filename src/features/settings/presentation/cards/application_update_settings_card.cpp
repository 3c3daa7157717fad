/*
 * Shows where the update check stands and offers the actions that fit. The card is built from the
 * update port's current values: the status picks the description, the warning and the update
 * button, while the checking flag locks the check button and the beta switch. The actions start
 * tasks on the port without waiting for them, and its changed signal rebuilds the card with the
 * outcome. Callbacks hold a guarded port pointer rather than the card, whose widgets can be
 * replaced while a task is running.
 */
#include "features/settings/presentation/cards/application_update_settings_card.h"

#include "features/settings/application/settings_update_port.h"
#include "features/settings/presentation/rows/settings_divider.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"

#include <QVBoxLayout>

// The context is kept by reference and must outlive the card. The first rebuild comes last because
// build() and statusText() read both members.
ApplicationUpdateSettingsCard::ApplicationUpdateSettingsCard(const SettingsViewContext &context,
                                                             SettingsUpdatePort &updates, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _updates(&updates)
{
    connect(&updates, &SettingsUpdatePort::changed, this, &ApplicationUpdateSettingsCard::rebuild);
    rebuild();
}

QString ApplicationUpdateSettingsCard::statusText() const
{
    using Status = SettingsUpdatePort::Status;
    const SettingsUpdatePort &updates = *_updates;
    // There is no default case, so a compiler that checks enum switches can point out a status
    // added later without a text.
    switch (updates.status()) {
    case Status::idle:
        return _context.text(QStringLiteral("ui.notCheckedYet_82bd72"));
    case Status::checking:
        return _context.text(QStringLiteral("ui.checkingForUpdates_281745"));
    case Status::upToDate:
        return _context.text(QStringLiteral("ui.lumoraIsUpToDate_c1ca46"));
    // An optional update names the newest version. If the port has none, the general text is used
    // rather than one with an empty version.
    case Status::optional:
        if (const std::optional<QString> version = updates.latestVersion())
            return _context.text(QStringLiteral("ui.updateVersionAvailable"), {{QStringLiteral("version"), *version}});
        return _context.text(QStringLiteral("ui.updateAvailable_21f186"));
    // A required update names the lowest supported version, not the newest. With 1.4 as the
    // minimum and 1.6 as the latest, the text names 1.4.
    case Status::required:
        if (const std::optional<QString> version = updates.minimumSupportedVersion())
            return _context.text(QStringLiteral("ui.updateVersionRequired"), {{QStringLiteral("version"), *version}});
        return _context.text(QStringLiteral("ui.updateRequired_f440d8"));
    case Status::unavailable:
        return _context.text(QStringLiteral("ui.couldNotCheckRightNow_ff189e"));
    }
    // Reached only with a value outside the named statuses; the description then carries an empty
    // status.
    return {};
}

// Static, and takes the pointer by value, so the coroutine owns all it needs and never touches the
// card. That matters because the card may be rebuilt or destroyed while it is suspended.
QCoro::Task<void> ApplicationUpdateSettingsCard::changeBeta(QPointer<SettingsUpdatePort> updates, bool value)
{
    if (!updates)
        co_return;
    // Awaited before the check starts, so that the check is made after the new preference has been
    // set.
    co_await updates->setReceiveBetaUpdates(value);
    // Tested again because the port may have been destroyed during the wait.
    if (updates)
        co_await updates->checkRealBackend();
}

QWidget *ApplicationUpdateSettingsCard::build()
{
    using Status = SettingsUpdatePort::Status;
    const SettingsViewContext &context = _context;
    QPointer<SettingsUpdatePort> updates = _updates;
    const Status status = updates->status();
    // Asked separately from the status: this flag sets the button's label and locks the controls,
    // while the description follows the status.
    const bool checking = updates->isChecking();

    _check = new LumoraButton(context.theme,
                              context.text(checking ? QStringLiteral("ui.checking_820d60")
                                                    : QStringLiteral("ui.checkNow_2ce5dd")),
                              LumoraButtonVariant::secondary, LumoraButtonSize::small);
    _check->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    _check->setEnabled(!checking);
    // The button is the connection's context, so the connection ends with the button when a
    // rebuild replaces it. The task handle is dropped on purpose, since a QCoro task runs on
    // without it.
    connect(_check, &LumoraButton::clicked, _check, [updates] {
        if (updates)
            QCoro::Task<void> detached = updates->checkRealBackend();
    });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The notice and the update button exist only in some states. Both pointers are cleared before
    // their test so that the accessors return null when this build makes none.
    _unavailable = nullptr;
    if (status == Status::unavailable) {
        _unavailable = new SettingsNotice(
            context.theme, {.text = context.text(QStringLiteral("ui.theUpdateServiceIsTemporarilyUnavailableLumora_1b60cd")),
                            .icon = QStringLiteral("assets/svg/cloud.svg"),
                            .tone = LumoraChipTone::warning});
        column->addWidget(_unavailable);
        column->addSpacing(16);
    }
    _update = nullptr;
    // The status alone is not enough: if the port cannot update, no button appears even for a
    // required update.
    if ((status == Status::optional || status == Status::required) && updates->canUpdate()) {
        // A direct download decides the label first, so an optional and a required update then
        // read the same. Otherwise a required update opens the update page and an optional one the
        // website. The icon depends on the direct download alone.
        const bool direct = updates->downloadsInstaller();
        const QString label = direct ? context.text(QStringLiteral("ui.directInstallerDownload"))
                              : status == Status::required ? context.text(QStringLiteral("ui.openUpdatePage_50112a"))
                                                           : context.text(QStringLiteral("ui.openLumoraWebsite_2a6aa5"));
        _update = new LumoraButton(context.theme, label, LumoraButtonVariant::primary, LumoraButtonSize::medium);
        _update->setLeadingIcon(direct ? QStringLiteral("assets/svg/download.svg")
                                       : QStringLiteral("assets/svg/external-link.svg"));
        _update->setExpand(true);
        connect(_update, &LumoraButton::clicked, _update, [updates] {
            if (updates)
                QCoro::Task<void> detached = updates->openUpdateDestination();
        });
        column->addWidget(_update);
        column->addSpacing(16);
    }
    column->addWidget(new SettingsDivider(context.theme));
    column->addSpacing(16);
    // Locked during a check, because changing it starts another check. The switch shows the port's
    // stored value from the time of this build.
    _beta = new SettingsToggleRow(context.theme, context.text(QStringLiteral("ui.receiveBetaUpdates_dc7987")),
                                  context.text(QStringLiteral("ui.includePreviewBuildsWhenLumoraChecksFor_102cc1")),
                                  updates->receiveBetaUpdates(),
                                  [updates](bool value) { QCoro::Task<void> detached = changeBeta(updates, value); }, !checking);
    column->addWidget(_beta);

    return new SettingsPanel(
        context.theme,
        {.title = context.text(QStringLiteral("ui.updates_c76d18")),
         .description = context.text(QStringLiteral("ui.installedVersionStatus"),
                                     {{QStringLiteral("version"), updates->installedVersion()},
                                      {QStringLiteral("status"), statusText()}}),
         .trailing = _check,
         .body = body});
}

#include "moc_application_update_settings_card.cpp"
