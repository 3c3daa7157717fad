#pragma once

#include "ui/design_system/controls/lumora_control.h"

class LumoraTween;

// The continuous slider: 24 px high, as wide as its parent allows, no steps.
// A press reports its position and a drag reports every move, through
// changed(min + (max - min) * x / width); the owner sets the value.
// Disabled without an action or when max <= min.
class LumoraSlider final : public LumoraControl {
    Q_OBJECT
public:
    explicit LumoraSlider(LumoraThemeScope &theme, QWidget *parent = nullptr);

    qreal value() const { return _value; }
    qreal minimum() const { return _min; }
    qreal maximum() const { return _max; }
    void setValue(qreal value);
    void setRange(qreal min, qreal max);
    bool isDragging() const { return _dragging; }
    // The fraction (value - min) / (max - min) clamped to 0..1 (0 for an empty range).
    qreal fraction() const;
    qreal thumbScale() const;
    // Whether the control reacts (enabled and max > min).
    bool isInteractive() const;

    QSize sizeHint() const override;
    // A slider with its value and range, named by the row label beside it.
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessibleRequestValue(double value) override;

signals:
    void changed(qreal requested);

protected:
    void activate() override {}
    void stateChanged() override;
    bool showsClickCursor() const override { return isInteractive(); }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void report(qreal x);
    void setDragging(bool dragging);

    qreal _value = 0;
    qreal _min = 0;
    qreal _max = 1;
    bool _dragging = false;
    LumoraTween *_thumb;
};
