/*
 * Turns mouse movement on a thin strip into drag callbacks, and paints the strip with a centre
 * line that lights up while it is hovered or dragged. The mouse handlers go through beginDrag(),
 * dragBy() and endDrag(); the last two do nothing unless a drag is on. Hover and drag share one
 * tween, whose value lineColor() reads at each paint. The divider resizes no panel itself: that is
 * left to onDragUpdate.
 */
#include "features/stream/presentation/stream_resize_divider.h"

#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/presentation/stream_platform_style.h"

#include <QMouseEvent>
#include <QPainter>

StreamResizeDivider::StreamResizeDivider(LumoraThemeScope &theme, Qt::Orientation axis,
                                         std::function<QColor(const LumoraTheme &)> stripColor, QWidget *parent)
    : QWidget(parent), _theme(theme), _axis(axis), _stripColor(std::move(stripColor)),
      _highlight(new LumoraTween(*this, theme, std::chrono::milliseconds(120)))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(axis == Qt::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    if (axis == Qt::Vertical) {
        setFixedWidth(thickness);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(thickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

QSize StreamResizeDivider::sizeHint() const
{
    return _axis == Qt::Vertical ? QSize(thickness, 40) : QSize(40, thickness);
}

QColor StreamResizeDivider::backgroundColor() const
{
    // Separated panels take the canvas colour and never ask _stripColor. Otherwise it must hold a
    // function, since calling an empty one throws.
    if (_theme.workspaceTheme().separatedPanels)
        return LumoraWorkspacePalette::resolve(_theme.theme()).canvas;
    return _stripColor(_theme.theme());
}

QColor StreamResizeDivider::lineColor() const
{
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_theme.theme());
    // With separated panels the line is invisible at rest and fades in: halfway, an opaque
    // dividerStrong gives an alpha of 0.84 * 0.5 = 0.42.
    const QColor rest = _theme.workspaceTheme().separatedPanels ? QColor(Qt::transparent) : palette.divider;
    const QColor active = streamWithAlpha(palette.dividerStrong, 0.84);
    const qreal t = _highlight->value();
    return QColor::fromRgbF(static_cast<float>(rest.redF() + (active.redF() - rest.redF()) * t),
                            static_cast<float>(rest.greenF() + (active.greenF() - rest.greenF()) * t),
                            static_cast<float>(rest.blueF() + (active.blueF() - rest.blueF()) * t),
                            static_cast<float>(rest.alphaF() + (active.alphaF() - rest.alphaF()) * t));
}

void StreamResizeDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    // At a width of 8 the line runs from 3.5 to 4.5, centred on the strip.
    if (_axis == Qt::Vertical)
        painter.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), lineColor());
    else
        painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), lineColor());
}

void StreamResizeDivider::setHovered(bool hovered)
{
    _hovered = hovered;
    // A drag keeps the line lit after the pointer leaves the strip; it fades only when both flags
    // are false.
    _highlight->setTarget(_hovered || _dragging);
}

void StreamResizeDivider::setDragging(bool dragging)
{
    _dragging = dragging;
    _highlight->setTarget(_hovered || _dragging);
}

void StreamResizeDivider::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void StreamResizeDivider::leaveEvent(QEvent *)
{
    setHovered(false);
}

void StreamResizeDivider::beginDrag()
{
    setDragging(true);
    if (onDragStart)
        onDragStart();
}

void StreamResizeDivider::dragBy(double delta)
{
    // Movement along the strip gives a delta of 0 and is not reported.
    if (_dragging && delta != 0 && onDragUpdate)
        onDragUpdate(delta);
}

void StreamResizeDivider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates, because the strip itself may move as the panels resize, which would
    // distort positions relative to it. The start is stored before the drag begins, so the first
    // delta counts from the press.
    _lastPosition = event->globalPosition();
    beginDrag();
}

void StreamResizeDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return;
    const QPointF position = event->globalPosition();
    // Each delta counts from the previous event: x going 500, 512, 509 reports 12, then -3.
    const double delta = _axis == Qt::Vertical ? position.x() - _lastPosition.x() : position.y() - _lastPosition.y();
    _lastPosition = position;
    dragBy(delta);
}

void StreamResizeDivider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void StreamResizeDivider::endDrag()
{
    // A release, a lost grab and a hide can all follow one drag; the first to arrive ends it and
    // the rest stop here.
    if (!_dragging)
        return;
    // Cleared before the callback, so a callback that hides the divider does not end the drag
    // twice.
    setDragging(false);
    if (onDragEnd)
        onDragEnd();
}

bool StreamResizeDivider::event(QEvent *event)
{
    // A grab taken away mid-drag (a window switch) cancels the drag.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide)
        endDrag();
    // The base class still has to get the event, as it calls the mouse, hover and paint handlers
    // above.
    return QWidget::event(event);
}

#include "moc_stream_resize_divider.cpp"
