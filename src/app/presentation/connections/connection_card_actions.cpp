/*
 * Lets plain button handlers start coroutines without awaiting them. A confirmation is such a
 * coroutine too: it suspends while the dialog is open and then runs the callback.
 */
#include "app/presentation/connections/connection_card_actions.h"

#include "ui/design_system/controls/lumora_confirmation_dialog.h"

#include <QPointer>
#include <QWidget>

#include <utility>

void startConnectionAction(QCoro::Task<void> action)
{
    // Dropping a running task leaves its coroutine running to its end.
    QCoro::Task<void> running = std::move(action);
}

namespace {

// Parameters are held by value because the coroutine frame outlives the caller's arguments. The
// theme is a plain pointer, so its scope must outlive the dialog.
QCoro::Task<void> runConfirmedConnectionAction(QPointer<QWidget> card, LumoraThemeScope *theme,
                                               ConnectionConfirmation confirmation, std::function<void()> action)
{
    LumoraConfirmationDialog::Options options;
    options.confirmVariant = confirmation.confirmLook;
    const bool confirmed =
        co_await LumoraConfirmationDialog::show(card.data(), *theme, confirmation.confirmLabel, confirmation.icon,
                                                confirmation.message, confirmation.title, options);
    // The card may have been deleted while the dialog was open; the QPointer is then null and the
    // action is dropped.
    if (confirmed && card)
        action();
}

} // namespace

void confirmConnectionAction(QWidget *card, LumoraThemeScope &theme, ConnectionConfirmation confirmation,
                             std::function<void()> action)
{
    startConnectionAction(
        runConfirmedConnectionAction(QPointer<QWidget>(card), &theme, std::move(confirmation), std::move(action)));
}
