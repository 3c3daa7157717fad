#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

// One layer over a whole top-level window: the place where dialogs, menus and
// select lists open, above the window's content and under its toasts (the
// toast host keeps itself above every other child of the window).
//
// The overlay covers the window, draws its barrier colour, keeps pointer
// events from what lies beneath, and holds one content widget that it places
// on every resize. It takes the keyboard focus, keeps Tab inside itself and
// gives the focus back when it closes (unless told to leave the focus where
// it is, as a select's list does); a click never gives it the focus. While
// it is the topmost such layer of the active window the focus stays inside:
// when it falls to no widget (its control was disabled while the change it
// asked for runs) or goes beneath, the layer takes it, and a control that
// lost it by being disabled gets it back once enabled. A click on the
// barrier and the Escape key dismiss it (each unless turned off); Escape
// dismisses only the topmost layer of the window.
//
// An overlay closes once, with a result or none (dismissed, or its window went
// away); `co_await overlay->finished()` yields that result. The overlay
// deletes itself later once closed.
//
// A layer with a visible barrier is modal: it holds still what it covers (the
// content beneath is pictured once it has settled and painted dimmed as the
// backdrop, and does not repaint until the layer closes, or the window is
// resized or restyled), and what it covers is not offered to assistive
// technology until it closes.
//
// Assistive technology reads the layer as a pane named after what it holds
// (the menu or list it opened for); a dialog's route is a dialog named by
// its title.
//
// Given the theme scope, the layer pictures its backdrop again when the
// theme changes (the page beneath restyles itself), and it can fade its
// barrier and content in as it opens and out as it leaves, on the scope's
// clock (at once while the scope's animations are off). A leaving layer is
// already closed: its result is given, the focus is back and it takes no
// input, only its picture goes.
class LumoraClockTween;
class LumoraCoveredContent;
class LumoraFocusReturn;
class LumoraThemeScope;
class QGraphicsOpacityEffect;

class LumoraOverlay : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    struct Options {
        QColor barrierColor = Qt::transparent;
        bool barrierDismissible = true;
        bool dismissOnEscape = true;
        // Off: the focus stays where it was (pointer-only content).
        bool takesFocus = true;
        const LumoraThemeScope *theme = nullptr;
        // With a theme: how long the layer takes to appear and to leave.
        std::chrono::milliseconds fadeIn{0};
        std::chrono::milliseconds fadeOut{0};
    };

    // Opens over the window of `context` (which must be shown).
    LumoraOverlay(QWidget *context, Options options);
    ~LumoraOverlay() override;

    const Options &options() const { return _options; }
    QWidget *content() const { return _content; }
    // Takes ownership of the content and places it.
    void setContent(QWidget *content);

    bool isClosed() const { return _closed; }
    // Closes with a result; later calls do nothing.
    void close(std::optional<QVariant> result = std::nullopt);
    // What a click on the barrier or Escape does when allowed: close with none.
    virtual void dismiss();

    LumoraAccessibleFacts accessibleFacts() const override;

    // How far the layer has faded in (1 shown in full, 0 gone).
    qreal drawnOpacity() const;
    bool isLeaving() const { return _closed && isVisible(); }

    // The overlays open over a window, bottom first.
    static QList<LumoraOverlay *> openOverlays(QWidget *window);

    class Completion;
    // Awaits the result. Resumes on a later turn of the event loop, never
    // inside the click that closed the overlay; one awaiter at a time.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Completion> completion) : _completion(std::move(completion)) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        std::optional<QVariant> await_resume() const;

    private:
        std::shared_ptr<Completion> _completion;
    };
    Awaiter finished() const { return Awaiter(_completion); }

signals:
    // Emitted once, when the overlay closes.
    void closed(const QVariant &result, bool hasResult);

protected:
    // Places the content: centred by default. `area` is the window's rect.
    virtual void placeContent(const QRect &area);
    // Pictures the covered content again on the next turn of the event loop,
    // once what changed beneath has settled.
    void refreshBackdrop();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The fade moved: subclasses that draw more than the barrier follow it.
    virtual void fadeStepped() {}

private:
    void fadeContent();
    void finishClosing();
    void keepFocusInside(QWidget *old, QWidget *now);

    Options _options;
    QPointer<QWidget> _window;
    QPointer<QWidget> _previousFocus;
    QWidget *_content = nullptr;
    bool _closed = false;
    std::shared_ptr<Completion> _completion;
    std::unique_ptr<LumoraCoveredContent> _covered;
    bool _refreshPending = false;
    LumoraClockTween *_fade = nullptr;
    QPointer<QGraphicsOpacityEffect> _contentOpacity;
    LumoraFocusReturn *_focusReturn = nullptr;
};
