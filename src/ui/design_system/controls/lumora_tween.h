#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <chrono>
#include <functional>
#include <memory>

class LumoraThemeScope;
class QWidget;
class ScheduledTimer;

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

// The same gliding number timed on the theme scope's Clock, stepped once a
// display frame (on a virtual clock, every 16 ms of it), for what is timed
// against the clock: a dialog's fade in and out, a menu entry's hover. It
// jumps when the scope's animations are off or the owner is not visible.
class LumoraClockTween final : public QObject {
public:
    LumoraClockTween(QWidget &owner, const LumoraThemeScope &theme, std::chrono::milliseconds duration,
                     QEasingCurve::Type curve = QEasingCurve::Linear, qreal initial = 0);
    ~LumoraClockTween() override;

    qreal value() const { return _value; }
    qreal target() const { return _target; }
    // Each glide takes the duration and curve set when it starts (a fade in
    // and a fade out may differ).
    void setDuration(std::chrono::milliseconds duration) { _duration = duration; }
    void setCurve(QEasingCurve::Type curve) { _curve.setType(curve); }
    void setTarget(qreal target);
    void setTarget(bool on) { setTarget(on ? 1.0 : 0.0); }
    void jump(qreal target);
    bool isRunning() const { return _frames != nullptr; }
    // Runs after every change of value(), after the repaint request.
    void setOnStep(std::function<void()> onStep) { _onStep = std::move(onStep); }
    // Runs once each time the value reaches its target.
    void setOnFinished(std::function<void()> onFinished) { _onFinished = std::move(onFinished); }

private:
    void step();
    void changed();
    void finished();

    QWidget &_owner;
    const LumoraThemeScope &_theme;
    std::chrono::milliseconds _duration;
    QEasingCurve _curve;
    qreal _value;
    qreal _target;
    qreal _from = 0;
    std::chrono::microseconds _startedAt{0};
    std::unique_ptr<ScheduledTimer> _frames;
    std::function<void()> _onStep;
    std::function<void()> _onFinished;
};
