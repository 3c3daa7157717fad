#pragma once

#include "features/stream/domain/stream_music_queue_state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class LumoraSlider;
class LumoraWorkspaceIconButton;
class MusicQueuePanelSource;
class QScrollArea;
class QVBoxLayout;
class StreamMusicQueueRow;
class StreamMusicVolumeThrottle;
struct StreamWorkspaceContext;

// The workspace's view of the song-request queue: transport controls, the
// visible link player, the Spotify device warning, what plays now, what is
// queued (reordered by dragging a row's artwork) and the recent history.
// It keeps nothing of the queue: every refresh reads the source anew, and
// an action shows once the coordinator publishes it.
class StreamMusicQueuePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int stateLimit = 12;

    StreamMusicQueuePanel(const StreamWorkspaceContext &context, MusicQueuePanelSource &source,
                          QWidget *parent = nullptr);
    ~StreamMusicQueuePanel() override;

    // The narrowest panel that shows its own words whole: its rows' chips,
    // section captions and device warning (the queue's scroll bar beside
    // them) and its empty state.
    static int minimumContentWidth(const StreamWorkspaceContext &context);

    void refresh();
    // Reads every text again in the language now in force: the empty state,
    // the sections and the controls' tooltips (the volume and the link
    // player stay as they are).
    void retranslate();

    // Where the one link player is hosted while this panel is shown, and
    // the height it gets (200 while the preview is visible, else 1).
    QWidget *linkPlayerSlot() const { return _linkSlot; }
    bool linkPreviewVisible() const { return _linkPreviewVisible; }
    // Whether a link player is hosted at all (default false): without one
    // the preview slot stays closed.
    void setLinkPlayerAvailable(bool available);

    const StreamMusicQueueState &state() const { return _state; }
    bool isShowingEmptyState() const;
    bool isDeviceWarningShown() const { return _deviceWarning != nullptr; }
    QList<StreamMusicQueueRow *> rows() const;
    QStringList sectionLabels() const { return _sectionLabels; }

    LumoraWorkspaceIconButton *muteButton() const { return _mute; }
    LumoraWorkspaceIconButton *playPauseButton() const { return _playPause; }
    LumoraWorkspaceIconButton *skipButton() const { return _skip; }
    LumoraSlider *volumeSlider() const { return _volume; }

    // A queue row dragged from `startIndex` was dropped at `insertionIndex`
    // (counted before it was taken out).
    void dropQueueRow(qsizetype startIndex, qsizetype insertionIndex);
    // The device warning's open button.
    void openSpotify();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshTransport();
    void rebuildSections();
    QWidget *sectionLabel(const QString &text);
    QWidget *buildDeviceWarning();
    QWidget *buildEmptyState();

    const StreamWorkspaceContext &_context;
    MusicQueuePanelSource &_source;
    StreamMusicQueueState _state;
    bool _linkPreviewVisible = false;
    bool _linkPlayerAvailable = false;
    std::unique_ptr<StreamMusicVolumeThrottle> _volumeThrottle;
    LumoraWorkspaceIconButton *_mute = nullptr;
    LumoraSlider *_volume = nullptr;
    LumoraWorkspaceIconButton *_playPause = nullptr;
    LumoraWorkspaceIconButton *_skip = nullptr;
    QWidget *_linkSlot = nullptr;
    QVBoxLayout *_content = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_sections = nullptr;
    QWidget *_empty = nullptr;
    QPointer<QWidget> _deviceWarning;
    QPointer<QWidget> _queueList;
    QList<QPointer<StreamMusicQueueRow>> _rows;
    QStringList _sectionLabels;
    QString _sectionsSignature;
};
