#pragma once

#include "app/windowing/compact_overlay_preferences.h"
#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connection.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class Clock;
class ScheduledTimer;
class StreamWorkspaceFacade;

// What the compact overlay shows at one moment, built from the core.
struct CompactOverlayView {
    struct Line {
        QString author; // empty for an event line
        QString text;
        StreamPlatform platform = StreamPlatform::twitch;
    };
    QList<PlatformConnection> connections; // the live ones, for the counters
    QList<Line> events;                    // newest last, at most maxEvents
    QList<Line> messages;                  // newest last, at most maxMessages

    static CompactOverlayView build(const StreamWorkspaceFacade &core, const CompactOverlayPreferences &preferences);
};

// The small always-on-top window that mirrors the live chat over other
// programs: platform counters, the newest events and chat lines on a
// see-through background.
class CompactOverlayWindow final : public QWidget {
    Q_OBJECT
public:
    explicit CompactOverlayWindow(QWidget *parent = nullptr);

    void present(CompactOverlayView view, CompactOverlayPreferences preferences);
    const CompactOverlayView &view() const { return _view; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    CompactOverlayView _view;
    CompactOverlayPreferences _preferences;
    QPoint _dragOffset;
};

// The main window's controller of the compact overlay. It owns the overlay
// window, shows and hides it, and pushes the core's live state to it
// (debounced to one redraw per 90 ms) while it is shown. Observable: it
// notifies on every change of its visible flag.
class CompactOverlayController final : public QObject {
    Q_OBJECT
public:
    static constexpr int pushDelayMs = 90;

    // Reads the overlay preferences of `supportDirectory` and listens to the core.
    static QCoro::Task<std::unique_ptr<CompactOverlayController>> create(StreamWorkspaceFacade &core, Clock &clock,
                                                                         QString supportDirectory);
    ~CompactOverlayController() override;

    bool isVisible() const { return _visible; }
    const CompactOverlayPreferences &preferences() const { return _preferences; }
    CompactOverlayWindow *window() const { return _window; }

    QCoro::Task<void> show();
    QCoro::Task<void> hide();
    QCoro::Task<void> toggleVisible();
    // Once: stops pushing, closes the window and stops listening.
    QCoro::Task<void> shutdown();
    // shutdown() without waiting; no notification follows.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    CompactOverlayController(StreamWorkspaceFacade &core, Clock &clock, CompactOverlayPreferences preferences);

    void schedulePush();
    void pushNow();

    QPointer<StreamWorkspaceFacade> _core;
    Clock &_clock;
    CompactOverlayPreferences _preferences;
    QPointer<CompactOverlayWindow> _window;
    std::unique_ptr<ScheduledTimer> _pushTimer;
    bool _visible = false;
    bool _shutDown = false;
};
