#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QElapsedTimer>

// Spaces frames a set rate apart on a timer of whole milliseconds: a frame
// waits 16 or 17 ms at 60 a second, and the waits keep the rate on average.
class FramePacing final {
public:
    explicit FramePacing(double framesPerSecond);

    // The wait after a frame shown at `now` (milliseconds since the frames
    // began) before the next. A frame late by a whole period or more drops
    // the frames it missed: the next comes a period after it, not at once.
    int nextWait(double now);
    void restart() { _nextAt = 0; }

private:
    double _period;
    double _nextAt = 0;
};

// Steps Qt's animations (and so the views' frames, see frame_timer.h) at
// the display's rate, at most 60 times a second. Qt's own driver steps
// them every 16 ms, 62.5 times a second: on a 60 Hz display one frame in
// twenty-five is painted and never shown.
class DisplayFrameDriver final : public QAnimationDriver {
public:
    // The display's refresh rate; one not known (0) counts as 60.
    explicit DisplayFrameDriver(double displayRefreshRate, QObject *parent = nullptr);
    ~DisplayFrameDriver() override;

    static double framesPerSecondFor(double displayRefreshRate);

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent *event) override;

private:
    void scheduleNext();

    FramePacing _pacing;
    QElapsedTimer _since;
    QBasicTimer _timer;
};
