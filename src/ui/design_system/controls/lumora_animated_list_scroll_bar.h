#pragma once

#include <QColor>
#include <QRect>
#include <QScrollBar>

#include <functional>
#include <utility>

// The scroll bar of `LumoraAnimatedListView`: it repaints only when its
// handle moves. The list sets its range and value in every frame of a row's
// entry, and over a long chat that mostly moves the handle by less than a
// pixel: a repaint then redraws the same picture, and the whole bar's height
// with it.
//
// On a list with a background it paints that colour under its handle and is
// opaque: a handle that moves then repaints the bar alone, not everything
// that lies under the list (its panel, the panel's shadow, the window).
class LumoraAnimatedListScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    void setBackground(std::function<QColor()> fill);

    // Called before the bar acts on a press, a wheel or a key: the list
    // brings the bar up to date first (it lags while rows enter).
    void setBeforeUse(std::function<void()> beforeUse) { _beforeUse = std::move(beforeUse); }

    // The list sets range, steps and value together in each frame: the
    // handle is worked out once, when they are all set.
    void beginSync() { _syncing = true; }
    void endSync();

protected:
    bool event(QEvent *event) override;
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect handleRect() const;

    // Null until the first paint, so the first change always repaints.
    QRect _paintedHandle;
    bool _syncing = false;
    bool _changedInSync = false;
    std::function<QColor()> _background;
    std::function<void()> _beforeUse;
};
