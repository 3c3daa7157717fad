/*
 * Declares the list of merge candidates and the dialog around it. The list draws what the
 * controller holds and rebuilds when it changes; the dialog joins both to Cancel and Continue and
 * hands back the chosen id.
 */
#pragma once

#include "features/history/presentation/history_dialog_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class HistoryCore;
class HistoryMergeController;
class LumoraButton;
class LumoraDialogRoute;
class LumoraText;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The ended sessions another one can be merged with, newest first, one
// selectable tile each; it loads further candidates as it nears its end
// (180 px).
class HistoryMergeSessionList final : public QWidget {
    Q_OBJECT

public:
    HistoryMergeSessionList(const HistoryDialogContext &context, HistoryMergeController &controller,
                            QWidget *parent = nullptr);

    // Rebuilding the list replaces these widgets, so don't keep the pointers.
    QList<QWidget *> tiles() const { return _tiles; }
    QScrollArea *scrollArea() const { return _scroll; }
    LumoraText *emptyText() const { return _empty; }
    // The text of the full error page; an error below loaded tiles has its own label,
    // _tailErrorText.
    LumoraText *errorText() const { return _error; }

private:
    void rebuild();
    void handleScroll();

    const HistoryDialogContext &_context;
    HistoryMergeController &_controller;
    QStackedWidget *_pages = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_list = nullptr;
    QList<QWidget *> _tiles;
    // Stays in the list's layout behind the tiles, shown or hidden as needed.
    QWidget *_tail = nullptr;
    QWidget *_tailSpinner = nullptr;
    QWidget *_tailError = nullptr;
    LumoraText *_tailErrorText = nullptr;
    LumoraText *_empty = nullptr;
    LumoraText *_error = nullptr;
};

// Asks which ended session to merge into the target; answers its id.
class HistoryMergeDialog {
public:
    // Guarded pointers, which turn null when the dialog's objects are destroyed.
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<HistoryMergeSessionList> list;
        QPointer<HistoryMergeController> controller;
        QPointer<LumoraButton> cancel;
        QPointer<LumoraButton> proceed;
    };

    static Parts open(QWidget *context, const HistoryDialogContext &dialog, HistoryCore &core,
                      const QString &targetSessionId);
    // Gives no value when the dialog closes without a choice.
    static QCoro::Task<std::optional<QString>> choose(QWidget *context, const HistoryDialogContext &dialog,
                                                      HistoryCore &core, QString targetSessionId);
};
