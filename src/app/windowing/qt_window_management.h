#pragma once

#include "app/windowing/window_management.h"

#include <QPointer>
#include <QRect>

#include <optional>

class QWindow;

// The screens Qt knows; a screen's id is its name (its position in the list
// when it has none).
class QtDisplayService final : public DisplayService {
public:
    QList<DisplayInfo> displays() const override;
    std::optional<DisplayInfo> primaryDisplay() const override;
    QPointF cursorPosition() const override;
};

// The edges of a frameless window that a press at `position` resizes: within
// `margin` of an edge (corners take both edges). None inside the window.
Qt::Edges resizeEdgesAt(QPointF position, QSizeF windowSize, double margin);

// A frameless top-level widget driven through Qt. Presses near its edges
// start the system's resize, as on any framed window; the cursor shows the
// resize shape there.
class QtManagedWindow final : public ManagedWindow {
    Q_OBJECT

public:
    static constexpr double resizeMargin = 6;

    explicit QtManagedWindow(QObject *parent = nullptr);
    // A window titled `title` of `size` at `origin`, created hidden.
    QtManagedWindow(const QString &title, QPoint origin, QSize size, QObject *parent = nullptr);
    // Drives a top-level widget that the program created and keeps owning
    // (its main window).
    explicit QtManagedWindow(QWidget *window, QObject *parent = nullptr);
    // The one handle of a window the program created, made on first use as
    // a child of the window: everyone driving it shares its state
    // (prevent-close above all), as they would share a native window.
    static QtManagedWindow *of(QWidget *window);
    ~QtManagedWindow() override;

    QWidget *widget() const override;
    void hideTitleBar() override;
    void setMinimumSize(QSizeF size) override;
    void setPreventClose(bool on) override { _preventClose = on; }
    bool isPreventClose() const override { return _preventClose; }
    void setAlwaysOnTop(bool on) override;
    void show() override;
    void hide() override;
    void focus() override;
    void minimize() override;
    void maximize() override;
    void unmaximize() override;
    void restore() override;
    bool isMinimized() const override;
    bool isMaximized() const override;
    bool isVisible() const override;
    QRectF bounds() const override;
    void setBounds(const QRectF &bounds) override;
    void requestFrame() override;
    void showWithoutActivating() override;
    void raise() override;
    void setSkipTaskbar(bool on) override;
    void setTransparentBackground() override;
    void setShadow(bool on) override;
    void setSize(QSizeF size) override;
    void center() override;
    void startDragging() override;
    void startResizing(Qt::Edges edges) override;
    void setIgnoreMouseEvents(bool ignore, bool forward) override;
    void close() override;
    bool isIgnoringMouseEvents() const { return _ignoreMouse; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchHandle();
    bool handleEdgeEvent(QEvent *event);
    void setEdgeCursor(Qt::Edges edges);

    QPointer<QWidget> _widget;
    QPointer<QWindow> _handle;
    void setFlagKeepingVisibility(Qt::WindowType flag, bool on);
    // The minimum held back from a maximised window still smaller than it
    // (setMinimumSize), once the window is as large or no longer maximised.
    void applyWaitingMinimum();
    // On X, after a show: asks the window manager for the widget's on-top
    // wish when the native window's flag says otherwise, and keeps a tool
    // window out of the stacking of the program's window group.
    void keepX11StackingAsWished();

    // The window state the signals last reported.
    Qt::WindowStates _reportedState;
    bool _ownsWidget = true;
    bool _preventClose = false;
    bool _ignoreMouse = false;
    std::optional<QSize> _waitingMinimum;
    // The resize cursor shown over an edge; none away from the edges.
    std::optional<Qt::CursorShape> _edgeCursor;
};
