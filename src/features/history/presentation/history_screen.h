#pragma once

#include "features/history/presentation/history_dialog_context.h"
#include "features/history/presentation/history_session_detail.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class HistoryCore;
class HistorySessionList;
struct StreamViewContext;

// The stream history page: the session list, or the detail of the session
// picked from it, one at a time. Going back builds the list anew (it loads
// from its first page), and every opened detail loads afresh.
class HistoryScreen final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // After a session was prepared for resume: the host shows the live workspace.
        std::function<void()> onSessionResumed;
        // The host opens the markers dialog of that session.
        std::function<void(const QString &sessionId)> onOpenTimestamps;
        // Passed to the detail (tests answer the merge and confirmation dialogs).
        HistorySessionDetail::Actions detailOverrides;
    };

    HistoryScreen(const HistoryDialogContext &context, HistoryCore &core, const StreamViewContext *view,
                  Actions actions, QWidget *parent = nullptr);

    const std::optional<QString> &selectedSessionId() const { return _selected; }
    void openSession(const QString &sessionId);
    void showList();

    HistorySessionList *list() const;
    HistorySessionDetail *detail() const { return _detail; }

private:
    const HistoryDialogContext &_context;
    HistoryCore &_core;
    const StreamViewContext *_view;
    Actions _actions;
    std::optional<QString> _selected;
    QPointer<HistorySessionList> _list;
    QPointer<HistorySessionDetail> _detail;
};
