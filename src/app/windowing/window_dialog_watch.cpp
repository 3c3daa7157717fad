/*
 * Keeps one yes-or-no answer current from the events of the anchor and of its top-level window. An
 * event only asks for a check; the check runs from the event queue, looks at the open overlays
 * afresh and emits the signal when the answer differs from the last one. When the anchor is shown
 * or reparented, the filter moves to its present window before the next check.
 */
#include "app/windowing/window_dialog_watch.h"

#include "ui/design_system/controls/lumora_overlay.h"

#include <QEvent>

WindowDialogWatch::WindowDialogWatch(QWidget *anchor) : QObject(anchor), _anchor(anchor)
{
    if (!anchor)
        return;
    anchor->installEventFilter(this);
    followWindow();
    scheduleCheck();
}

WindowDialogWatch::~WindowDialogWatch()
{
    if (_window && _window != _anchor)
        _window->removeEventFilter(this);
}

void WindowDialogWatch::followWindow()
{
    QWidget *window = _anchor ? _anchor->window() : nullptr;
    if (window == _window)
        return;
    // An anchor that is itself the window keeps its filter, which is what reports a later change
    // of parent.
    if (_window && _window != _anchor)
        _window->removeEventFilter(this);
    _window = window;
    if (window && window != _anchor)
        window->installEventFilter(this);
}

bool WindowDialogWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _anchor && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        followWindow();
        scheduleCheck();
    }
    // Not an else: an anchor that is its own window passes through both parts, and the pending
    // flag folds their requests into one check.
    if (watched == _window) {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
            scheduleCheck();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowDialogWatch::scheduleCheck()
{
    if (_checkPending)
        return;
    _checkPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check, so a request made by a slot of dialogShownChanged queues a
            // check of its own.
            _checkPending = false;
            check();
        },
        Qt::QueuedConnection);
}

void WindowDialogWatch::check()
{
    bool shown = false;
    if (_window && _window->isVisible() && !_window->isMinimized() && _window->isActiveWindow()) {
        for (LumoraOverlay *layer : LumoraOverlay::openOverlays(_window)) {
            if (layer->options().barrierColor.alpha() == 0)
                continue;
            shown = true;
            // Its close is heard at once, its deletion comes later.
            connect(layer, &LumoraOverlay::closed, this, &WindowDialogWatch::scheduleCheck, Qt::UniqueConnection);
        }
    }
    if (shown == _dialogShown)
        return;
    _dialogShown = shown;
    Q_EMIT dialogShownChanged(shown);
}

#include "moc_window_dialog_watch.cpp"
