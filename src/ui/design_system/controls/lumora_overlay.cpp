#include "ui/design_system/controls/lumora_overlay.h"

#include "ui/design_system/controls/lumora_covered_content.h"
#include "ui/design_system/controls/lumora_focus_return.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

class LumoraOverlay::Completion {
public:
    void complete(std::optional<QVariant> result)
    {
        if (_done)
            return;
        _done = true;
        _result = std::move(result);
        if (!_waiter)
            return;
        const std::coroutine_handle<> waiter = std::exchange(_waiter, {});
        // Resume from the event loop: the closing click handler and the
        // overlay's own teardown finish first.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    bool done() const { return _done; }
    const std::optional<QVariant> &result() const { return _result; }
    void setWaiter(std::coroutine_handle<> waiter) { _waiter = waiter; }

private:
    bool _done = false;
    std::optional<QVariant> _result;
    std::coroutine_handle<> _waiter;
};

bool LumoraOverlay::Awaiter::await_ready() const noexcept
{
    return _completion->done();
}

void LumoraOverlay::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    _completion->setWaiter(handle);
}

std::optional<QVariant> LumoraOverlay::Awaiter::await_resume() const
{
    return _completion->result();
}

LumoraAccessibleFacts LumoraOverlay::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Pane;
    if (_content)
        if (QAccessibleInterface *held = QAccessible::queryAccessibleInterface(_content))
            facts.name = held->text(QAccessible::Name);
    return facts;
}

LumoraOverlay::LumoraOverlay(QWidget *context, Options options)
    : QWidget(context ? context->window() : nullptr), _options(std::move(options)), _window(parentWidget()),
      _completion(std::make_shared<Completion>())
{
    setObjectName(QStringLiteral("LumoraOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    // Never by a click: a press on a pointer-only control inside (a button,
    // a select) would hand the layer the focus of the field being typed in.
    setFocusPolicy(_options.takesFocus ? Qt::TabFocus : Qt::NoFocus);
    if (_options.takesFocus)
        _previousFocus = QApplication::focusWidget();
    if (_window) {
        _window->installEventFilter(this);
        setGeometry(_window->rect());
    }
    show();
    raise();
    if (_window && _options.barrierColor.alpha() > 0) {
        _covered = std::make_unique<LumoraCoveredContent>(this);
        _covered->hold();
        // The backdrop picture covers the whole layer: nothing beneath is drawn.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // A page often opens a dialog in the same turn as it rebuilds (a
        // list loaded, then shown): the widgets it added are shown by their
        // layouts on the next turn, so the page is pictured again then,
        // whole, before the layer is first drawn.
        refreshBackdrop();
    }
    if (_options.takesFocus) {
        setFocus(Qt::OtherFocusReason);
        _focusReturn = new LumoraFocusReturn(this, this);
        connect(qApp, &QApplication::focusChanged, this, &LumoraOverlay::keepFocusInside);
    }
    if (const LumoraThemeScope *theme = _options.theme) {
        // The covered page restyles itself with the theme; the backdrop follows.
        connect(theme, &LumoraThemeScope::changed, this, &LumoraOverlay::refreshBackdrop);
        if (_options.fadeIn.count() > 0 || _options.fadeOut.count() > 0) {
            _fade = new LumoraClockTween(*this, *theme, _options.fadeIn, QEasingCurve::OutCubic);
            _fade->setOnStep([this] {
                fadeContent();
                fadeStepped();
            });
            _fade->setTarget(1.0);
        }
    }
}

qreal LumoraOverlay::drawnOpacity() const
{
    return _fade ? _fade->value() : (_closed ? 0.0 : 1.0);
}

void LumoraOverlay::fadeContent()
{
    if (!_content)
        return;
    const qreal opacity = drawnOpacity();
    // An opacity effect draws its widget through a picture on every paint:
    // it is there only while the content fades.
    if (opacity >= 1) {
        if (_contentOpacity)
            _content->setGraphicsEffect(nullptr);
        return;
    }
    if (!_contentOpacity) {
        _contentOpacity = new QGraphicsOpacityEffect(_content);
        _content->setGraphicsEffect(_contentOpacity);
    }
    _contentOpacity->setOpacity(opacity);
}

LumoraOverlay::~LumoraOverlay()
{
    // The focus moves while the widget underneath is taken down: none of it
    // is this layer's any more.
    disconnect(qApp, &QApplication::focusChanged, this, &LumoraOverlay::keepFocusInside);
    if (_focusReturn)
        _focusReturn->stop();
    // A window that goes away takes its overlays with it: their awaiters
    // learn that nothing was chosen.
    _completion->complete(std::nullopt);
}

QList<LumoraOverlay *> LumoraOverlay::openOverlays(QWidget *window)
{
    QList<LumoraOverlay *> overlays;
    if (!window)
        return overlays;
    for (QObject *child : window->children()) {
        auto *overlay = qobject_cast<LumoraOverlay *>(child);
        if (overlay && !overlay->isClosed())
            overlays.append(overlay);
    }
    return overlays;
}

void LumoraOverlay::setContent(QWidget *content)
{
    _content = content;
    content->setParent(this);
    content->setAttribute(Qt::WA_NoMousePropagation);
    content->show();
    placeContent(rect());
    fadeContent();
}

void LumoraOverlay::close(std::optional<QVariant> result)
{
    if (_closed)
        return;
    _closed = true;
    if (_focusReturn)
        _focusReturn->stop();
    const bool hasResult = result.has_value();
    const QVariant value = result.value_or(QVariant());
    _completion->complete(std::move(result));
    if (_previousFocus && _previousFocus->isVisible())
        _previousFocus->setFocus(Qt::OtherFocusReason);
    else if (QWidget *focused = QApplication::focusWidget(); focused && (focused == this || isAncestorOf(focused)))
        focused->clearFocus(); // no key reaches a leaving layer
    emit closed(value, hasResult);
    if (!_fade) {
        finishClosing();
        return;
    }
    _fade->setDuration(_options.fadeOut);
    _fade->setCurve(QEasingCurve::InCubic);
    _fade->setOnFinished([this] { finishClosing(); });
    _fade->setTarget(0.0);
}

void LumoraOverlay::keepFocusInside(QWidget *old, QWidget *now)
{
    // Only the open layer on top that takes the keys, in the active window
    // (a window left for another program gives its focus to no widget).
    if (_closed || !_window || !_window->isActiveWindow())
        return;
    if (now && (now == this || isAncestorOf(now) || now->window() != _window))
        return;
    const QList<LumoraOverlay *> open = openOverlays(_window);
    for (qsizetype i = open.indexOf(this) + 1; i < open.size(); ++i)
        if (open[i]->_options.takesFocus)
            return;
    // The keys stay here: with the control that had them when a page
    // beneath took the focus, else with the layer itself (Escape and Tab
    // keep working): a control that dropped the focus (a colour's hex entry
    // after Enter) or was disabled meanwhile does not get it back now.
    QWidget *back = now && old && isAncestorOf(old) && old->isEnabled() && old->isVisible() ? old : this;
    back->setFocus(Qt::OtherFocusReason);
}

void LumoraOverlay::finishClosing()
{
    hide();
    if (_covered) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        _covered->release();
    }
    deleteLater();
}

void LumoraOverlay::dismiss()
{
    close(std::nullopt);
}

void LumoraOverlay::placeContent(const QRect &area)
{
    if (!_content)
        return;
    const QSize size =
        _content->sizeHint().expandedTo(_content->minimumSize()).expandedTo(QSize(0, 0)).boundedTo(area.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(area.center());
    _content->setGeometry(placed);
}

void LumoraOverlay::refreshBackdrop()
{
    if (!_covered || !_covered->isHeld() || _refreshPending)
        return;
    _refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _refreshPending = false;
            if (!_covered->isHeld())
                return;
            _covered->refresh();
            update();
        },
        Qt::QueuedConnection);
}

