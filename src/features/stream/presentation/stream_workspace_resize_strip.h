#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class LumoraTheme;
class LumoraThemeScope;

// The 8-px strip the streamer drags to resize a side element (vertical
// strip, dragged horizontally) or the split of a side column (horizontal
// strip, dragged vertically). Each pointer move reports its delta along
// the drag; the end callback runs when the drag ends or is cancelled. A
// 1-px line along the middle shows while hovered or dragged.
class StreamWorkspaceResizeStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int thickness = 8;

    struct Callbacks {
        std::function<void()> start;
        std::function<void(double delta)> update;
        std::function<void()> end;
    };

    StreamWorkspaceResizeStrip(LumoraThemeScope &theme, Qt::Orientation axis, Callbacks callbacks,
                               std::function<QColor(const LumoraTheme &)> stripColor, QWidget *parent = nullptr);

    bool isDragging() const { return _dragging; }
    bool isHovered() const { return _hovered; }
    Qt::Orientation axis() const { return _axis; }

    // The drag as pointer events would give it (tests and keyboardless use).
    void beginDrag();
    void dragBy(double delta);
    void endDrag();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    Qt::Orientation _axis;
    Callbacks _callbacks;
    std::function<QColor(const LumoraTheme &)> _stripColor;
    bool _hovered = false;
    bool _dragging = false;
    QPointF _last;
};
