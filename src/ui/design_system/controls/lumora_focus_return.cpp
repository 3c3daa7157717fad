#include "ui/design_system/controls/lumora_focus_return.h"

#include <QApplication>
#include <QEvent>

bool lumoraFocusNextWithin(QWidget *scope, bool next)
{
    QList<QWidget *> stops;
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain())
        if (scope->isAncestorOf(w) && w->isVisibleTo(scope) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops.append(w);
    if (stops.isEmpty())
        return true;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

LumoraFocusReturn::LumoraFocusReturn(QWidget *scope, QWidget *holder)
    : QObject(scope), _scope(scope), _holder(holder)
{
    connect(qApp, &QApplication::focusChanged, this, &LumoraFocusReturn::focusChanged);
}

void LumoraFocusReturn::stop()
{
    disconnect(qApp, &QApplication::focusChanged, this, &LumoraFocusReturn::focusChanged);
    forget();
    _scope = nullptr;
}

bool LumoraFocusReturn::goneNowhere(const QWidget *focus) const
{
    return !focus || (_holder && focus == _holder) || (_scope && focus == _scope->window());
}

void LumoraFocusReturn::focusChanged(QWidget *old, QWidget *now)
{
    if (!_scope)
        return;
    // The streamer (or the program) put the focus on another control: it stays there.
    if (_waiting && !goneNowhere(now))
        forget();
    if (!old || old->isEnabled() || !goneNowhere(now) || !(old == _scope || _scope->isAncestorOf(old)))
        return;
    forget();
    _waiting = old;
    old->installEventFilter(this);
}

bool LumoraFocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && watched == _waiting && _waiting->isEnabled()) {
        QWidget *control = _waiting;
        forget();
        // An inactive window gives the focus to the control when it is
        // active again (no widget has the focus meanwhile).
        if (control->isVisible() && goneNowhere(QApplication::focusWidget()))
            control->setFocus(Qt::OtherFocusReason);
    }
    return QObject::eventFilter(watched, event);
}

LumoraFocusKeeper::LumoraFocusKeeper(QWidget *within)
{
    QWidget *focused = QApplication::focusWidget();
    if (within && focused && (focused == within || within->isAncestorOf(focused)))
        _focused = focused;
}

LumoraFocusKeeper::~LumoraFocusKeeper()
{
    if (!_focused || !_focused->isEnabled())
        return;
    QWidget *now = QApplication::focusWidget();
    if (now && now != _focused->window())
        return; // the focus went to another widget meanwhile
    // Still to be shown: the rows just built show on the next turn, but
    // nothing on the way up was hidden on purpose (a folded section).
    for (const QWidget *up = _focused; up && !up->isWindow(); up = up->parentWidget())
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return;
    _focused->setFocus(Qt::OtherFocusReason);
}

void LumoraFocusReturn::forget()
{
    if (_waiting)
        _waiting->removeEventFilter(this);
    _waiting = nullptr;
}

#include "moc_lumora_focus_return.cpp"
