/*
 * Carries a tapped preset's index up the QObject parent chain as a custom event, sent
 * synchronously to one ancestor at a time.
 */
#include "features/debug/domain/dev_tools_accent_tap_notification.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

DevToolsAccentTapNotification::DevToolsAccentTapNotification(int presetIndex)
    : QEvent(eventType()), _presetIndex(presetIndex)
{
}

QEvent::Type DevToolsAccentTapNotification::eventType()
{
    // registerEventType() hands out a new number on each call, so the first one is kept for
    // senders and handlers to compare against.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool DevToolsAccentTapNotification::dispatch(QObject *from, int presetIndex)
{
    if (!from)
        return false;
    // A handler may delete its own object; the pointer then turns null and the walk ends.
    QPointer<QObject> target = from->parent();
    while (target) {
        DevToolsAccentTapNotification notification(presetIndex);
        // Widgets answer true to events they do not know: only a handler
        // that accepts the notification stops it.
        notification.setAccepted(false);
        QCoreApplication::sendEvent(target, &notification);
        if (notification.isAccepted())
            return true;
        if (!target)
            break;
        target = target->parent();
    }
    return false;
}
