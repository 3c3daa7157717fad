/*
 * Turns raw pointer, enable and hide events into hovered and pressed flags, and a completed left
 * click into activate(). Changes of these flags go to stateChanged() so subclasses can animate.
 * The tooltip follows the same events: entering starts a timer, while leaving, pressing or hiding
 * cancels it and hides the tip.
 */
#include "ui/design_system/controls/lumora_control.h"

#include "ui/design_system/controls/lumora_tool_tip.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "core/common/clock.h"

#include <QMouseEvent>

LumoraControl::LumoraControl(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    // In a constructor the virtual call reaches this class's showsClickCursor(); a subclass with
    // its own rule has to call updateCursor() again.
    updateCursor();
}

// Defined here because the unique_ptr needs the complete timer type, which the header only forward
// declares.
LumoraControl::~LumoraControl() = default;

void LumoraControl::setToolTipText(const QString &text)
{
    // Views set their tips on every refresh; each change is announced to
    // assistive technology.
    if (text == _toolTipText)
        return;
    _toolTipText = text;
    setAccessibleDescription(text);
    announceLumoraNameChange(this);
    // Clearing the text also cancels a pending tip; a new text reaches a tip that already exists.
    if (text.isEmpty())
        hideToolTip();
    else if (_toolTip)
        _toolTip->setText(text);
}

void LumoraControl::setLabelledBy(QWidget *label)
{
    _labelledBy = label;
    announceLumoraNameChange(this);
}

LumoraAccessibleFacts LumoraControl::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = _toolTipText;
    facts.labelledBy = _labelledBy;
    return facts;
}

void LumoraControl::accessiblePress(int item)
{
    // Only a negative item stands for the control itself. This path skips the pressed state.
    if (item < 0 && isEnabled())
        activate();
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
    // Kept before setPressed(false) clears it. The press has to have begun here and not been
    // cancelled since, and activate() runs once the state is settled.
    const bool wasPressed = _pressed;
    setPressed(false);
    event->accept();
    if (wasPressed && isEnabled() && rect().contains(event->position().toPoint()))
        activate();
}

// Coming back with the button still held does not restore the press, so a release there does
// nothing.
void LumoraControl::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging out of the control cancels the tap.
    if (_pressed && !rect().contains(event->position().toPoint()))
        setPressed(false);
    QWidget::mouseMoveEvent(event);
}

void LumoraControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Set directly, not through setPressed(), so that stateChanged() runs once for the whole
        // change. Hover is kept.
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
    // Only starting a press needs an enabled control; ending one is accepted in any state.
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
    // Entering again replaces a timer still pending, so the delay starts over.
    _toolTipTimer = _theme.clock().singleShot(_theme.theme().tooltip().waitDuration, [this] {
        _toolTipTimer.reset();
        // The state may have changed during the delay, so it is checked again.
        if (!_hovered || _toolTipText.isEmpty() || !isVisible())
            return;
        // Created on first need, then reused for later hovers.
        if (!_toolTip)
            _toolTip = new LumoraToolTip(_theme, this);
        _toolTip->setText(_toolTipText);
        _toolTip->showBelow(this);
    });
}

void LumoraControl::hideToolTip()
{
    _toolTipTimer.reset();
    if (_toolTip)
        _toolTip->hide();
}

#include "moc_lumora_control.cpp"
