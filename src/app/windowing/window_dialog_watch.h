#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Whether a window shows one of the program's own dialogs while the
// streamer is in it (on screen and active). The program's dialogs are
// layers drawn inside their window over a dimmed backdrop (`LumoraOverlay`
// with a visible barrier), not windows of their own: nothing outside the
// window, the compact overlay's window least of all, learns of them from the
// window system. A layer without a backdrop (a menu, a select's list) is no
// dialog; a window hidden (to the tray), minimised or left for another
// program's window (the game) shows none until the streamer is back in it.
class WindowDialogWatch final : public QObject {
    Q_OBJECT

public:
    // Watches the window `anchor` is in, looked up again when the anchor
    // is shown (it may be put into its window after it is made).
    explicit WindowDialogWatch(QWidget *anchor);
    ~WindowDialogWatch() override;

    bool isDialogShown() const { return _dialogShown; }

Q_SIGNALS:
    void dialogShownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow();
    // Looks on the next turn of the event loop: a layer is told to its
    // window before it is whole, and it closes inside its own click.
    void scheduleCheck();
    void check();

    QPointer<QWidget> _anchor;
    QPointer<QWidget> _window;
    bool _checkPending = false;
    bool _dialogShown = false;
};
