/*
 * Lets an account runtime go by starting its shutdown and handing ownership to a detached
 * coroutine that deletes it at the end, and gives the marker calls defaults: a read finds nothing,
 * a change fails.
 */
#include "app/runtime/desktop_core_facade.h"

#include "core/common/lumora_exception.h"

#include <QDebug>

namespace {

// What a runtime without a marker store answers to a change.
[[noreturn]] void failWithoutStreamMarkerStore()
{
    throw StateError(QStringLiteral("Stream markers are not available for this account."));
}

QCoro::Task<void> deleteOnceShutDown(std::unique_ptr<DesktopCoreFacade> core)
{
    try {
        co_await core->shutdownEnded();
    } catch (...) {
        // A failed wait is only logged, so the core is still deleted below.
        qWarning().noquote() << "Lumora: waiting for the account runtime's shutdown failed:"
                             << exceptionText(std::current_exception());
    }
    // Deleting from the event loop keeps the core alive through the call that resumed this
    // coroutine.
    core.release()->deleteLater();
}

} // namespace

void DesktopCoreFacade::release(std::unique_ptr<DesktopCoreFacade> core)
{
    if (!core)
        return;
    core->dispose();
    // Dropping the task does not stop the coroutine, whose frame owns the core while it waits.
    QCoro::Task<void> detached = deleteOnceShutDown(std::move(core));
}

QCoro::Task<QList<StreamMarker>> DesktopCoreFacade::streamMarkersForSession(QString)
{
    co_return QList<StreamMarker>();
}

QCoro::Task<StreamMarker> DesktopCoreFacade::createStreamMarker(std::chrono::microseconds, UtcTime,
                                                                std::optional<QString>, QString, StreamMarkerAuthor)
{
    failWithoutStreamMarkerStore();
    // Not reached, but co_return makes this a coroutine, so the error arrives through the task and
    // not from the call itself.
    co_return StreamMarker();
}

QCoro::Task<StreamMarker> DesktopCoreFacade::updateStreamMarker(std::chrono::microseconds, std::optional<QString>,
                                                                StreamMarker)
{
    failWithoutStreamMarkerStore();
    co_return StreamMarker();
}

QCoro::Task<void> DesktopCoreFacade::deleteStreamMarker(StreamMarker)
{
    failWithoutStreamMarkerStore();
    co_return;
}

#include "moc_desktop_core_facade.cpp"
