#include "core/common/next_frame_call.h"

#include "core/common/clock.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace {

// An animation without end that calls back at its first step of the
// animation timer after it started.
class FirstStepAnimation final : public QAbstractAnimation {
public:
    explicit FirstStepAnimation(std::function<void()> callback) : _callback(std::move(callback))
    {
        start();
        // Steps come from the animation timer only, never from start()
        // itself (the caller is still storing its handle then).
        _started = true;
    }
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override
    {
        if (!_started || state() != Running)
            return;
        // Stopped before the call: the callback may destroy the handle.
        stop();
        const std::function<void()> run = std::move(_callback);
        run();
    }

private:
    std::function<void()> _callback;
    bool _started = false;
};

class NextAnimationFrameCall final : public ScheduledTimer {
public:
    explicit NextAnimationFrameCall(std::function<void()> callback)
        : _animation(new FirstStepAnimation(std::move(callback)))
    {
    }
    ~NextAnimationFrameCall() override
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
    QPointer<FirstStepAnimation> _animation;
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

} // namespace

std::unique_ptr<ScheduledTimer> callOnNextFrame(Clock &clock, std::function<void()> callback)
{
    if (dynamic_cast<SystemClock *>(&clock))
        return std::make_unique<NextAnimationFrameCall>(std::move(callback));
    return std::make_unique<NextTurnCall>(std::move(callback));
}
