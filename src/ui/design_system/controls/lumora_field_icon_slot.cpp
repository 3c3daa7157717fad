/*
 * Shows an icon in a fixed square and, when made tappable, turns a left click or an accessible
 * press into tapped(). The tappable flag drives the cursor, the accessible role and the mouse
 * handling together.
 */
#include "ui/design_system/controls/lumora_field_icon_slot.h"

#include "ui/design_system/controls/lumora_icon_painter.h"

#include <QMouseEvent>
#include <QPainter>

LumoraFieldIconSlot::LumoraFieldIconSlot(const QString &icon, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), _icon(icon), _color(std::move(color))
{
    setFixedSize(40, 40);
    setCursor(Qt::IBeamCursor);
}

void LumoraFieldIconSlot::setIcon(const QString &icon)
{
    _icon = icon;
    update();
}

void LumoraFieldIconSlot::setTappable(bool tappable)
{
    _tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

LumoraAccessibleFacts LumoraFieldIconSlot::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = _tappable ? QAccessible::Button : QAccessible::Graphic;
    return facts;
}

void LumoraFieldIconSlot::accessiblePress(int item)
{
    // A press aimed at a numbered item is ignored, as is one on a slot that is not tappable.
    if (item < 0 && _tappable)
        emit tapped();
}

void LumoraFieldIconSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLumoraIcon(painter, QRectF(10, 10, 20, 20), _icon, _color());
}

void LumoraFieldIconSlot::mousePressEvent(QMouseEvent *event)
{
    // The base handler leaves the event ignored, so a click on a purely decorative slot travels on
    // to the parent widget.
    if (!_tappable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    event->accept();
}

void LumoraFieldIconSlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_tappable || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The flag is cleared before tapped() goes out, so each press yields at most one tap.
    const bool wasPressed = std::exchange(_pressed, false);
    event->accept();
    // Letting go outside the square, say at x = 45, cancels the tap.
    if (wasPressed && rect().contains(event->position().toPoint()))
        emit tapped();
}

#include "moc_lumora_field_icon_slot.cpp"
