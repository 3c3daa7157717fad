/*
 * Two ways to glide a number towards a target: one driven by Qt's animation, the other by a frame
 * timer and the theme scope's clock. In both, setTarget() either starts a glide from the current
 * value or hands over to jump(), and each change stores the value, asks the owner to repaint and
 * then runs the step callback. The finish callback comes last, once the value equals the target.
 */
#include "ui/design_system/controls/lumora_tween.h"

#include "core/common/clock.h"
#include "core/common/frame_timer.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QWidget>

#include <algorithm>

LumoraTween::LumoraTween(QWidget &owner, const LumoraThemeScope &theme, std::chrono::milliseconds duration,
                         QEasingCurve::Type curve, qreal initial)
    : QObject(&owner), _owner(owner), _theme(theme), _value(initial), _target(initial)
{
    _animation.setDuration(static_cast<int>(duration.count()));
    _animation.setEasingCurve(curve);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _value = value.toReal();
        _owner.update();
        if (_onStep)
            _onStep();
    });
    connect(&_animation, &QVariantAnimation::finished, this, [this] {
        _value = _target;
        if (_onFinished) {
            // The copy keeps the running function alive if it calls setOnFinished().
            auto done = _onFinished; // may replace itself
            done();
        }
    });
}

void LumoraTween::setTarget(qreal target)
{
    // The + 1 is there because qFuzzyCompare cannot compare with 0. A repeated target is ignored
    // while gliding to it or resting on it, so the glide does not restart.
    if (qFuzzyCompare(target + 1, _target + 1) && (isRunning() || qFuzzyCompare(_value + 1, target + 1)))
        return;
    if (!_theme.animationsEnabled() || !_owner.isVisible()) {
        jump(target);
        return;
    }
    _target = target;
    _animation.stop();
    _animation.setStartValue(_value);
    _animation.setEndValue(target);
    _animation.start();
}

void LumoraTween::jump(qreal target)
{
    // Stopping midway does not emit finished(), so the callback is run by hand below.
    _animation.stop();
    _target = target;
    _value = target;
    _owner.update();
    if (_onStep)
        _onStep();
    if (_onFinished) {
        auto done = _onFinished;
        done();
    }
}

LumoraClockTween::LumoraClockTween(QWidget &owner, const LumoraThemeScope &theme, std::chrono::milliseconds duration,
                                   QEasingCurve::Type curve, qreal initial)
    : QObject(&owner), _owner(owner), _theme(theme), _duration(duration), _curve(curve), _value(initial),
      _target(initial)
{
}

LumoraClockTween::~LumoraClockTween() = default;

void LumoraClockTween::setTarget(qreal target)
{
    if (qFuzzyCompare(target + 1, _target + 1) && (isRunning() || qFuzzyCompare(_value + 1, target + 1)))
        return;
    // A zero duration jumps too, as step() divides by it.
    if (!_theme.animationsEnabled() || !_owner.isVisible() || _duration.count() <= 0) {
        jump(target);
        return;
    }
    _target = target;
    // Turned round at 0.6 on the way to 1, the glide runs from 0.6 back to 0 over a full duration,
    // on the timer already running.
    _from = _value;
    _startedAt = _theme.clock().monotonicNow();
    if (!_frames)
        _frames = startFrameTimer(_theme.clock(), [this] { step(); });
}

void LumoraClockTween::jump(qreal target)
{
    // Dropped first, so the callbacks already see isRunning() as false.
    _frames.reset();
    _target = target;
    _value = target;
    changed();
    finished();
}

void LumoraClockTween::step()
{
    // Both sides are in microseconds: 30 ms into a 120 ms glide is 30000 / 120000 = 0.25, which
    // the curve then shapes.
    const auto elapsed = _theme.clock().monotonicNow() - _startedAt;
    const qreal progress =
        std::clamp(static_cast<qreal>(elapsed.count()) / static_cast<qreal>(
                                                              std::chrono::microseconds(_duration).count()),
                   qreal(0), qreal(1));
    _value = _from + (_target - _from) * _curve.valueForProgress(progress);
    if (progress >= 1) {
        _value = _target;
        // The callback may destroy the timer's owner: the timer goes first.
        std::unique_ptr<ScheduledTimer> done = std::move(_frames);
        changed();
        finished();
        return;
    }
    changed();
}

void LumoraClockTween::changed()
{
    _owner.update();
    if (_onStep)
        _onStep();
}

void LumoraClockTween::finished()
{
    if (_onFinished) {
        auto done = _onFinished; // may replace itself
        done();
    }
}
