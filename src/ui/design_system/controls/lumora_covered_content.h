#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

// Holds still what a dimmed modal layer covers. The content beneath a barrier
// is seen only through it, yet a live page (chat arriving many times a second)
// would repaint itself and the layer over it on every change. While held, the
// layer's lower siblings are pictured once and their updates are off; the layer
// paints the picture as its backdrop. Released, updates come back and each
// covered widget repaints once, showing what changed meanwhile.
//
// The covered widgets stay shown (code beneath that asks whether its page is
// shown still finds it so), but assistive technology is told they are not:
// while held, a covered sibling reads as not showing, with nothing inside it
// and no action, and the kit's controls inside it read as not showing and
// refuse to be pressed. Released, they read as before.
class LumoraCoveredContent final {
public:
    // `layer` is the covering widget; its parent holds the covered siblings.
    explicit LumoraCoveredContent(QWidget *layer);
    ~LumoraCoveredContent();
    LumoraCoveredContent(const LumoraCoveredContent &) = delete;
    LumoraCoveredContent &operator=(const LumoraCoveredContent &) = delete;

    // A sibling that keeps itself above every layer (the toasts) stays live
    // and out of the picture.
    static void keepLive(QWidget *widget);
    // Whether a held layer covers the widget itself (one of its siblings).
    static bool coversDirectly(const QWidget *widget);
    // Marks a widget as covered (or no longer) for assistive technology, for
    // a modal layer that pictures nothing (the shell's update prompt) and
    // for a list's row built beyond its view.
    static void cover(QWidget *widget, bool covered);
    // Whether a held layer covers the widget or a widget it lies in.
    static bool isCovered(const QWidget *widget);

    // Pictures the visible siblings beneath the layer and turns their updates off.
    void hold();
    // A new picture of the same siblings: the window was resized or restyled.
    void refresh();
    // Updates back on; each held sibling repaints once.
    void release();

    bool isHeld() const { return _held; }
    // The covered area as last pictured, in the layer's coordinates.
    const QPixmap &picture() const { return _picture; }

private:
    void takePicture();

    QWidget *_layer;
    bool _held = false;
    // Only the siblings this holder turned off; one already off stays the way
    // its owner set it.
    QList<QPointer<QWidget>> _stopped;
    QList<QPointer<QWidget>> _covered;
    // The siblings marked as covered for assistive technology.
    QList<QPointer<QWidget>> _marked;
    QPixmap _picture;
};
