#pragma once

#include <QEasingCurve>

#include <chrono>
#include <functional>

class LumoraThemeScope;
class LumoraTween;
class QWidget;

// A 0..1 progress that comes in and goes out on different curves and
// durations (a marker that overshoots as it appears and falls away as it
// goes). It is two kit tweens: the one of the current direction runs from
// wherever the other left the value, so a reversal never jumps. Like every
// kit tween it jumps when animations are off or the owner is hidden.
class HomeTwoWayTween final {
public:
    struct Way {
        std::chrono::milliseconds duration;
        QEasingCurve::Type curve;
    };

    HomeTwoWayTween(QWidget &owner, const LumoraThemeScope &theme, Way in, Way out);

    qreal value() const;
    // Whether the value is bound for 1.
    bool isIn() const { return _in; }
    bool isRunning() const;
    void setIn(bool in);
    // Runs after every change of value().
    void setOnStep(std::function<void()> onStep);

private:
    LumoraTween *_inTween;
    LumoraTween *_outTween;
    bool _in = false;
};
