#pragma once

#include "features/history/presentation/history_dialog_context.h"
#include "features/stream/presentation/stream_view_context.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CompactOverlayController;
class MusicLinkPlayer;
class MusicLinkPlaybackBackends;
class DesktopCoreFacade;
class StreamWorkspace;
class StreamWorkspaceWindow;
struct ShellContext;

// The home screen's stream section: the stream workspace screen with the
// live chat timeline in its chat area, the status footer beneath it and
// the important messages beside it, all over the account's runtime.
class HomeStreamSection final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openConnections;
        std::function<void()> openSpeechSettings;
        std::function<void()> openSummarySettings;
        std::function<void()> openModeration;
        // The main window, which the workspace keeps wide enough for its panels.
        StreamWorkspaceWindow *window = nullptr;
    };

    HomeStreamSection(const ShellContext &shell, DesktopCoreFacade &core, CompactOverlayController *overlay,
                      Actions actions, QWidget *parent = nullptr);
    ~HomeStreamSection() override;

    StreamWorkspace *workspace() const { return _workspace; }
    MusicLinkPlayer *linkPlayer() const;

public Q_SLOTS:
    // Keeps the live timeline where it is and lets the workspace redraw
    // its texts in the current language.
    void retranslate();

private:
    StreamWorkspaceContext _workspaceContext;
    StreamViewContext _viewContext;
    HistoryDialogContext _notesContext;
    QPointer<CompactOverlayController> _overlay;
    StreamWorkspace *_workspace = nullptr;
    std::unique_ptr<MusicLinkPlaybackBackends> _linkBackends;
    QPointer<MusicLinkPlayer> _linkPlayer;
};
