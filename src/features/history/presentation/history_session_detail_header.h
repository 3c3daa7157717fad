#pragma once

#include "features/history/presentation/history_dialog_context.h"

#include <QWidget>

#include <functional>

class HistoryPanel;
class LumoraButton;
class LumoraSession;
class QVBoxLayout;

// The head of a session's detail page: Back, the history tile, the
// session's identity (date, time range, duration, platforms, "LIVE") and
// the Timestamps, Merge and Delete actions. Its border is the accent colour
// while the session is open.
class HistorySessionDetailHeader final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onBack;
        std::function<void()> onOpenTimestamps;
        std::function<void()> onMerge;
        std::function<void()> onDelete;
    };

    HistorySessionDetailHeader(const HistoryDialogContext &context, Actions actions, QWidget *parent = nullptr);

    // Shows the session's identity; called when the session changes.
    void setSession(const LumoraSession &session);
    // Labels and enables Merge and Delete: only an ended session that is
    // neither being merged nor deleted can be.
    void setActivity(bool ended, bool isMerging, bool isDeleting);

    bool showsLive() const;
    HistoryPanel *panel() const { return _panel; }
    LumoraButton *backButton() const { return _back; }
    LumoraButton *timestampsButton() const { return _timestamps; }
    LumoraButton *mergeButton() const { return _merge; }
    LumoraButton *deleteButton() const { return _delete; }

private:
    const HistoryDialogContext &_context;
    Actions _actions;
    HistoryPanel *_panel = nullptr;
    QVBoxLayout *_identitySlot = nullptr;
    QWidget *_identity = nullptr;
    LumoraButton *_back = nullptr;
    LumoraButton *_timestamps = nullptr;
    LumoraButton *_merge = nullptr;
    LumoraButton *_delete = nullptr;
};
