/*
 * Broadcasts events through a Qt signal and contains listener failures at two levels: subscribe()
 * wraps each listener in its own catch, and publish() has another for slots connected to the
 * signal directly.
 */
#include "core/events/application/unified_event_bus.h"

#include "core/common/lumora_exception.h"

#include <QDebug>

UnifiedEventBus::UnifiedEventBus(QObject *parent) : QObject(parent) {}

UnifiedEventBus::~UnifiedEventBus() = default;

void UnifiedEventBus::publish(const UnifiedEvent &event)
{
    if (_disposed)
        return;
    try {
        // An exception that reaches this emit ends it, so slots connected after the throwing one
        // miss the event.
        Q_EMIT eventPublished(event);
    } catch (...) {
        // A listener connected without subscribe() threw; publishing itself never fails.
        qWarning().noquote() << "[EventBus] a listener failed:" << exceptionText(std::current_exception());
    }
}

QMetaObject::Connection UnifiedEventBus::subscribe(QObject *context, std::function<void(const UnifiedEvent &)> listener)
{
    return connect(this, &UnifiedEventBus::eventPublished, context,
                   [listener = std::move(listener)](const UnifiedEvent &event) {
                       try {
                           listener(event);
                       } catch (...) {
                           qWarning().noquote() << "[EventBus] a listener failed on" << event.eventId() << ":"
                                                << exceptionText(std::current_exception());
                       }
                   });
}

QCoro::Task<> UnifiedEventBus::dispose()
{
    if (_disposed)
        co_return;
    // Set before closed() goes out, so a listener that calls publish() or dispose() from that
    // signal returns at once.
    _disposed = true;
    Q_EMIT closed();
}

#include "moc_unified_event_bus.cpp"
