#pragma once

#include "features/stream/domain/stream_workspace_panel.h"
#include "features/stream/domain/stream_workspace_side_elements.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class ScheduledTimer;
class StreamMusicQueuePanel;
class StreamWorkspacePanelColumn;
class StreamWorkspacePanelDropTarget;
class StreamResizeDivider;
class StreamWorkspaceWindow;
class WorkspaceHeader;

// The live page of the home screen's stream section: the header with the
// platform chips and session actions, the body (the chat area and, beside
// it on a wide enough body, the two movable side panel columns, the notes
// and the music queue) and the status footer. It is a view over the
// facade: every change the facade announces redraws it, every layout
// change is written back through the facade's setters, and nothing but the
// widths of a running drag is kept.
//
// The chat area, the footer and the notes panel are built by their own
// widgets and handed in as builders; the one music link player instance is
// handed in and moves between the music panel and a hidden 1 x 1 box.
class StreamWorkspace final : public QWidget {
    Q_OBJECT
public:
    // What the workspace gives the chat area (the timeline with its
    // important-messages split).
    struct ChatAreaHooks {
        std::function<double()> importantWidth;
        // The split's divider moved: the new width, already clamped; nothing is stored.
        std::function<void(double)> importantWidthChanged;
        // The split's drag ended: the width is stored.
        std::function<void()> importantWidthChangeEnded;
        // The split toggle: show (after widening the window) or hide.
        std::function<void(bool)> requestImportantSplit;
        std::function<void()> openSpeechSettings;
        bool compactOverlayVisible = false;
        std::function<void()> toggleCompactOverlay;
    };

    struct Config {
        std::function<void()> openConnections;
        std::function<void()> openSummarySettings;
        std::function<void()> openModeration;
        std::function<void()> openSpeechSettings;
        bool compactOverlayVisible = false;
        std::function<void()> toggleCompactOverlay; // empty when the compact overlay is unavailable
        StreamWorkspaceWindow *window = nullptr;
        std::function<QWidget *(const ChatAreaHooks &)> buildChatArea;
        std::function<QWidget *()> buildFooter;
        // Tells the footer the width of the side elements and their gap.
        std::function<void(QWidget *footer, double sideWidth, double sideGap)> footerSideLayout;
        std::function<QWidget *()> buildNotesPanel;
        QWidget *musicLinkPlayer = nullptr;
        // Where the link player now shows: its preview (visible, at least
        // `height` high) in the music panel, or hidden.
        std::function<void(bool previewVisible, int height)> musicLinkPlayerLayout;
    };

    StreamWorkspace(StreamWorkspaceContext context, Config config, QWidget *parent = nullptr);
    ~StreamWorkspace() override;

    // Reads the facade and redraws (also run on every facade change).
    void rebuild();

public Q_SLOTS:
    // After a change of language: the header and the footer, which keep no
    // state of their own, are built anew; the chat area and the side panels
    // stay as they are.
    void retranslate();

public:

    WorkspaceHeader *header() const { return _header; }
    QWidget *chatArea() const { return _chatArea; }
    const StreamWorkspaceSideElements &sideElements() const { return _side; }
    StreamWorkspaceSideElements::Input sideInput() const;
    // The columns laid out now (first: next to the chat), none when hidden.
    StreamWorkspacePanelColumn *column(int index) const;
    StreamWorkspacePanelDropTarget *slotFor(StreamWorkspacePanel panel) const;
    QWidget *panelView(StreamWorkspacePanel panel) const;
    StreamMusicQueuePanel *musicPanel() const;
    QWidget *notesPanel() const { return _notes; }
    StreamResizeDivider *strip(StreamWorkspaceSideElements::Element element) const;
    // The live width of an element (its drag's current value).
    double liveWidth(StreamWorkspaceSideElements::Element element) const;
    double liveImportantWidth() const { return _liveImportant; }
    // Whether the link player sits in the hidden 1 x 1 box.
    bool isLinkPlayerHidden() const;
    int splitRequestGeneration() const { return _splitGeneration; }

    void requestImportantSplit(bool visible);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void readLiveWidths();
    bool isPanelVisible(StreamWorkspacePanel panel) const;
    QWidget *ensurePanelView(StreamWorkspacePanel panel);
    void refreshPanelViews();
    void rebuildColumns();
    void syncMusicPanel();
    void placeBody();
    // What each side element needs for its own words (0: nothing more than
    // its width), measured again on every rebuild.
    void measureMinimumWidths();
    double minimumWidth(StreamWorkspaceSideElements::Element element) const;
    void requestMinimumWidth();
    void dragElement(StreamWorkspaceSideElements::Element element, double dx);
    void storeElement(StreamWorkspaceSideElements::Element element);
    QCoro::Task<void> showImportantSplit(int generation);

    StreamWorkspaceContext _context;
    Config _config;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    WorkspaceHeader *_header = nullptr;
    QWidget *_body = nullptr;
    QWidget *_chatArea = nullptr;
    QWidget *_footer = nullptr;
    QWidget *_notes = nullptr;
    QWidget *_hiddenPlayerBox = nullptr;
    QVBoxLayout *_stack = nullptr;
    QPointer<StreamMusicQueuePanel> _musicPanel;
    // Whether the music panel shows what it reads now. Chat moves the facade
    // many times a second; the panel reads the source's whole queue again
    // only after the source announced a change, the language changed or the
    // demo data came or went.
    bool _musicPanelOutdated = false;
    bool _musicPanelShowsDemo = false;
    std::array<StreamResizeDivider *, 4> _strips{};
    std::array<QPointer<StreamWorkspacePanelColumn>, 2> _columns;
    QHash<StreamWorkspacePanel, QPointer<StreamWorkspacePanelDropTarget>> _slots;
    QHash<StreamWorkspacePanel, QPointer<QWidget>> _panelViews;
    QString _columnSignature;
    StreamWorkspaceSideElements _side;
    double _liveRankings = 248;
    double _liveLive = 248;
    double _liveNotes = 320;
    double _liveMusic = 248;
    double _liveImportant = 248;
    std::array<double, 4> _minimumWidths{};
    // The music rows' least width: it follows the fonts of the theme and the
    // language alone, so it is measured once for them, not on every chat
    // frame that rebuilds the workspace.
    std::optional<int> _musicMinimumWidth;
    int _splitGeneration = 0;
    bool _minimumPending = false;
    double _lastAvailable = 0;
    double _lastRequired = 0;
    std::unique_ptr<ScheduledTimer> _minimumTimer;
};
