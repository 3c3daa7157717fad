#pragma once

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_modal_layer.h"
#include "app/presentation/shell_context.h"

#include <QPointer>
#include <QWidget>

class DesktopUpdateController;
class DesktopWindowController;
class LumoraButton;
class LumoraDialogSurface;
class LumoraModalLayer;

// The top 64 pixels of the window while an update is required: the logo,
// the product name with an "update required" pill (both drag the window)
// and the caption buttons.
class DesktopUpdateWindowHeader final : public QWidget {
    Q_OBJECT

public:
    DesktopUpdateWindowHeader(const ShellContext &context, DesktopWindowController &window, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const ShellContext &_context;
};

// Wraps the whole content of the window and lays the update screens over
// it: the required-update prompt, which blocks everything below the top 64
// pixels until the user updates or a new check lifts the requirement, and
// the installer download dialog. It holds no state of its own: what it shows
// follows the controller on every change (rebuilt on the next turn of the
// event loop, so a button that changes the controller is never deleted
// inside its own click).
class DesktopUpdateHost final : public QWidget {
    Q_OBJECT

public:
    DesktopUpdateHost(const ShellContext &context, DesktopUpdateController &updates, DesktopWindowController &window,
                      QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    void setChild(QWidget *child);

    // What is shown now (null when absent).
    LumoraDialogSurface *prompt() const { return _prompt; }
    LumoraDialogSurface *downloadDialog() const { return _download; }
    DesktopUpdateWindowHeader *windowHeader() const { return _header; }
    // The buttons of the prompt and the dialog, in their order.
    QList<LumoraButton *> promptActions() const { return _promptActions; }
    QList<LumoraButton *> downloadActions() const { return _downloadActions; }
    // Every text the overlays show, for tests and accessibility.
    QStringList shownTexts() const;

    // Rebuilds at once (the controller's changes do it on the next turn).
    void sync();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleSync();
    void place();
    LumoraDialogSurface *buildPrompt();
    LumoraDialogSurface *buildDownloadDialog();
    void clearOverlays();

    const ShellContext &_context;
    DesktopUpdateController &_updates;
    DesktopWindowController &_window;
    QPointer<QWidget> _child;
    QPointer<LumoraModalLayer> _promptLayer;
    QPointer<LumoraModalLayer> _downloadLayer;
    QPointer<LumoraDialogSurface> _prompt;
    QPointer<LumoraDialogSurface> _download;
    QPointer<DesktopUpdateWindowHeader> _header;
    QList<LumoraButton *> _promptActions;
    QList<LumoraButton *> _downloadActions;
    bool _syncPending = false;
};

// "percent" of the download: the progress x 100, rounded half up.
int downloadPercent(double progress);
