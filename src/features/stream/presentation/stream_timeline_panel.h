#pragma once

#include "ui/design_system/controls/lumora_animated_list.h"
#include "features/stream/domain/stream_timeline_model.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraLiveScrollController;
class LumoraSvgIcon;
class LumoraText;
class LumoraWorkspaceCountBadge;
class LumoraWorkspaceIconButton;
class LumoraWorkspaceToggle;
class StreamPinnedMessageBanner;
class StreamTtsControl;
struct StreamViewContext;

// One row of the timeline list: the row and a fingerprint of everything the
// controller decides about how it looks (moderation, importance, the
// viewer's switches and name, badges shown, Twitch media). Two items are the
// same while key and fingerprint are, so a notification rebuilds only the
// rows it touched.
struct StreamTimelineListItem {
    StreamTimelineRow row;
    quint64 look = 0;

    bool operator==(const StreamTimelineListItem &other) const
    {
        return row.key == other.row.key && look == other.look;
    }
};

// The live chat: a header bar (title, row count, the important split switch,
// pin button, speech control, compact overlay button) over the list of
// chat messages, events and summaries of the workspace session, with the
// pinned banner and the jump-to-latest button floating over it.
//
// It follows the newest rows while at the live end. Scrolled up, it keeps
// the rows that leave the controller's live list and pages older events in
// from the store as the top comes near; returning to the live end drops
// them. Rows are keyed; only the rows in view exist as widgets.
class StreamTimelinePanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int headerHeight = 54;
    static constexpr int compactHeaderBelow = 575;

    struct Options {
        std::function<void(bool visible)> onImportantSplitChanged;
        std::function<void()> openSpeechSettings;
        bool compactOverlayVisible = false;
        // None hides the compact overlay button.
        std::function<void()> toggleCompactOverlay;
    };

    StreamTimelinePanel(const StreamViewContext &context, Options options, QWidget *parent = nullptr);
    ~StreamTimelinePanel() override;

    void setCompactOverlayVisible(bool visible);

    // The rows shown now, oldest first.
    const QList<StreamTimelineListItem> &rows() const { return _items; }
    bool followingLiveEdge() const { return _model.followingLiveEdge(); }
    const StreamTimelineModel &model() const { return _model; }
    LumoraAnimatedList<StreamTimelineListItem> *list() const { return _list; }
    LumoraLiveScrollController *scrollController() const { return _scroll; }
    // "timeline:<session id>" or "timeline:none".
    const QString &listKey() const { return _listKey; }
    LumoraWorkspaceIconButton *jumpButton() const { return _jump; }
    LumoraWorkspaceIconButton *pinButton() const { return _pin; }
    LumoraWorkspaceIconButton *compactOverlayButton() const { return _overlayButton; }
    LumoraWorkspaceCountBadge *countBadge() const { return _count; }
    LumoraWorkspaceToggle *importantToggle() const { return _importantToggle; }
    LumoraText *importantLabel() const { return _importantLabel; }
    StreamTtsControl *ttsControl() const { return _tts; }
    StreamPinnedMessageBanner *pinnedBanner() const;
    QWidget *emptyState() const { return _empty; }
    bool isHeaderCompact() const { return _compactHeader; }

    // Back to the newest rows.
    void jumpToLatest();
    // Shows the header, the empty state and every row in the current
    // language, keeping the rows and the reading place.
    void retranslate();
    // The current run of older pages, if one is going.
    bool isLoadingOlder() const { return _model.isLoadingOlder(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void createList();
    void controllerChanged();
    void rebuild();
    // One rebuild per turn of the event loop however many notifications
    // arrive in it (a busy chat notifies for every message).
    void scheduleRebuild();
    void syncHeader();
    // The header hides the "Important" label below a width.
    void syncCompactHeader();
    void syncBanner();
    void layoutFloatingLayer();
    void handleScroll();
    void liveEdgeChanged(bool following);
    void updateReadingPosition();
    QCoro::Task<void> loadOlder();
    // `viewerLooks` keeps each viewer's part for one rebuild: many rows
    // share a viewer.
    quint64 lookOf(const StreamTimelineRow &row, QHash<size_t, size_t> &viewerLooks) const;
    bool showInRow(QWidget *row, const StreamTimelineListItem &item);
    QWidget *buildRow(const StreamTimelineListItem &item);
    // Applies the model's last patch of its rows to the items, with fresh
    // looks for the rows that may have widgets; false when it cannot (the
    // caller builds every item then).
    bool patchItems(const QList<StreamTimelineRow> &rows);

    const StreamViewContext &_context;
    Options _options;
    StreamTimelineModel _model;
    QList<UnifiedEvent> _live;
    QList<StreamTimelineListItem> _items;
    int _seenTwitchMediaRevision = 0;
    QString _listKey;
    bool _compactHeader = false;
    bool _rebuildPending = false;
    // Moves with every change of language: part of every row's look, so
    // each row is drawn again in the new texts.
    quint64 _textsRevision = 0;
    bool _allLooksStale = false;

    LumoraLiveScrollController *_scroll;
    QWidget *_header = nullptr;
    QWidget *_floating = nullptr;
    QPointer<LumoraAnimatedList<StreamTimelineListItem>> _list;
    QWidget *_empty = nullptr;
    QPointer<StreamPinnedMessageBanner> _banner;
    LumoraWorkspaceIconButton *_jump = nullptr;
    LumoraWorkspaceCountBadge *_count = nullptr;
    LumoraSvgIcon *_star = nullptr;
    LumoraText *_importantLabel = nullptr;
    LumoraWorkspaceToggle *_importantToggle = nullptr;
    LumoraWorkspaceIconButton *_pin = nullptr;
    StreamTtsControl *_tts = nullptr;
    LumoraWorkspaceIconButton *_overlayButton = nullptr;
};
