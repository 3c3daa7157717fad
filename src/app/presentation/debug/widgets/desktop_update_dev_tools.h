#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class DesktopUpdateController;
class LumoraButton;
class QVBoxLayout;
struct ShellContext;

// The updates tab of the developer panel: the build, its install source,
// the beta choice and the last check's state, a beta switch, four buttons
// that put the update state into a simulated outcome, and a real check
// against the release service. It keeps nothing of its own and
// redraws on every notification of the update controller.
class DesktopUpdateDevTools final : public QWidget {
    Q_OBJECT

public:
    DesktopUpdateDevTools(const ShellContext &context, DesktopUpdateController &controller, QWidget *parent = nullptr);

    LumoraButton *betaButton() const { return _betaButton; }
    LumoraButton *checkButton() const { return _checkButton; }
    // Up to date, optional update, required update, check failure.
    QList<LumoraButton *> simulateButtons() const { return _simulateButtons; }
    // Label and value of every row, "label: value", top to bottom.
    QStringList rows() const { return _rows; }

private:
    void rebuild();

    const ShellContext &_context;
    QPointer<DesktopUpdateController> _controller;
    QVBoxLayout *_layout;
    QPointer<QWidget> _body;
    LumoraButton *_betaButton = nullptr;
    LumoraButton *_checkButton = nullptr;
    QList<LumoraButton *> _simulateButtons;
    QStringList _rows;
};
