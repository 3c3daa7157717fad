/*
 * Joins two tweens into one progress with its own duration and curve for each direction. Readers
 * get the tween of the current direction, and setIn() hands the value over when that changes.
 */
#include "app/presentation/home/home_two_way_tween.h"

#include "ui/design_system/controls/lumora_tween.h"

HomeTwoWayTween::HomeTwoWayTween(QWidget &owner, const LumoraThemeScope &theme, Way in, Way out)
    : _inTween(new LumoraTween(owner, theme, in.duration, in.curve)),
      _outTween(new LumoraTween(owner, theme, out.duration, out.curve))
{
}

qreal HomeTwoWayTween::value() const { return (_in ? _inTween : _outTween)->value(); }

bool HomeTwoWayTween::isRunning() const { return (_in ? _inTween : _outTween)->isRunning(); }

void HomeTwoWayTween::setIn(bool in)
{
    if (in == _in)
        return;
    LumoraTween *from = _in ? _inTween : _outTween;
    LumoraTween *to = in ? _inTween : _outTween;
    const qreal now = from->value();
    // Stop the other way where it stands and carry on from there.
    from->jump(now);
    to->jump(now);
    // Switched before setTarget(), so that steps of the new run read value() from the tween that
    // is moving.
    _in = in;
    to->setTarget(in);
}

void HomeTwoWayTween::setOnStep(std::function<void()> onStep)
{
    _inTween->setOnStep(onStep);
    _outTween->setOnStep(std::move(onStep));
}