void LumoraOverlay::paintEvent(QPaintEvent *)
{
    if (_options.barrierColor.alpha() == 0)
        return;
    QPainter painter(this);
    if (_covered && _covered->isHeld())
        painter.drawPixmap(0, 0, _covered->picture());
    QColor barrier = _options.barrierColor;
    barrier.setAlphaF(barrier.alphaF() * drawnOpacity());
    painter.fillRect(rect(), barrier);
}

void LumoraOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the content are the content's, even those no control took.
    event->accept();
    if (_closed)
        return;
    if (_content && _content->geometry().contains(event->position().toPoint()))
        return;
    if (_options.barrierDismissible)
        dismiss();
}

void LumoraOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click that opened the layer (a button
    // clicked twice quickly) lands on it: it is the same click, not a
    // dismissal; a first press on the barrier has already dismissed it.
    event->accept();
}

void LumoraOverlay::keyPressEvent(QKeyEvent *event)
{
    if (_closed) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Escape closes only the innermost popup: a list opened over this
        // dialog without taking the focus goes first.
        const QList<LumoraOverlay *> open = openOverlays(_window);
        LumoraOverlay *top = open.isEmpty() ? this : open.last();
        if (top != this) {
            if (top->_options.dismissOnEscape)
                top->dismiss();
            return;
        }
        if (_options.dismissOnEscape)
            dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LumoraOverlay::focusNextPrevChild(bool next)
{
    // Closed with nowhere to return to: the window's own order.
    if (_closed)
        return QWidget::focusNextPrevChild(next);
    // Tab moves among the overlay's own controls only.
    return lumoraFocusNextWithin(this, next);
}

bool LumoraOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize) {
        setGeometry(_window->rect());
        placeContent(rect());
        refreshBackdrop();
    }
    // Escape that no field of the page took reaches the window: the topmost
    // popup without the focus (a select's list over a page) closes.
    if (watched == _window && event->type() == QEvent::KeyPress && !_options.takesFocus && _options.dismissOnEscape
        && !_closed) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QList<LumoraOverlay *> open = openOverlays(_window);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !open.isEmpty()
            && open.last() == this) {
            dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_lumora_overlay.cpp"
