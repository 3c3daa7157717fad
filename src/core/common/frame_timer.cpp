#include "core/common/frame_timer.h"

#include "core/common/clock.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <utility>

namespace {

constexpr std::chrono::milliseconds frameInterval{16};

// A running animation without end: Qt's animation timer advances it once a
// frame, together with every other running animation.
class FrameAnimation final : public QAbstractAnimation {
public:
    FrameAnimation(std::function<void()> callback, bool once) : _callback(std::move(callback)), _once(once)
    {
        start();
        // Frames come from the animation timer only, never from start()
        // itself (the caller is still storing its handle then).
        _started = true;
    }
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override
    {
        if (!_started || state() != Running)
            return;
        // Stopped (a single call) and copied first: the callback may
        // destroy the handle.
        if (_once)
            stop();
        const std::function<void()> run = _callback;
        run();
    }

private:
    std::function<void()> _callback;
    bool _once;
    bool _started = false;
};

class AnimationFrameTimer final : public ScheduledTimer {
public:
    AnimationFrameTimer(std::function<void()> callback, bool once)
        : _animation(new FrameAnimation(std::move(callback), once))
    {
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

class NextTurnCall final : public ScheduledTimer {
public:
    explicit NextTurnCall(std::function<void()> callback) : _pending(std::make_shared<bool>(true))
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending = _pending, callback = std::move(callback)] {
                if (std::exchange(*pending, false))
                    callback();
            },
            Qt::QueuedConnection);
    }
    ~NextTurnCall() override { *_pending = false; }
    void cancel() override { *_pending = false; }
    bool isActive() const override { return *_pending; }

private:
    // Shared with the queued call, which may run after the handle is gone.
    std::shared_ptr<bool> _pending;
};

bool onSystemClock(Clock &clock) { return dynamic_cast<SystemClock *>(&clock) != nullptr; }

} // namespace

std::unique_ptr<ScheduledTimer> startFrameTimer(Clock &clock, std::function<void()> callback)
{
    if (onSystemClock(clock))
        return std::make_unique<AnimationFrameTimer>(std::move(callback), false);
    return clock.periodic(frameInterval, std::move(callback));
}

std::unique_ptr<ScheduledTimer> callOnNextFrame(Clock &clock, std::function<void()> callback)
{
    if (onSystemClock(clock))
        return std::make_unique<AnimationFrameTimer>(std::move(callback), true);
    return std::make_unique<NextTurnCall>(std::move(callback));
}
