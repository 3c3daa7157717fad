/*
 * Shows a session's events as a column of row widgets, switching between a loading page, the rows
 * and an empty page. present is the single entry for new state: it reuses rows by event id,
 * creates those that are new and discards those without an event. The spinner for older pages
 * floats over the scroll area instead of taking a slot in the layout.
 */
#include "features/history/presentation/history_event_log.h"

#include "features/history/presentation/history_event_row.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The values are indexes into _pages and must match the order in which the constructor adds the
// pages.
enum HistoryLogPage { historyLogLoading = 0, historyLogRows = 1, historyLogEmpty = 2 };

} // namespace

// The context and core are kept by reference, so both must outlive this widget.
HistoryEventLog::HistoryEventLog(const HistoryDialogContext &context, const HistoryCore &core,
                                 const StreamViewContext *view, QWidget *parent)
    : QWidget(parent), _context(context), _core(core), _view(view)
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new LumoraSpinner(theme, 24, 2), 0, Qt::AlignCenter);
    _pages->addWidget(loading);

    auto *items = new QWidget;
    _list = new QVBoxLayout(items);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    // The trailing stretch keeps a short list at the top. It also gives present an item to look at
    // in the slot after the last row.
    _list->addStretch(1);
    _scroll = newLumoraScrollArea(theme, items, true, nullptr);
    _pages->addWidget(_scroll);
    _olderSpinner = new LumoraSpinner(theme, 20, 2, _scroll);
    _olderSpinner->hide();

    auto *emptyPage = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    _empty = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodyMedium; },
                            LumoraTextColor::muted);
    _empty->setWrap(true);
    _empty->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(_empty, 0, Qt::AlignCenter);
    _pages->addWidget(emptyPage);
}

QList<HistoryEventRow *> HistoryEventLog::rows() const { return _rows; }

// isHidden reflects the spinner's own flag; isVisible would also be false while a parent is not
// shown.
bool HistoryEventLog::showsOlderSpinner() const { return !_olderSpinner->isHidden(); }

bool HistoryEventLog::showsSpinner() const { return _pages->currentIndex() == historyLogLoading; }

void HistoryEventLog::present(const QList<UnifiedEvent> &events, bool isLoading, bool isLoadingOlder,
                           const std::optional<QString> &eventsError)
{
    if (isLoading) {
        // The existing rows stay untouched behind the loading page, so the next call can still
        // reuse them by id.
        _pages->setCurrentIndex(historyLogLoading);
        return;
    }
    if (events.isEmpty()) {
        for (HistoryEventRow *row : std::as_const(_rows))
            row->deleteLater();
        // deleteLater runs later from the event loop, so the pointers are dropped now to keep
        // rows() from returning dying widgets.
        _rows.clear();
        _rowsById.clear();
        _olderSpinner->hide();
        if (eventsError) {
            _empty->setText(_context.text("ui.couldNotLoadEventsError_694cdd", {{QStringLiteral("error"), *eventsError}}));
            _empty->setColor([](const LumoraTheme &theme) { return theme.palette().warning; });
        } else {
            _empty->setText(_context.text("ui.noEventsMatchThisFilter_d0a806"));
            _empty->setColor(LumoraTextColor::muted);
        }
        _pages->setCurrentIndex(historyLogEmpty);
        return;
    }
    // Rows are kept by event id: an older page only adds rows above.
    QHash<QString, HistoryEventRow *> kept;
    QList<HistoryEventRow *> ordered;
    ordered.reserve(events.size());
    for (const UnifiedEvent &event : events) {
        // Taking a row out of _rowsById leaves only rows without an event there, which are the
        // ones discarded below. A reused row keeps the event it was built with.
        HistoryEventRow *row = _rowsById.take(event.eventId());
        if (!row)
            row = new HistoryEventRow(_context, _core, _view, event);
        kept.insert(event.eventId(), row);
        ordered.append(row);
    }
    for (HistoryEventRow *gone : std::as_const(_rowsById))
        gone->deleteLater();
    // A row already in its place is left alone; looking at the slot keeps
    // this linear in the number of rows.
    for (int i = 0; i < ordered.size(); ++i) {
        // With C and D shown and A to D arriving, slot 0 holds C, so A is inserted; slot 1 then
        // holds C, so B is inserted; slots 2 and 3 already match. The stretch has no widget, so a
        // new last row goes in before it.
        if (_list->itemAt(i)->widget() != ordered.at(i))
            _list->insertWidget(i, ordered.at(i));
    }
    _rowsById = std::move(kept);
    _rows = std::move(ordered);
    _pages->setCurrentIndex(historyLogRows);
    _olderSpinner->setVisible(isLoadingOlder);
    if (isLoadingOlder) {
        // Centred by hand because no layout manages the spinner: an area 600 wide and a spinner 20
        // wide give x = 290. Raising it keeps it above the scrolled rows.
        _olderSpinner->move((_scroll->width() - _olderSpinner->width()) / 2, 8);
        _olderSpinner->raise();
    }
}
