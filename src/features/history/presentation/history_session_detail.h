#pragma once

#include "features/history/domain/history_event_filter.h"
#include "features/history/presentation/history_dialog_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class HistoryCore;
class HistoryEventLog;
class HistoryMetricsGrid;
class HistorySessionDetailHeader;
class HistorySessionDetailController;
class LumoraButton;
class LumoraSegmentedControl;
class LumoraText;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
struct StreamViewContext;

// One stored session in full: the header with Back, Timestamps, Merge and
// Delete, the counters and platform streams, the filter bar and the event
// log, which opens on the newest event and loads older pages as it nears
// its top (140 px) while the rows in view stay where they are.
class HistorySessionDetail final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onBack;
        std::function<void()> onMerged;
        std::function<void()> onDeleted;
        std::function<void()> onOpenTimestamps;
        // Picks the session to merge into this one; none when cancelled.
        // Default: the merge dialog.
        std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString targetSessionId)> chooseMerge;
        // Asks before a merge or deletion. Default: the confirmation dialog.
        std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message, QString icon,
                                        QString confirmLabel)>
            confirm;
    };

    HistorySessionDetail(const HistoryDialogContext &context, HistoryCore &core, const StreamViewContext *view,
                         QString sessionId, Actions actions, QWidget *parent = nullptr);
    ~HistorySessionDetail() override;

    // The event log's height for a window of that height.
    static int eventLogHeightFor(int windowHeight);

    HistorySessionDetailController &controller() const { return *_controller; }
    HistoryEventLog *eventLog() const { return _log; }
    LumoraSegmentedControl *filterBar() const { return _filters; }
    LumoraButton *backButton() const;
    LumoraButton *timestampsButton() const;
    LumoraButton *mergeButton() const;
    LumoraButton *deleteButton() const;
    LumoraText *actionErrorText() const { return _actionError; }
    LumoraText *olderErrorText() const { return _olderError; }
    LumoraText *openErrorText() const { return _openError; }
    HistorySessionDetailHeader *header() const { return _header; }
    bool showsLive() const;

    QCoro::Task<void> reload();
    QCoro::Task<void> changeFilter(HistoryEventFilter filter);
    QCoro::Task<void> loadOlder();
    QCoro::Task<void> merge();
    QCoro::Task<void> remove();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildSession();
    void handleLogScroll();
    void jumpToBottomAfterLayout();
    // Asks before a merge or deletion, through the owner's confirm action
    // when it has one.
    QCoro::Task<bool> confirmDestructive(QString title, QString message, QString icon, QString confirmLabel);

    const HistoryDialogContext &_context;
    HistoryCore &_core;
    const StreamViewContext *_view;
    Actions _actions;
    HistorySessionDetailController *_controller = nullptr;
    QString _shownSessionKey;
    QStackedWidget *_pages = nullptr;
    LumoraText *_openError = nullptr;
    QScrollArea *_page = nullptr;
    HistorySessionDetailHeader *_header = nullptr;
    QWidget *_summaryBox = nullptr;
    LumoraText *_actionError = nullptr;
    LumoraSegmentedControl *_filters = nullptr;
    LumoraText *_olderError = nullptr;
    QWidget *_logBox = nullptr;
    HistoryEventLog *_log = nullptr;
    QVBoxLayout *_summaryLayout = nullptr;
};
