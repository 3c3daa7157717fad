#pragma once

#include "features/history/presentation/history_dialog_context.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class HistoryCore;
class HistorySessionCard;
class HistorySessionListController;
class LumoraButton;
class LumoraText;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The first page of the stream history: a card per stored session, newest
// first, loading further pages as the list nears its end (300 px), with a
// spinner, an error panel with Retry, or the empty panel in its place.
class HistorySessionList final : public QWidget {
    Q_OBJECT

public:
    HistorySessionList(const HistoryDialogContext &context, HistoryCore &core,
                       std::function<void(const QString &sessionId)> onOpenSession,
                       std::function<void()> onSessionResumed, QWidget *parent = nullptr);
    ~HistorySessionList() override;

    HistorySessionListController &controller() const { return *_controller; }
    QList<HistorySessionCard *> cards() const { return _cards; }
    QScrollArea *scrollArea() const { return _scroll; }
    LumoraText *stateTitle() const { return _stateTitle; }
    LumoraText *stateMessage() const { return _stateMessage; }
    LumoraButton *stateButton() const { return _stateButton; }
    LumoraText *loadMoreError() const { return _loadMoreError; }
    // Which of loading, error, empty or list is shown.
    QString shownState() const;

    // The resume of one card: asks first, then resumes.
    QCoro::Task<void> resume(QString sessionId);

private:
    void rebuild();
    void handleScroll();

    const HistoryDialogContext &_context;
    HistoryCore &_core;
    std::function<void(const QString &)> _onOpenSession;
    std::function<void()> _onSessionResumed;
    HistorySessionListController *_controller = nullptr;
    QStackedWidget *_pages = nullptr;
    QWidget *_statePage = nullptr;
    class LumoraIconTile *_stateIcon = nullptr;
    LumoraText *_stateTitle = nullptr;
    LumoraText *_stateMessage = nullptr;
    LumoraButton *_stateButton = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_list = nullptr;
    QList<HistorySessionCard *> _cards;
    QWidget *_tail = nullptr;
    QWidget *_tailSpinner = nullptr;
    QWidget *_tailError = nullptr;
    LumoraText *_loadMoreError = nullptr;
};
