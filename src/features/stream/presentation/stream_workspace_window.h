#pragma once

#include <QCoroTask>

// The two requests with which the workspace keeps the main window wide
// enough for what it shows. The window controller implements them; both
// complete without throwing (failures are the window's own to record).
class StreamWorkspaceWindow {
public:
    virtual ~StreamWorkspaceWindow() = default;
    // The window's minimum becomes what the content needs beside the rest of the window.
    virtual QCoro::Task<void> setMinimumContentWidth(double availableWidth, double requiredWidth) = 0;
    // Widens a normal window by what the content lacks (for the important split).
    virtual QCoro::Task<void> ensureContentWidth(double availableWidth, double requiredWidth) = 0;
};
