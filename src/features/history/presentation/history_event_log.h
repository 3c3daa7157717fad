#pragma once

#include "core/events/domain/unified_event.h"
#include "features/history/presentation/history_dialog_context.h"

#include <QHash>
#include <QWidget>

#include <optional>

class HistoryCore;
class HistoryEventRow;
class LumoraText;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
struct StreamViewContext;

// The loaded events of a session, oldest at the top: one row per event,
// kept by event id so rows stay when older ones are put above them; a
// spinner while the first page loads or over the top while an older one
// does; the failure or "no events" text when there are none.
class HistoryEventLog final : public QWidget {
    Q_OBJECT

public:
    HistoryEventLog(const HistoryDialogContext &context, const HistoryCore &core, const StreamViewContext *view,
                    QWidget *parent = nullptr);

    void present(const QList<UnifiedEvent> &events, bool isLoading, bool isLoadingOlder,
              const std::optional<QString> &eventsError);

    QScrollArea *scrollArea() const { return _scroll; }
    QList<HistoryEventRow *> rows() const;
    LumoraText *emptyText() const { return _empty; }
    bool showsOlderSpinner() const;
    bool showsSpinner() const;

private:
    const HistoryDialogContext &_context;
    const HistoryCore &_core;
    const StreamViewContext *_view;
    QStackedWidget *_pages = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_list = nullptr;
    QHash<QString, HistoryEventRow *> _rowsById;
    QList<HistoryEventRow *> _rows;
    QWidget *_olderSpinner = nullptr;
    LumoraText *_empty = nullptr;
};
