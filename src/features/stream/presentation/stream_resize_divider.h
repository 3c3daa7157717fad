#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class LumoraThemeScope;
class LumoraTween;

// The 8 px strip the streamer drags to resize a side element, the important
// split or the two slots of a side column. Vertical: between side-by-side
// regions, dragged horizontally; horizontal: between stacked regions.
class StreamResizeDivider final : public QWidget {
    Q_OBJECT

public:
    static constexpr int thickness = 8;

    StreamResizeDivider(LumoraThemeScope &theme, Qt::Orientation axis, QColor stripColor, QWidget *parent = nullptr);

    // The delta along the drag direction since the last update.
    std::function<void(double delta)> onDragUpdate;
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;

    bool isHovered() const { return _hovered; }
    bool isDragging() const { return _dragging; }
    QColor backgroundColor() const;
    QColor lineColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void setDragging(bool dragging);
    void endDrag();

    LumoraThemeScope &_theme;
    Qt::Orientation _axis;
    QColor _stripColor;
    bool _hovered = false;
    bool _dragging = false;
    QPointF _lastPosition;
    LumoraTween *_highlight;
};
