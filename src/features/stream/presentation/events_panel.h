#pragma once

#include "core/events/domain/unified_event.h"
#include "features/stream/domain/stream_events_panel_projection.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class LumoraLiveScrollController;
class LumoraWorkspaceCountBadge;
class LumoraWorkspaceIconButton;
class QStackedLayout;
class ScheduledTimer;
class StreamSidePanelFrame;
struct StreamWorkspaceContext;

// One shown event of the events panel; equal by id, since a shown event
// never changes its row.
struct EventsPanelItem {
    QString id;
    std::shared_ptr<const UnifiedEvent> event;
    bool operator==(const EventsPanelItem &other) const { return id == other.id; }
};

// The session's events other than chat as compact rows, oldest at the top,
// following new arrivals like a chat. What it lists comes from
// `StreamEventsPanelProjection`; shown events stay when they leave the
// facade's live list, up to the shown list's bound. A new session or a
// change of demo mode starts a new list without animations.
class EventsPanel final : public QWidget {
    Q_OBJECT
public:
    EventsPanel(const StreamWorkspaceContext &context, QWidget *leading, QWidget *parent = nullptr);
    ~EventsPanel() override;

    // Synchronises with the facade (the workspace calls it on every change).
    void refresh();
    // Shows the panel's texts, and its rows', in the current language; the
    // events it keeps stay.
    void retranslate();
    // The width the panel needs for its own words (its header).
    int minimumContentWidth() const;

    const QList<UnifiedEvent> &shownEvents() const { return _shown.events(); }
    // "events:" followed by the session key, or "none".
    QString listKey() const;
    bool isFollowing() const { return _following; }
    bool isJumpButtonVisible() const;
    LumoraLiveScrollController *scrollController() const { return _scroll; }
    QWidget *listView() const;
    void jumpToLatest();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QString> currentSessionKey() const;
    void placeJumpButton();
    StreamEventsPanelProjectionResult synchronize(bool reset);
    void scheduleRefresh(const std::optional<UtcTime> &deadline);
    void rebuildList();
    void showItems();
    void setFollowing(bool following);
    QWidget *buildRow(const UnifiedEvent &event) const;

    const StreamWorkspaceContext &_context;
    StreamEventsPanelShownList _shown;
    std::optional<QString> _sessionKey;
    bool _demoDataActive = false;
    bool _following = true;
    std::unique_ptr<ScheduledTimer> _refreshTimer;
    StreamSidePanelFrame *_frame = nullptr;
    LumoraWorkspaceCountBadge *_count = nullptr;
    QWidget *_listHost = nullptr;
    QPointer<QWidget> _list;
    LumoraLiveScrollController *_scroll = nullptr;
    LumoraWorkspaceIconButton *_jump = nullptr;
};
