/*
 * Runs a widget's coroutine to its end and turns the outcome into one of two callbacks, with
 * exceptions turned into readable text.
 */
#include "features/stream/presentation/stream_async_action.h"

#include "core/common/lumora_exception.h"

#include <QPointer>

#include <optional>

namespace {

// Everything is taken by value so that it lives in the coroutine's frame; a lambda's captures must
// outlast the coroutine it returned.
QCoro::Task<void> runStreamAction(QPointer<QObject> owner, std::function<QCoro::Task<void>()> action,
                                  std::function<void(const QString &)> onFailure, std::function<void()> onSuccess)
{
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (...) {
        failure = streamFailureText(std::current_exception());
    }
    // The callbacks run outside the `try`, so an exception thrown by `onSuccess` is not reported
    // as a failure of the action.
    if (!owner)
        co_return;
    if (failure) {
        if (onFailure)
            onFailure(*failure);
    } else if (onSuccess) {
        onSuccess();
    }
}

} // namespace

void startStreamAction(QObject *owner, std::function<QCoro::Task<void>()> action,
                       std::function<void(const QString &failure)> onFailure, std::function<void()> onSuccess)
{
    // Eager: runs to its first suspension now; the frame owns its state.
    runStreamAction(QPointer<QObject>(owner), std::move(action), std::move(onFailure), std::move(onSuccess));
}

QString streamFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const LumoraException &error) {
        return error.message();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}
