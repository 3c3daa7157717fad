#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class LumoraTheme;
class LumoraThemeScope;
class LumoraTween;

// The 8 px strip the streamer drags to resize a side element, the important
// split or the two slots of a side column. Vertical: between side-by-side
// regions, dragged horizontally; horizontal: between stacked regions. The
// strip colour is read from the theme at each paint, so it follows a theme
// switch.
class StreamResizeDivider final : public QWidget {
    Q_OBJECT

public:
    static constexpr int thickness = 8;

    StreamResizeDivider(LumoraThemeScope &theme, Qt::Orientation axis,
                        std::function<QColor(const LumoraTheme &)> stripColor, QWidget *parent = nullptr);

    // The delta along the drag direction since the last update.
    std::function<void(double delta)> onDragUpdate;
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;

    bool isHovered() const { return _hovered; }
    bool isDragging() const { return _dragging; }
    Qt::Orientation axis() const { return _axis; }
    // The drag as pointer events give it; a drag that ends or is cancelled
    // calls onDragEnd once.
    void beginDrag();
    void dragBy(double delta);
    void endDrag();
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

    LumoraThemeScope &_theme;
    Qt::Orientation _axis;
    std::function<QColor(const LumoraTheme &)> _stripColor;
    bool _hovered = false;
    bool _dragging = false;
    QPointF _lastPosition;
    LumoraTween *_highlight;
};
