#pragma once

#include <QObject>

// An observable counter: screens that care about one area of the
// application controller listen to its notifier instead of to the whole
// controller. Once disposed it never moves again.
class RevisionNotifier final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    int value() const { return _value; }
    // Adds one and tells the listeners; nothing once disposed.
    void bump();
    void dispose() { _disposed = true; }
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed(int value);

private:
    int _value = 0;
    bool _disposed = false;
};
