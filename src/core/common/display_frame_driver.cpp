#include "core/common/display_frame_driver.h"

#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {
// More frames than this are not worth their paint for what animates here
// (rows entering, panels fading): a display faster than this one shows
// each frame for two of its own.
constexpr double maxFramesPerSecond = 60;
} // namespace

FramePacing::FramePacing(double framesPerSecond) : _period(1000.0 / framesPerSecond) {}

int FramePacing::nextWait(double now)
{
    _nextAt += _period;
    if (_nextAt <= now)
        _nextAt = now + _period;
    return std::max(1, static_cast<int>(std::lround(_nextAt - now)));
}

DisplayFrameDriver::DisplayFrameDriver(double displayRefreshRate, QObject *parent)
    : QAnimationDriver(parent), _pacing(framesPerSecondFor(displayRefreshRate))
{
}

DisplayFrameDriver::~DisplayFrameDriver() = default;

double DisplayFrameDriver::framesPerSecondFor(double displayRefreshRate)
{
    if (!(displayRefreshRate > 1))
        return maxFramesPerSecond;
    return std::min(displayRefreshRate, maxFramesPerSecond);
}

void DisplayFrameDriver::start()
{
    QAnimationDriver::start();
    _pacing.restart();
    _since.start();
    scheduleNext();
}

void DisplayFrameDriver::stop()
{
    _timer.stop();
    QAnimationDriver::stop();
}

void DisplayFrameDriver::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer.timerId()) {
        QAnimationDriver::timerEvent(event);
        return;
    }
    // A single shot each time: the next wait depends on when this frame came.
    _timer.stop();
    advance();
    if (isRunning())
        scheduleNext();
}

void DisplayFrameDriver::scheduleNext()
{
    const double now = static_cast<double>(_since.nsecsElapsed()) / 1e6;
    _timer.start(_pacing.nextWait(now), Qt::PreciseTimer, this);
}
