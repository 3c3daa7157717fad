/*
 * Turns pointer movement over a narrow widget into resize deltas for its callbacks and paints the
 * line in its middle. A left press stores the pointer position and begins a drag, each move passes
 * on the distance since the previous event, and releasing the left button ends it. The theme is
 * held by reference, so it must outlive the strip.
 */
#include "features/stream/presentation/stream_workspace_resize_strip.h"

#include "app/design_system/theme/lumora_theme_scope.h"

#include <QMouseEvent>
#include <QPainter>

StreamWorkspaceResizeStrip::StreamWorkspaceResizeStrip(LumoraThemeScope &theme, Qt::Orientation axis,
                                                       Callbacks callbacks,
                                                       std::function<QColor(const LumoraTheme &)> stripColor,
                                                       QWidget *parent)
    : QWidget(parent), _theme(theme), _axis(axis), _callbacks(std::move(callbacks)), _stripColor(std::move(stripColor))
{
    if (axis == Qt::Vertical) {
        setFixedWidth(thickness);
        setCursor(Qt::SizeHorCursor);
    } else {
        setFixedHeight(thickness);
        setCursor(Qt::SizeVerCursor);
    }
    // Colours are read at paint time, so a repaint is all a theme change needs.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void StreamWorkspaceResizeStrip::beginDrag()
{
    // Set before the callback, so isDragging() is already true inside it.
    _dragging = true;
    if (_callbacks.start)
        _callbacks.start();
    update();
}

void StreamWorkspaceResizeStrip::dragBy(double delta)
{
    if (_callbacks.update)
        _callbacks.update(delta);
}

void StreamWorkspaceResizeStrip::endDrag()
{
    // A repeated call does nothing, so the end callback runs at most once per drag.
    if (!_dragging)
        return;
    _dragging = false;
    update();
    if (_callbacks.end)
        _callbacks.end();
}

void StreamWorkspaceResizeStrip::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void StreamWorkspaceResizeStrip::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void StreamWorkspaceResizeStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates stay valid when the strip itself moves with the resize; local ones would
    // shift under the pointer.
    _last = event->globalPosition();
    beginDrag();
}

void StreamWorkspaceResizeStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return;
    // Global x going 100, 104, 109 reports 4, then 5, not 9.
    const QPointF delta = event->globalPosition() - _last;
    _last = event->globalPosition();
    dragBy(_axis == Qt::Vertical ? delta.x() : delta.y());
}

void StreamWorkspaceResizeStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void StreamWorkspaceResizeStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_theme.theme());
    const bool separated = _theme.workspaceTheme().separatedPanels;
    painter.fillRect(rect(), separated ? palette.canvas : _stripColor(_theme.theme()));
    QColor line = palette.divider;
    if (_hovered || _dragging) {
        line = palette.dividerStrong;
        line.setAlphaF(0.84);
    } else if (separated) {
        line = Qt::transparent;
    }
    // With a width of 8 the line spans x 3.5 to 4.5.
    if (_axis == Qt::Vertical)
        painter.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), line);
    else
        painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), line);
}

#include "moc_stream_workspace_resize_strip.cpp"
