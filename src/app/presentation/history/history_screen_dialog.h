#pragma once

#include <QPointer>

#include <functional>

class DesktopCoreFacade;
class HistoryScreen;
class LumoraDialogRoute;
class QWidget;
struct ShellContext;

// The stream history page in a large dialog over the home screen: the
// session list and details of the signed-in account, with the markers
// dialog of a session one click away. A resumed session closes it and
// shows the live workspace.
class HistoryScreenDialog {
public:
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<HistoryScreen> screen;
    };

    static Parts open(QWidget *context, const ShellContext &shell, DesktopCoreFacade &core,
                      std::function<void()> onSessionResumed);
    // The same page as a plain widget (the settings' stream history section).
    static QWidget *page(const ShellContext &shell, DesktopCoreFacade &core, std::function<void()> onSessionResumed);

private:
    static HistoryScreen *buildPage(QWidget *holder, const ShellContext &shell, DesktopCoreFacade &core,
                                    std::function<void()> onSessionResumed);
};
