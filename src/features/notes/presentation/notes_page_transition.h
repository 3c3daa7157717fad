#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <chrono>
#include <memory>

class Clock;
class QGraphicsOpacityEffect;
class QWidget;
class ScheduledTimer;

// The move between the notes panel's pages (its list and an editor): the
// page that leaves fades out and slides away, the page that comes fades in
// and slides into place from 15 % of the width to one side. The list comes
// from the left, an editor from the right. It runs on the clock's frames.
//
// The leaving page is drawn from a picture taken before the switch (the
// same editor widget may come back with another note); the coming page is
// the live one, so it takes the focus and keys at once.
class NotesPageTransition final : public QObject {
public:
    static constexpr std::chrono::milliseconds enterDuration{260};
    static constexpr std::chrono::milliseconds exitDuration{180};
    static constexpr double slideFraction = 0.15;

    enum class Side { left, right };

    // `stage`: the widget the pages fill (the panel's page stack).
    NotesPageTransition(Clock &clock, QWidget &stage, QObject *parent = nullptr);
    ~NotesPageTransition() override;

    // Takes the picture of the page about to leave (nothing when it is not
    // shown); a later take replaces it.
    void takeLeaving(QWidget *page);
    // Starts the move to `coming`, which enters from `from`; a move still
    // running ends at once first. Without a picture the page just appears.
    void start(QWidget *coming, Side from);
    // Ends a running move with every page in place.
    void finish();

    bool isRunning() const { return _timer != nullptr; }
    // The state of the running move, for its painting and for tests.
    double comingOpacity() const { return _comingOpacity; }
    double comingOffset() const { return _comingOffset; }
    double leavingOpacity() const { return _leavingOpacity; }
    double leavingOffset() const { return _leavingOffset; }

private:
    class LeavingPicture;
    void step();

    Clock &_clock;
    QWidget &_stage;
    QPixmap _picture;
    QPointer<QWidget> _coming;
    QPointer<QGraphicsOpacityEffect> _fade;
    QPointer<LeavingPicture> _leaving;
    std::unique_ptr<ScheduledTimer> _timer;
    std::chrono::microseconds _startedAt{};
    Side _from = Side::right;
    double _comingOpacity = 1;
    double _comingOffset = 0;
    double _leavingOpacity = 0;
    double _leavingOffset = 0;
};
