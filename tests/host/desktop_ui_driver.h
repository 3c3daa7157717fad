#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

struct xcb_connection_t;

// A user's hand on a running program, from outside it: finds the program's
// controls by their accessible names through the accessibility bus (as a
// screen reader does) and clicks them through XTEST (as a mouse does). It
// sees only what the program shows, so it clicks nothing hidden.
class DesktopUiDriver {
public:
    DesktopUiDriver(QString sessionBusAddress, QString display);
    ~DesktopUiDriver();
    DesktopUiDriver(const DesktopUiDriver &) = delete;
    DesktopUiDriver &operator=(const DesktopUiDriver &) = delete;

    // Joins the accessibility bus and the display; false with the reason.
    bool open(QString *failure);

    // The screen rectangle of the showing control with exactly this
    // accessible name that lies on top (the last one in the tree of the
    // newest application), or none.
    std::optional<QRect> find(const QString &name);
    // How a control's accessible name is matched: whole, or by its start (a
    // control whose name carries a changing count, "TTS 3 · 7/10").
    enum class NameMatch { exact, prefix };
    // Clicks the middle of what is visible of that control; false when none
    // is showing or it lies scrolled out of its view (then the wheel turns
    // the view towards it, so a later try can click it).
    bool click(const QString &name, NameMatch match = NameMatch::exact);
    // The accessible names of every showing control (for failure messages).
    QStringList showingNames();

    // Where a window of the program is: one of the screen's own (a menu that
    // pops up, which the accessibility bus does not list), or one another
    // window holds (a tray icon docked in the system tray).
    enum class WindowPlace { onScreen, embedded };
    // The screen rectangle of the topmost shown window of this WM_CLASS
    // instance in that place, or none.
    std::optional<QRect> shownWindow(const QByteArray &classInstance, WindowPlace place);
    // Presses and releases a mouse button (1 left, 3 right) at a point of the screen.
    void clickAt(QPoint point, int button);

private:
    struct Area;
    struct Visit;
    struct Target;
    std::optional<Target> findTarget(const QString &name, NameMatch match = NameMatch::exact);
    void walk(Visit &visit);

    QString _sessionBusAddress;
    QString _display;
    QString _connectionName;
    xcb_connection_t *_x = nullptr;
};
