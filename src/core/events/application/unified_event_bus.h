#pragma once

#include "core/events/domain/unified_event.h"

#include <QObject>

#include <QCoroTask>

#include <functional>

// The one broadcast of stored (and developer-injected) events. Every consumer
// of live events listens here, never to the connectors. Delivery is
// synchronous: publish() calls every listener, in the order they connected,
// before it returns; a late listener sees only later events.
class UnifiedEventBus final : public QObject {
    Q_OBJECT

public:
    explicit UnifiedEventBus(QObject *parent = nullptr);
    ~UnifiedEventBus() override;

    // Delivers the event to every listener; does nothing once disposed.
    void publish(const UnifiedEvent &event);

    // Connects a listener for the lifetime of `context`. An exception thrown by
    // the listener is caught and logged, so one faulty listener neither fails
    // publish() nor keeps the event from the listeners after it.
    QMetaObject::Connection subscribe(QObject *context, std::function<void(const UnifiedEvent &)> listener);

    // Ends the stream: listeners receive closed(), later publishes do nothing.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void eventPublished(const UnifiedEvent &event);
    void closed();

private:
    bool _disposed = false;
};
