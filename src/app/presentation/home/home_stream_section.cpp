/*
 * Builds the stream workspace for the home screen and wires it to the runtime core, the shell's
 * services and the host's actions. The constructor fills three context members, completes the
 * callbacks in them, and collects builder functions in a config that the workspace receives at the
 * end. Those builders and callbacks work through pointers to the contexts, the shell and the core,
 * so all of these have to outlive the workspace. For that reason the destructor takes the children
 * down itself, in a fixed order.
 */
#include "app/presentation/home/home_stream_section.h"

#include "app/presentation/home/home_link_player.h"

#include "app/presentation/home/tts_queue_dialog.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/windowing/compact_overlay_controller.h"
#include "features/stream/presentation/stream_chat_area.h"
#include "features/stream/presentation/stream_important_messages_panel.h"
#include "features/stream/presentation/stream_status_footer.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "features/stream/presentation/stream_workspace.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "features/notes/presentation/lumora_notes_picker_dialog.h"
#include "features/notes/presentation/stream_notes_panel.h"
#include "core/config/app_environment.h"
#include "features/music_links/presentation/music_link_player.h"

#include <QVBoxLayout>

HomeStreamSection::HomeStreamSection(const ShellContext &shell, DesktopCoreFacade &core,
                                     CompactOverlayController *overlay, Actions actions, QWidget *parent)
    : QWidget(parent),
      _workspaceContext{core, shell.theme, shell.translator, shell.clock, &shell.toasts, shell.images, &shell.browser, {}},
      _viewContext{core, shell.theme, shell.translator, *shell.images, shell.toasts, shell.clock, shell.supportDirectory,
                   {}, {}},
      _notesContext{shell.theme, shell.translator, shell.toasts},
      _overlay(overlay)
{
    // The callbacks run long after the constructor has returned, so they carry pointers to the
    // shell and the core, and both objects must outlive this section.
    const ShellContext *shellPtr = &shell;
    DesktopCoreFacade *corePtr = &core;
    _viewContext.openTtsQueue = [this, shellPtr, corePtr] { TtsQueueDialog::show(this, *shellPtr, *corePtr); };
    _viewContext.saves = shell.saves;
    _workspaceContext.openViewerSettings = [this](const PlatformUser &viewer) {
        StreamUserSettingsDialog::open(this, _viewContext, viewer, std::nullopt);
    };

    // "Add to notes" appends to the note the shown notes panel holds, and
    // otherwise asks for one.
    _viewContext.chooseNote = [this, corePtr](QWidget *context) -> QCoro::Task<std::optional<QString>> {
        // Asked for on each call, because the core may have no notes controller; the caller then
        // gets nullopt, which means no note.
        LumoraNotesController *notes = corePtr->notesController();
        if (!notes)
            co_return std::nullopt;
        // _workspace stays null until the end of the constructor, and the workspace may have no
        // notes panel. Both cases count as a panel that is not visible.
        const QWidget *panel = _workspace ? _workspace->notesPanel() : nullptr;
        co_return co_await chooseStreamNoteTarget(context, _notesContext, *notes, panel && panel->isVisible());
    };

    StreamWorkspace::Config config;
    // Without a notes controller at this moment the builder stays unset, even if the core gets a
    // controller later.
    if (core.notesController()) {
        config.buildNotesPanel = [this, corePtr]() -> QWidget * {
            // The panel's handler may be called when this section is already gone, so it holds a
            // QPointer and checks both the section and the controller again before it opens the
            // note.
            QPointer<HomeStreamSection> self(this);
            return new StreamNotesPanel(_notesContext, corePtr->notesController(),
                                        [self, corePtr](const QString &noteId) {
                                            if (!self || !corePtr->notesController())
                                                return;
                                            LumoraNotesDialog::open(self, self->_notesContext,
                                                                    *corePtr->notesController(), noteId);
                                        });
        };
    }
    config.openConnections = actions.openConnections;
    config.openSummarySettings = actions.openSummarySettings;
    config.openModeration = actions.openModeration;
    config.window = actions.window;
    config.openSpeechSettings = actions.openSpeechSettings;
    if (_overlay) {
        config.compactOverlayVisible = _overlay->isVisible();
        // The guarded pointer makes the toggle do nothing once the overlay controller is
        // destroyed. The returned task is not awaited, so the caller does not wait for the overlay
        // to appear or disappear.
        QPointer<CompactOverlayController> toggled = _overlay;
        config.toggleCompactOverlay = [toggled] {
            if (toggled)
                QCoro::Task<void> detached = toggled->toggleVisible();
        };
    }
    // The builders below capture the addresses of the members, not copies, so a builder that runs
    // later sees the contexts with all their callbacks filled in.
    const StreamWorkspaceContext *workspaceContext = &_workspaceContext;
    const StreamViewContext *viewContext = &_viewContext;
    config.buildChatArea = [viewContext, workspaceContext](const StreamWorkspace::ChatAreaHooks &hooks) -> QWidget * {
        StreamTimelinePanel::Options timeline;
        timeline.onImportantSplitChanged = hooks.requestImportantSplit;
        timeline.openSpeechSettings = hooks.openSpeechSettings;
        timeline.compactOverlayVisible = hooks.compactOverlayVisible;
        timeline.toggleCompactOverlay = hooks.toggleCompactOverlay;
        auto *panel = new StreamTimelinePanel(*viewContext, timeline);
        StreamChatArea::Options area;
        // The chat area receives a factory instead of a finished panel, and passes in the widget
        // that is to be the panel's host.
        area.createImportantPanel = [viewContext, workspaceContext](QWidget *host) -> QWidget * {
            return new StreamImportantMessagesPanel(*workspaceContext,
                                                    StreamImportantMessagesPanel::timelineRows(*viewContext), host);
        };
        area.onImportantWidthChanged = hooks.importantWidthChanged;
        area.onImportantWidthCommitted = hooks.importantWidthChangeEnded;
        auto *chat = new StreamChatArea(*viewContext, panel, area);
        // This hook may be unset, and the chat area then keeps the important panel at its own
        // initial width.
        if (hooks.importantWidth)
            chat->setImportantWidth(hooks.importantWidth());
        return chat;
    };
    // actions is copied into the closure, because the constructor's parameter is gone by the time
    // the workspace may ask for a footer.
    config.buildFooter = [viewContext, actions]() -> QWidget * {
        return new StreamStatusFooter(*viewContext, actions.openModeration, actions.openSummarySettings);
    };
    // The config handles the footer as a plain QWidget, so the cast finds the real type again;
    // null or a widget of another type is left alone.
    config.footerSideLayout = [](QWidget *footer, double sideWidth, double sideGap) {
        if (auto *status = qobject_cast<StreamStatusFooter *>(footer))
            status->setSideLayout(sideWidth, sideGap);
    };

    // The one link player: it plays the link request now playing wherever
    // the workspace hosts it (the music panel's preview slot or hidden).
    HomeLinkPlayer link = HomeLinkPlayer::build(shell.clock, shell.theme, shell.translator, shell.images,
                                                core.apiBaseUrl(), core, shell.webEngine);
    // The section takes over the backends and must keep them for as long as the player exists.
    _linkBackends = std::move(link.backends);
    MusicLinkPlayer *linkPlayer = link.player;
    _linkPlayer = linkPlayer;
    config.musicLinkPlayer = linkPlayer;
    config.musicLinkPlayerLayout = [linkPlayer](bool previewVisible, int height) {
        linkPlayer->setViewportHeight(height);
        linkPlayer->setPreviewVisible(previewVisible);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Comes last because the config is moved away here: anything set on it afterwards would not
    // reach the workspace.
    _workspace = new StreamWorkspace(_workspaceContext, std::move(config));
    layout->addWidget(_workspace);
}

// Returns null once the player has been destroyed, since the QPointer clears itself.
MusicLinkPlayer *HomeStreamSection::linkPlayer() const { return _linkPlayer; }

void HomeStreamSection::retranslate() { _workspace->retranslate(); }

// Left to QWidget, the workspace would be deleted as a child only after this class's members are
// gone, and its views would hold dangling context pointers.
HomeStreamSection::~HomeStreamSection()
{
    // The workspace's views hold the contexts: they go first, the link
    // player (hosted inside the workspace) with them, before its backends.
    delete _workspace;
    // If the player was already deleted together with the workspace, the QPointer is null and this
    // does nothing. The backends follow when the members are destroyed.
    delete _linkPlayer.data();
}

#include "moc_home_stream_section.cpp"
