/*
 * Sends window state changes by hand to the widget of a QtManagedWindow and checks which
 * ManagedWindow signals come out. One window goes through all the rows in order, because the
 * expected signals depend on what the earlier rows reported and not only on the event at hand.
 */
#include "app/windowing/qt_window_management.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <gtest/gtest.h>

namespace {

// The widget's state after a change, the old state the change arrives
// with, and the signals it must give.
struct StateChange {
    const char *what;
    Qt::WindowStates now;
    Qt::WindowStates eventOld;
    QStringList signalsGiven;
};

} // namespace

TEST(QtManagedWindowStates, TheSignalsFollowTheWidgetFromWhatTheyLastReported)
{
    QtManagedWindow window;
    QStringList given;
    QObject::connect(&window, &ManagedWindow::maximized, [&] { given.append(QStringLiteral("maximized")); });
    QObject::connect(&window, &ManagedWindow::unmaximized, [&] { given.append(QStringLiteral("unmaximized")); });
    QObject::connect(&window, &ManagedWindow::minimized, [&] { given.append(QStringLiteral("minimized")); });
    QObject::connect(&window, &ManagedWindow::restored, [&] { given.append(QStringLiteral("restored")); });

    // Each row starts from the state the row before left, so rows can't be reordered alone. The
    // last one goes from maximised to normal with an event whose old state is normal too, and must
    // still give unmaximized.
    const StateChange changes[] = {
        {"maximised", Qt::WindowMaximized, Qt::WindowNoState, {QStringLiteral("maximized")}},
        {"the window manager's answer flickers to normal", Qt::WindowNoState, Qt::WindowMaximized,
         {QStringLiteral("unmaximized")}},
        // Back to maximised, told with the native window's old state.
        {"and back", Qt::WindowMaximized, Qt::WindowMaximized, {QStringLiteral("maximized")}},
        {"activated only", Qt::WindowMaximized | Qt::WindowActive, Qt::WindowMaximized, {}},
        {"minimised from maximised", Qt::WindowMaximized | Qt::WindowMinimized, Qt::WindowMaximized,
         {QStringLiteral("minimized")}},
        {"restored to maximised", Qt::WindowMaximized, Qt::WindowMinimized, {QStringLiteral("restored")}},
        {"restored to normal", Qt::WindowNoState, Qt::WindowNoState, {QStringLiteral("unmaximized")}},
    };
    for (const StateChange &change : changes) {
        SCOPED_TRACE(change.what);
        given.clear();
        // Sets the state the widget reports without asking a window system for it.
        window.widget()->overrideWindowState(change.now);
        QWindowStateChangeEvent event(change.eventOld);
        QCoreApplication::sendEvent(window.widget(), &event);
        EXPECT_EQ(given, change.signalsGiven);
    }
}
