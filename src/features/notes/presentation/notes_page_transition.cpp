/*
 * Animates a page change with a still picture of the old page over the live new one. The caller
 * takes the picture first, then switches the page and calls start; each frame runs step, which
 * derives opacity and offset from the time elapsed, so late frames do not stretch the move. The
 * end, an interruption and destruction all go through finish, which restores the resting state.
 */
#include "features/notes/presentation/notes_page_transition.h"

#include "core/common/clock.h"
#include "core/common/frame_timer.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QWidget>

#include <algorithm>

// Draws the leaving page's picture above the pages; never takes a click.
class NotesPageTransition::LeavingPicture final : public QWidget {
public:
    // Keeps a reference to the transition and reads its values at paint time, so finish deletes
    // this widget before the transition goes.
    LeavingPicture(const NotesPageTransition &transition, QWidget *stage) : QWidget(stage), _transition(transition)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(stage->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_transition._leavingOpacity <= 0)
            return;
        QPainter painter(this);
        painter.setOpacity(_transition._leavingOpacity);
        painter.drawPixmap(QPointF(_transition._leavingOffset, 0), _transition._picture);
    }

private:
    const NotesPageTransition &_transition;
};

NotesPageTransition::NotesPageTransition(Clock &clock, QWidget &stage, QObject *parent)
    : QObject(parent), _clock(clock), _stage(stage)
{
}

NotesPageTransition::~NotesPageTransition() { finish(); }

void NotesPageTransition::takeLeaving(QWidget *page)
{
    if (!page || !page->isVisible() || page->width() <= 0) {
        _picture = QPixmap();
        return;
    }
    // A move still running is drawn as it stands, so a quick second switch
    // leaves from where the first one was.
    // Only what the pages draw themselves: the panel shows through them.
    const qreal ratio = _stage.devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 400 x 300 stage at ratio 1.5 gives 600 x 450.
    QPixmap picture((QSizeF(_stage.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    _stage.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    _picture = picture;
}

void NotesPageTransition::start(QWidget *coming, Side from)
{
    // Moved aside first, because finish clears _picture along with the old move.
    QPixmap picture = std::move(_picture);
    finish();
    _picture = std::move(picture);
    if (_picture.isNull() || !coming)
        return;
    _coming = coming;
    _from = from;
    _startedAt = std::chrono::duration_cast<std::chrono::microseconds>(_clock.monotonicNow());
    _fade = new QGraphicsOpacityEffect(coming);
    coming->setGraphicsEffect(_fade);
    _leaving = new LeavingPicture(*this, &_stage);
    _leaving->show();
    _leaving->raise();
    step();
    // If the first step already ended the move, _coming is null and no timer is started.
    if (_coming)
        _timer = startFrameTimer(_clock, [this] { step(); });
}

void NotesPageTransition::step()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(_clock.monotonicNow()) - _startedAt;
    const double width = _stage.width();
    const auto progress = [elapsed](std::chrono::milliseconds duration) {
        return std::clamp(double(elapsed.count()) / double(std::chrono::microseconds(duration).count()), 0.0, 1.0);
    };
    const double in = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress(enterDuration));
    const double out = QEasingCurve(QEasingCurve::InCubic).valueForProgress(progress(exitDuration));
    // The coming page slides in from its side; the leaving one away to the other.
    const double side = _from == Side::left ? -1 : 1;
    // With a 400 wide stage, entering from the right, after 130 ms: in is 0.875, so the coming
    // page stands at 60 * 0.125 = 7.5; out is about 0.38, so the picture is at about -22.6 with
    // opacity 0.62.
    _comingOpacity = in;
    _comingOffset = side * slideFraction * width * (1 - in);
    _leavingOpacity = 1 - out;
    _leavingOffset = -side * slideFraction * width * out;
    if (_fade)
        _fade->setOpacity(_comingOpacity);
    if (_coming)
        _coming->move(qRound(_comingOffset), _coming->y());
    if (_leaving)
        _leaving->update();
    // The longer of the two durations ends the move; from 180 ms on the picture is fully
    // transparent and paints nothing.
    if (elapsed >= std::chrono::microseconds(enterDuration))
        finish();
}

// May be called with no move running. The QPointers cover a page or stage that was destroyed in
// the meantime.
void NotesPageTransition::finish()
{
    _timer.reset();
    if (_coming) {
        _coming->setGraphicsEffect(nullptr); // deletes the effect
        _coming->move(0, _coming->y());
    }
    _coming = nullptr;
    _fade = nullptr;
    delete _leaving.data();
    _leaving = nullptr;
    _picture = QPixmap();
    _comingOpacity = 1;
    _comingOffset = 0;
    _leavingOpacity = 0;
    _leavingOffset = 0;
}
