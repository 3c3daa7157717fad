#include "ui/design_system/controllers/lumora_frame_timer.h"

#include "core/common/clock.h"

#include <QAbstractAnimation>
#include <QPointer>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds frameInterval{16};

// A running animation without end: Qt's animation timer advances it once a
// frame, together with every other running animation.
class FrameAnimation final : public QAbstractAnimation {
public:
    explicit FrameAnimation(std::function<void()> callback) : _callback(std::move(callback)) {}
    int duration() const override { return -1; }
    // Frames come from the animation timer only, never from start() itself
    // (the caller is still storing its handle then).
    void startFrames()
    {
        start();
        _started = true;
    }

protected:
    void updateCurrentTime(int) override
    {
        if (!_started)
            return;
        // Copy first: the callback may cancel this timer.
        const std::function<void()> run = _callback;
        run();
    }

private:
    std::function<void()> _callback;
    bool _started = false;
};

class AnimationFrameTimer final : public ScheduledTimer {
public:
    explicit AnimationFrameTimer(std::function<void()> callback) : _animation(new FrameAnimation(std::move(callback)))
    {
        _animation->startFrames();
    }
    ~AnimationFrameTimer() override
    {
        // Deleted later: the handle may go inside the animation's own step.
        if (_animation) {
            _animation->stop();
            _animation->deleteLater();
        }
    }
    void cancel() override
    {
        if (_animation)
            _animation->stop();
    }
    bool isActive() const override { return _animation && _animation->state() == QAbstractAnimation::Running; }

private:
    QPointer<FrameAnimation> _animation;
};

} // namespace

std::unique_ptr<ScheduledTimer> startLumoraFrameTimer(Clock &clock, std::function<void()> callback)
{
    if (dynamic_cast<SystemClock *>(&clock))
        return std::make_unique<AnimationFrameTimer>(std::move(callback));
    return clock.periodic(frameInterval, std::move(callback));
}
