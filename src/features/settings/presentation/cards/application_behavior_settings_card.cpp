/*
 * Shows the main window's switches and its last problem, all read from the window port. A switch
 * calls the matching asynchronous setter on the port and does not wait for it. The port's changed
 * signal then rebuilds the card, so the values shown come from the port and not from the card.
 * Whether a tray is ready decides the two tray switches and, when no error is reported, the notice
 * below the rows.
 */
#include "features/settings/presentation/cards/application_behavior_settings_card.h"

#include "features/settings/application/settings_window_port.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"

#include <QVBoxLayout>

// The context is kept by reference and must outlive the card. The first rebuild comes last because
// build() needs both the context and the window pointer.
ApplicationBehaviorSettingsCard::ApplicationBehaviorSettingsCard(const SettingsViewContext &context,
                                                                 SettingsWindowPort &window, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _window(&window)
{
    connect(&window, &SettingsWindowPort::changed, this, &ApplicationBehaviorSettingsCard::rebuild);
    rebuild();
}

QWidget *ApplicationBehaviorSettingsCard::build()
{
    const SettingsViewContext &context = _context;
    // Guards the callbacks, which may run after the port is gone. The reads in build() are
    // unchecked and need a live port.
    QPointer<SettingsWindowPort> window = _window;
    const bool trayReady = window->trayReady();
    const QString trayUnavailable = context.text(QStringLiteral("ui.systemTrayIsUnavailableOnThisRun_a8ba4f"));
    // Turns a setter of the port into a switch callback. A QCoro task starts at once and runs on
    // after its handle is destroyed, so the handle is dropped at the end of the call; the callback
    // itself sees no result, and failures are shown through lastError().
    auto setter = [window](QCoro::Task<void> (SettingsWindowPort::*set)(bool)) {
        return [window, set](bool value) {
            if (window)
                QCoro::Task<void> detached = (window->*set)(value);
        };
    };
    // A tray switch shows what applies: without a tray nothing goes to it,
    // whatever the stored preference says.
    _rows = {
        new SettingsToggleRow(context.theme, context.text(QStringLiteral("ui.alwaysOnTop_78c57e")), std::nullopt,
                              window->alwaysOnTop(), setter(&SettingsWindowPort::setAlwaysOnTop)),
        new SettingsToggleRow(context.theme, context.text(QStringLiteral("ui.closeToTray_f91cc6")),
                              trayReady ? context.text(QStringLiteral("ui.keepLumoraRunningInTheTrayWhen_fc7e1b"))
                                        : trayUnavailable,
                              trayReady && window->closeToTray(), setter(&SettingsWindowPort::setCloseToTray),
                              trayReady),
        new SettingsToggleRow(context.theme, context.text(QStringLiteral("ui.minimizeToTray_c3dcd9")),
                              trayReady ? context.text(QStringLiteral("ui.hideLumoraFromTheTaskbarWhenMinimized_d25d98"))
                                        : trayUnavailable,
                              trayReady && window->minimizeToTray(), setter(&SettingsWindowPort::setMinimizeToTray),
                              trayReady),
        new SettingsToggleRow(context.theme, context.text(QStringLiteral("ui.startWithWindows_ee4e7b")), std::nullopt,
                              window->startAtLogin(), setter(&SettingsWindowPort::setStartAtLogin)),
    };
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds the rows in list order, which is also the order that rows() promises its callers.
    for (SettingsToggleRow *row : _rows)
        column->addWidget(row);
    // Cleared first because this build may show no notice, and errorNotice() would otherwise still
    // return the one from the build before.
    _error = nullptr;
    // Without a tray the notice that says so stays while other settings
    // change (a successful change clears the controller's last error).
    std::optional<QString> notice = window->lastError();
    // A reported error comes first. With no tray and a failed change, the text is that error; with
    // no tray and no error, it is the tray text; with a tray and no error, there is no notice.
    if (!notice && !trayReady)
        notice = context.text(QStringLiteral("ui.windowFailureTrayUnavailable"));
    if (const std::optional<QString> error = notice) {
        // The gap is added together with the notice, so a card without one ends right after the
        // last row.
        column->addSpacing(16);
        _error = new SettingsNotice(context.theme, {.text = *error,
                                                    .icon = QStringLiteral("assets/svg/error.svg"),
                                                    .tone = LumoraChipTone::danger});
        column->addWidget(_error);
    }
    return new SettingsPanel(context.theme,
                             {.title = context.text(QStringLiteral("ui.windowStartup_4f9805")),
                              .description = context.text(QStringLiteral("ui.controlHowLumoraBehavesInWindows_6844c1")),
                              .body = body});
}

#include "moc_application_behavior_settings_card.cpp"
