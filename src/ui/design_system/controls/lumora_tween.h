#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <chrono>
#include <functional>

class LumoraThemeScope;
class QWidget;

// One animated number of a control (a hover or press progress, a knob
// position), 0..1 as a rule. setTarget() glides to the new value with the
// control's duration and curve and repaints the owner on every step; it jumps
// when the theme scope's animations are off or the owner is not visible.
// Controls animate such progress values and mix their colours at paint time,
// so a running theme change and a running hover never fight.
class LumoraTween final : public QObject {
public:
    LumoraTween(QWidget &owner, const LumoraThemeScope &theme, std::chrono::milliseconds duration,
                QEasingCurve::Type curve = QEasingCurve::Linear, qreal initial = 0);

    qreal value() const { return _value; }
    qreal target() const { return _target; }
    void setTarget(qreal target);
    void setTarget(bool on) { setTarget(on ? 1.0 : 0.0); }
    void jump(qreal target);
    bool isRunning() const { return _animation.state() == QAbstractAnimation::Running; }
    // Runs after every change of value() (steps and jumps), after the repaint request.
    void setOnStep(std::function<void()> onStep) { _onStep = std::move(onStep); }
    // Runs once each time the value reaches its target.
    void setOnFinished(std::function<void()> onFinished) { _onFinished = std::move(onFinished); }

private:
    QWidget &_owner;
    const LumoraThemeScope &_theme;
    QVariantAnimation _animation;
    qreal _value;
    qreal _target;
    std::function<void()> _onStep;
    std::function<void()> _onFinished;
};
