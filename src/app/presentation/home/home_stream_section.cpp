#include "app/presentation/home/home_stream_section.h"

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

#include <QVBoxLayout>

HomeStreamSection::HomeStreamSection(const ShellContext &shell, DesktopCoreFacade &core,
                                     CompactOverlayController *overlay, Actions actions, QWidget *parent)
    : QWidget(parent),
      _workspaceContext{core, shell.theme, shell.translator, shell.clock, &shell.toasts, shell.images, &shell.browser, {}},
      _viewContext{core, shell.theme, shell.translator, *shell.images, shell.toasts, shell.clock, shell.supportDirectory,
                   {}, {}},
      _overlay(overlay)
{
    const ShellContext *shellPtr = &shell;
    DesktopCoreFacade *corePtr = &core;
    _viewContext.openTtsQueue = [this, shellPtr, corePtr] { TtsQueueDialog::show(this, *shellPtr, *corePtr); };
    _workspaceContext.openViewerSettings = [this](const PlatformUser &viewer) {
        StreamUserSettingsDialog::open(this, _viewContext, viewer, std::nullopt);
    };

    StreamWorkspace::Config config;
    config.openConnections = actions.openConnections;
    config.openSummarySettings = actions.openSummarySettings;
    config.openModeration = actions.openModeration;
    config.window = actions.window;
    config.openSpeechSettings = actions.openSpeechSettings;
    if (_overlay) {
        config.compactOverlayVisible = _overlay->isVisible();
        QPointer<CompactOverlayController> toggled = _overlay;
        config.toggleCompactOverlay = [toggled] {
            if (toggled)
                QCoro::Task<void> detached = toggled->toggleVisible();
        };
    }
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
        area.createImportantPanel = [workspaceContext](QWidget *host) -> QWidget * {
            return new StreamImportantMessagesPanel(*workspaceContext, {}, host);
        };
        area.onImportantWidthChanged = hooks.importantWidthChanged;
        area.onImportantWidthCommitted = hooks.importantWidthChangeEnded;
        auto *chat = new StreamChatArea(*viewContext, panel, area);
        if (hooks.importantWidth)
            chat->setImportantWidth(hooks.importantWidth());
        return chat;
    };
    config.buildFooter = [viewContext, actions]() -> QWidget * {
        return new StreamStatusFooter(*viewContext, actions.openModeration, actions.openSummarySettings);
    };
    config.footerSideLayout = [](QWidget *footer, double sideWidth, double sideGap) {
        if (auto *status = qobject_cast<StreamStatusFooter *>(footer))
            status->setSideLayout(sideWidth, sideGap);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _workspace = new StreamWorkspace(_workspaceContext, std::move(config));
    layout->addWidget(_workspace);
}

void HomeStreamSection::retranslate() { _workspace->retranslate(); }

HomeStreamSection::~HomeStreamSection()
{
    // The workspace's views hold the contexts: they go first.
    delete _workspace;
}

#include "moc_home_stream_section.cpp"
