#include "ui/design_system/controls/lumora_tween.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QWidget>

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
            auto done = _onFinished; // may replace itself
            done();
        }
    });
}

void LumoraTween::setTarget(qreal target)
{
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
