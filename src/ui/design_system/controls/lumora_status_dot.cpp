/*
 * Paints one filled circle in a colour the owner can change, letting mouse events pass to whatever
 * lies beneath.
 */
#include "ui/design_system/controls/lumora_status_dot.h"

#include <QPainter>

LumoraStatusDot::LumoraStatusDot(const QColor &color, QWidget *parent) : QWidget(parent), _color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LumoraStatusDot::setColor(const QColor &color)
{
    _color = color;
    update();
}

void LumoraStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    // The circle stays 6 px and centred even if the widget is given more room.
    painter.drawEllipse(QRectF((width() - 6) / 2.0, (height() - 6) / 2.0, 6, 6));
}

#include "moc_lumora_status_dot.cpp"
