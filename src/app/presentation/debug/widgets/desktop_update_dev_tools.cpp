/*
 * Draws the update controller's state as labelled rows and offers buttons that change it. The
 * constructor subscribes to the controller's changed() and draws once; from then on a button only
 * calls the controller, and the notification brings the result back through rebuild(). Each pass
 * discards the whole body and builds a new one, so pointers from betaButton(), checkButton() and
 * simulateButtons() are good only until the next pass.
 */
#include "app/presentation/debug/widgets/desktop_update_dev_tools.h"

#include "app/distribution/desktop_update_controller.h"
#include "app/distribution/desktop_update_text_keys.h"
#include "app/presentation/shell_context.h"
#include "features/debug/presentation/widgets/debug_info_row.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/localization/core_message_text.h"

#include <QVBoxLayout>

DesktopUpdateDevTools::DesktopUpdateDevTools(const ShellContext &context, DesktopUpdateController &controller,
                                             QWidget *parent)
    : QWidget(parent), _context(context), _controller(&controller)
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(&controller, &DesktopUpdateController::changed, this, [this] { rebuild(); });
    rebuild();
}

void DesktopUpdateDevTools::rebuild()
{
    // A pass can start inside the click of a button in this very body, so the old body is hidden
    // now and deleted only once control is back in the event loop. Hidden, it takes no room in the
    // layout meanwhile.
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _rows.clear();
    _simulateButtons.clear();
    // Without a controller there is nothing to read, so the tab stays blank.
    if (!_controller)
        return;
    LumoraThemeScope &theme = _context.theme;
    DesktopUpdateController &controller = *_controller;
    auto *body = new QWidget(this);
    _body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new LumoraText(
        theme, _context.text("ui.distributionUpdates_2b9178"), [](const LumoraTextTheme &t) { return t.labelLarge; },
        LumoraTextColor::primary, body));

    const DesktopUpdateSnapshot &snapshot = controller.snapshot();
    // Read once per pass, so that the row, the switch button's label and its action all agree on
    // the same value.
    const bool beta = controller.preferences().receiveBetaUpdates;
    QList<std::pair<QString, QString>> rows{
        {_context.text("ui.build_bbd80c"), snapshot.buildInfo.displayVersion()},
        {_context.text("ui.source_6da13a"), _context.translator.text(installSourceTextKey(snapshot.buildInfo.installSource))},
        {_context.text("ui.betaUpdates_ad1b14"), _context.text(beta ? "ui.betaIncluded_00f554" : "ui.stableOnly_509854")},
        {_context.text("ui.state_a72502"), _context.translator.text(updateStatusTextKey(snapshot.status))},
    };
    // The controller keeps the failure's English text form; shown, it is
    // the streamer's language without the exception's class name.
    if (snapshot.error)
        rows.append({_context.text("ui.error_7f2f6a"), coreMessageText(_context.translator, *snapshot.error)});
    QList<DebugInfoRow *> infoRows;
    for (const auto &[label, value] : std::as_const(rows)) {
        infoRows.append(new DebugInfoRow(theme, label, value, body));
        column->addWidget(infoRows.last());
        _rows.append(label + QStringLiteral(": ") + value);
    }
    // Needs the complete list, the optional error row included, so it runs after the loop.
    DebugInfoRow::align(infoRows);

    auto addButton = [&](const QString &label, LumoraButtonVariant variant, std::function<void()> action) {
        auto *button = new LumoraButton(theme, label, variant, LumoraButtonSize::medium, body);
        button->setExpand(true);
        connect(button, &LumoraButton::clicked, this, std::move(action));
        column->addWidget(button);
        return button;
    };
    // The actions hold a guarded pointer, which turns null if the controller is destroyed while
    // the buttons are still on screen.
    QPointer<DesktopUpdateController> target = _controller;
    // The button offers the opposite of the value read above: with beta true it is labelled for
    // stable updates only and passes false, with beta false it passes true.
    _betaButton = addButton(_context.text(beta ? "ui.devUseStableUpdatesOnly_d9adb3" : "ui.devIncludeBetaUpdates_a686e0"),
                            LumoraButtonVariant::secondary, [target, beta] {
                                if (target)
                                    target->setReceiveBetaUpdates(!beta);
                            });
    // Each shows its state until the real check below replaces it.
    const QString simulatedFailure = _context.text("ui.simulatedReleaseCheckFailure_a7608f");
    const QList<std::pair<const char *, std::function<void()>>> simulations{
        {"ui.simulateUpToDate_fec1e5",
         [target] {
             if (target)
                 target->simulateUpToDate();
         }},
        {"ui.simulateOptionalUpdate_4b21d4",
         [target] {
             if (target)
                 target->simulateOptionalUpdate();
         }},
        {"ui.simulateRequiredUpdate_a99ea8",
         [target] {
             if (target)
                 target->simulateRequiredUpdate();
         }},
        {"ui.simulateCheckFailure_485e5d",
         [target, simulatedFailure] {
             if (target)
                 target->simulateUnavailable(simulatedFailure);
         }},
    };
    // The order of the list is the order simulateButtons() promises, so a new entry in the middle
    // would shift the indices of those after it.
    for (const auto &[key, action] : simulations)
        _simulateButtons.append(addButton(_context.text(key), LumoraButtonVariant::secondary, action));
    _checkButton = addButton(_context.text("ui.checkRealBackend_fb235c"), LumoraButtonVariant::primary, [target] {
        if (target)
            target->checkRealBackend();
    });
    _checkButton->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    _layout->addWidget(body);
}

#include "moc_desktop_update_dev_tools.cpp"
