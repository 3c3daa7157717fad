#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

// One display as the window manager reports it, in logical pixels.
struct DisplayInfo {
    QString id;
    QSizeF size;
    std::optional<QPointF> visiblePosition; // the area without panels and docks
    std::optional<QSizeF> visibleSize;

    // The area at the visible position ((0, 0) when absent) with the
    // visible size (the full size when absent).
    QRectF visibleBounds() const;
    bool operator==(const DisplayInfo &) const = default;
};

// The displays and the cursor. Failures (no display server) throw.
class DisplayService {
public:
    virtual ~DisplayService() = default;
    virtual QList<DisplayInfo> displays() const = 0;
    virtual std::optional<DisplayInfo> primaryDisplay() const = 0;
    // The cursor's position on the desktop; throws when there is none.
    virtual QPointF cursorPosition() const = 0;
};

// One top-level window, driven through the operations a desktop window
// manager offers. Operations may throw (the window system refused); the
// window's own changes arrive as signals.
class ManagedWindow : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The widget that holds the window's content.
    virtual QWidget *widget() const = 0;

    // A window without the system's title bar and buttons (the application
    // draws its own caption and drag areas).
    virtual void hideTitleBar() = 0;
    virtual void setMinimumSize(QSizeF size) = 0;
    // While on, a close request arrives as closeRequested() and the window stays.
    virtual void setPreventClose(bool on) = 0;
    virtual bool isPreventClose() const = 0;
    // Keeps the window's state, its restore size and its native window. On
    // a shown window that is already on top it asks the window manager
    // again (one may have dropped it while the window was hidden).
    virtual void setAlwaysOnTop(bool on) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void restore() = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isVisible() const = 0;
    virtual QRectF bounds() const = 0;
    virtual void setBounds(const QRectF &bounds) = 0;
    // Asks for the content to be drawn again at the next frame.
    virtual void requestFrame() = 0;

    // What a small tool window on top of other programs needs (the compact
    // overlay). Shown without taking the focus from the program in front.
    virtual void showWithoutActivating() = 0;
    // Puts the shown window above the others of its layer (on top or not),
    // without giving it the focus.
    virtual void raise() = 0;
    virtual void setSkipTaskbar(bool on) = 0;
    // A see-through background: only what the content paints is drawn.
    virtual void setTransparentBackground() = 0;
    virtual void setShadow(bool on) = 0;
    virtual void setSize(QSizeF size) = 0;
    // Centres the window on its display's visible area.
    virtual void center() = 0;
    // Hands a press to the window manager to move or resize the window.
    virtual void startDragging() = 0;
    virtual void startResizing(Qt::Edges edges) = 0;
    // Click-through: while on, the pointer reaches the windows below.
    // `forward` keeps pointer moves reported where the system can.
    virtual void setIgnoreMouseEvents(bool ignore, bool forward) = 0;
    // Closes the window for good (prevent-close must be off); closed() follows.
    virtual void close() = 0;

Q_SIGNALS:
    void closeRequested();
    void minimized();
    void maximized();
    void unmaximized();
    void restored();
    void moved();
    void resized();
    void closed();
};
