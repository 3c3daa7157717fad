#pragma once

#include <QEvent>

class QObject;

// Sent up the view tree by the appearance settings' accent picker on every
// tap of a preset swatch: the developer overlay counts these taps toward
// the hidden sequence that switches developer mode. Each ancestor of the
// swatch gets the event in turn, from the nearest up; the first that
// accepts it stops it. Without such an ancestor it changes
// nothing.
class DevToolsAccentTapNotification final : public QEvent {
public:
    explicit DevToolsAccentTapNotification(int presetIndex);

    // The tapped preset's position in the picker's order.
    int presetIndex() const { return _presetIndex; }

    static QEvent::Type eventType();
    // Sends the notification to `from`'s ancestors (not to `from` itself);
    // true when one of them accepted it.
    static bool dispatch(QObject *from, int presetIndex);

private:
    int _presetIndex;
};
