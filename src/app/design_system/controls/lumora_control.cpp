/*
 * Gives controls their shared behaviour: mouse, key, focus and enabled events become hovered,
 * pressed and visible-focus flags, and a completed click, Space or Enter calls activate(). Changes
 * to these flags are passed on through stateChanged(), mostly followed by a repaint. Derived
 * controls do their own painting and can finish it with paintFocusRing(). Hovering also starts a
 * delayed themed tooltip, which leaving, pressing or hiding the control cancels.
 */
#include "app/design_system/controls/lumora_control.h"

#include "app/design_system/controls/lumora_tool_tip.h"
#include "app/design_system/theme/lumora_color_values.h"
#include "app/design_system/theme/lumora_theme_scope.h"
#include "core/common/clock.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LumoraControl::LumoraControl(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    // Focus comes by Tab, not by clicking.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    updateCursor();
}

LumoraControl::~LumoraControl() = default;

void LumoraControl::setToolTipText(const QString &text)
{
    _toolTipText = text;
    setAccessibleDescription(text);
    // Empty text also cancels a tip still waiting to appear; other text replaces that of an
    // existing tip in place.
    if (text.isEmpty())
        hideToolTip();
    else if (_toolTip)
        _toolTip->setText(text);
}

bool LumoraControl::isToolTipShown() const
{
    return _toolTip && _toolTip->isVisible();
}

bool LumoraControl::showsClickCursor() const
{
    return isEnabled();
}

void LumoraControl::updateCursor()
{
    setCursor(showsClickCursor() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LumoraControl::paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const
{
    if (!hasVisibleFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = _theme.accent();
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, _theme.theme().focusColor());
    QPen pen(withAlpha(accent, _theme.components().emphasisOpacity), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 2 px pen is centred on its path, so a 1 px inset puts its outer edge on the rectangle.
    // The radius shrinks with it, 8 to 7, and stops at 0 for square corners.
    const QRectF ring = rect.adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(ring, std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
    painter.restore();
}

bool LumoraControl::event(QEvent *event)
{
    // Enter and leave reach the control also while it is disabled.
    switch (event->type()) {
    case QEvent::Enter:
        setHovered(true);
        showToolTipLater();
        break;
    case QEvent::Leave:
        setHovered(false);
        setPressed(false);
        hideToolTip();
        break;
    case QEvent::ToolTip:
        return true; // the themed tooltip replaces Qt's
    default:
        break;
    }
    return QWidget::event(event);
}

void LumoraControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The tip does not return after the press until the pointer leaves and enters again.
    hideToolTip();
    setPressed(true);
    event->accept();
}

void LumoraControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before setPressed() clears it. A release counts as a click if the press is still held
    // and the pointer is inside; activate() comes last, after the control's own state is settled.
    const bool wasPressed = _pressed;
    setPressed(false);
    event->accept();
    if (wasPressed && isEnabled() && rect().contains(event->position().toPoint()))
        activate();
}

// Moving back in with the button still down does not press again, so releasing there does nothing.
void LumoraControl::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging out of the control cancels the tap.
    if (_pressed && !rect().contains(event->position().toPoint()))
        setPressed(false);
    QWidget::mouseMoveEvent(event);
}

void LumoraControl::keyPressEvent(QKeyEvent *event)
{
    if (!isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        // Space works like the mouse button and activates on release, while Enter activates on the
        // way down. Auto-repeat is accepted but ignored, so holding a key activates once.
        if (!event->isAutoRepeat())
            setPressed(true);
        event->accept();
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (!event->isAutoRepeat())
            activate();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void LumoraControl::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        // Losing focus or being disabled in between clears the press, and this release then does
        // nothing.
        const bool wasPressed = _pressed;
        setPressed(false);
        event->accept();
        if (wasPressed && isEnabled())
            activate();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void LumoraControl::focusInEvent(QFocusEvent *event)
{
    // Focus given by the mouse shows no ring; any other reason does.
    _focusVisible = event->reason() != Qt::MouseFocusReason;
    stateChanged();
    update();
    QWidget::focusInEvent(event);
}

void LumoraControl::focusOutEvent(QFocusEvent *event)
{
    _focusVisible = false;
    setPressed(false);
    stateChanged();
    update();
    QWidget::focusOutEvent(event);
}

void LumoraControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Written directly because the notification and repaint below cover it. Hover is kept, as
        // the pointer may still be over the control.
        if (!isEnabled())
            _pressed = false;
        updateCursor();
        stateChanged();
        update();
    }
    QWidget::changeEvent(event);
}

void LumoraControl::hideEvent(QHideEvent *event)
{
    // The flags are cleared directly so that stateChanged() runs once for both.
    _hovered = false;
    _pressed = false;
    hideToolTip();
    stateChanged();
    QWidget::hideEvent(event);
}

void LumoraControl::setHovered(bool hovered)
{
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    stateChanged();
    update();
}

void LumoraControl::setPressed(bool pressed)
{
    // Only pressing needs an enabled control; clearing a press has to work while disabled too.
    if (pressed && !isEnabled())
        return;
    if (pressed == _pressed)
        return;
    _pressed = pressed;
    stateChanged();
    update();
}

void LumoraControl::showToolTipLater()
{
    if (_toolTipText.isEmpty())
        return;
    _toolTipTimer = _theme.clock().singleShot(_theme.theme().tooltip().waitDuration, [this] {
        _toolTipTimer.reset();
        // The control may have changed during the wait, so hover, text and visibility are checked
        // again. The tip is created on first use and then reused, with the text current at this
        // moment.
        if (!_hovered || _toolTipText.isEmpty() || !isVisible())
            return;
        if (!_toolTip)
            _toolTip = new LumoraToolTip(_theme, this);
        _toolTip->setText(_toolTipText);
        _toolTip->showBelow(this);
    });
}

void LumoraControl::hideToolTip()
{
    // Dropping the timer first keeps a tip that is still waiting from appearing after the hide.
    _toolTipTimer.reset();
    if (_toolTip)
        _toolTip->hide();
}

#include "moc_lumora_control.cpp"
