/*
 * Shows one session on a stack of four pages: loading, failed to open, no session, and the content
 * with header, summary, filters and event log. Requests go to the controller as coroutines, and
 * its changed signal leads to rebuild, which copies the controller's state into the widgets. The
 * widgets hold no session data of their own apart from a key that tells whether the summary is out
 * of date. Any coroutine here can outlive the widget, so each one that touches it after a wait
 * checks a QPointer first.
 */
#include "features/history/presentation/history_session_detail.h"

#include "core/sessions/domain/platform_stream.h"
#include "features/history/application/history_session_detail_controller.h"
#include "features/history/presentation/history_event_log.h"
#include "features/history/presentation/history_format.h"
#include "features/history/presentation/history_merge_dialog.h"
#include "features/history/presentation/history_metrics_grid.h"
#include "features/history/presentation/history_session_detail_header.h"
#include "features/history/presentation/history_view_parts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Distance from the top of the log, in scroll bar units, at which older events are fetched. Being
// above zero, it starts the load before the user reaches the first row.
constexpr int detailOlderDistance = 140;

QColor detailWarning(const LumoraTheme &theme) { return theme.palette().warning; }

// Empties a layout but keeps the layout itself for reuse. takeAt hands over ownership of the item,
// hence the delete. Widgets go through deleteLater, so one that is still handling an event
// survives until that is done. A nested layout is its own item: it is emptied first and then freed
// by the same delete, while a spacer needs nothing more.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// A platform stream of the summary: logo and "Twitch · 19:02 — 21:47 · id".
class HistoryPlatformStreamChip final : public QWidget {
public:
    HistoryPlatformStreamChip(LumoraThemeScope &theme, const PlatformStream &stream, const QString &liveText)
        : _theme(theme)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 12, 6);
        row->setSpacing(8);
        row->addWidget(newHistoryPlatformIcon(stream.platform(), 20));
        QString text = displayLabel(stream.platform()) + QStringLiteral(" \u00B7 ") + formatHistoryTime(stream.startedAt());
        // A stream without an end shows the live text in place of the end time.
        text += stream.endedAt() ? QStringLiteral(" \u2014 ") + formatHistoryTime(*stream.endedAt())
                                 : QStringLiteral(" \u2014 ") + liveText;
        // The id is optional and may also be empty; in both cases its separator is left out too,
        // so the text never ends in a dangling dot.
        if (stream.liveSessionId() && !stream.liveSessionId()->isEmpty())
            text += QStringLiteral(" \u00B7 ") + *stream.liveSessionId();
        _text = text;
        row->addWidget(new LumoraText(theme, text, [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); },
                                      [](const LumoraTheme &current) {
                                          return LumoraWorkspacePalette::resolve(current).mutedForeground;
                                      }));
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraWorkspacePalette workspace = LumoraWorkspacePalette::resolve(_theme.theme());
        QColor fill = workspace.raisedSurface;
        fill.setAlphaF(fill.alphaF() * 0.72);
        QColor border = workspace.divider;
        border.setAlphaF(border.alphaF() * 0.72);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The half pixel inset centres the 1 px pen on whole pixels and keeps the outline inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    LumoraThemeScope &_theme;
    QString _text;
};

} // namespace

// Takes 56 % of the window height, kept between 420 and 680. A window of 1000 gives 560, one of
// 700 would give 392 and gets 420, and one of 1300 would give 728 and gets 680.
int HistorySessionDetail::eventLogHeightFor(int windowHeight)
{
    return std::clamp(static_cast<int>(windowHeight * 0.56), 420, 680);
}

HistorySessionDetail::HistorySessionDetail(const HistoryDialogContext &context, HistoryCore &core,
                                           const StreamViewContext *view, QString sessionId, Actions actions,
                                           QWidget *parent)
    : QWidget(parent), _context(context), _core(core), _view(view), _actions(std::move(actions))
{
    LumoraThemeScope &theme = context.theme;
    _controller = new HistorySessionDetailController(core, std::move(sessionId), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // rebuild picks the first three pages by index, so they must be added in this order: 0
    // loading, 1 error, 2 no session. The content page comes last and is picked by pointer.
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    auto *loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(new LumoraSpinner(theme, 32, 2), 0, Qt::AlignCenter);
    _pages->addWidget(loading);

    auto *errorPage = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorPage);
    // One part of the spare height goes above the message and two parts below, which places it
    // above the middle: 300 px to spare split into 100 and 200.
    errorColumn->addStretch(1);
    _openError = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodyMedium; }, detailWarning);
    _openError->setWrap(true);
    _openError->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(_openError);
    auto *retry = new LumoraButton(theme, context.text("ui.retry_9f5cd8"), LumoraButtonVariant::secondary,
                                   LumoraButtonSize::medium);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(2);
    _pages->addWidget(errorPage);
    // Dropping a QCoro task does not cancel it; the coroutine runs on by itself. The named local
    // only takes the result, here and in the other handlers.
    connect(retry, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = reload(); });

    _pages->addWidget(new QWidget); // no session

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 4);
    column->setSpacing(0);

    HistorySessionDetailHeader::Actions headerActions;
    headerActions.onBack = [this] {
        if (_actions.onBack)
            _actions.onBack();
    };
    headerActions.onOpenTimestamps = [this] {
        if (_actions.onOpenTimestamps)
            _actions.onOpenTimestamps();
    };
    headerActions.onMerge = [this] { QCoro::Task<void> detached = merge(); };
    headerActions.onDelete = [this] { QCoro::Task<void> detached = remove(); };
    _header = new HistorySessionDetailHeader(context, std::move(headerActions));
    column->addWidget(_header);

    _actionError = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; }, detailWarning);
    _actionError->setWrap(true);
    column->addSpacing(8);
    column->addWidget(_actionError);

    // Summary.
    auto *summary = new HistoryPanel(theme);
    _summaryLayout = new QVBoxLayout(summary);
    _summaryLayout->setContentsMargins(18, 16, 18, 18);
    _summaryLayout->setSpacing(0);
    column->addWidget(summary);
    column->addSpacing(12);

    // Filter bar.
    auto *filterPanel = new HistoryPanel(theme);
    auto *filterLayout = new QVBoxLayout(filterPanel);
    filterLayout->setContentsMargins(8, 8, 8, 8);
    _filters = new LumoraSegmentedControl(theme);
    QList<LumoraSegment> segments;
    // Each segment carries the enum value as an int. The changed handler casts it back, and
    // rebuild uses the same cast to select the current filter.
    for (HistoryEventFilter filter : allHistoryEventFilters)
        segments.append(LumoraSegment{context.text(historyEventFilterLabelKey(filter)), static_cast<int>(filter)});
    _filters->setSegments(segments);
    _filters->setValue(static_cast<int>(HistoryEventFilter::timeline));
    filterLayout->addWidget(_filters);
    column->addWidget(filterPanel);
    connect(_filters, &LumoraSegmentedControl::changed, this, [this](const QVariant &value) {
        QCoro::Task<void> detached = changeFilter(static_cast<HistoryEventFilter>(value.toInt()));
    });

    _olderError = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; }, detailWarning);
    _olderError->setWrap(true);
    column->addSpacing(8);
    column->addWidget(_olderError);

    auto *logPanel = new HistoryPanel(theme);
    auto *logLayout = new QVBoxLayout(logPanel);
    logLayout->setContentsMargins(1, 1, 1, 1);
    _log = new HistoryEventLog(context, core, view);
    logLayout->addWidget(_log);
    _logBox = logPanel;
    column->addWidget(logPanel);
    column->addSpacing(4);
    column->addStretch(1);
    _page = newLumoraScrollArea(theme, content, true, nullptr);
    _pages->addWidget(_page);

    connect(_log->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { handleLogScroll(); });
    // Connected before the first reload, so that changes signalled during the load reach rebuild.
    // The direct call below gives the widgets a valid state before that.
    connect(_controller, &HistorySessionDetailController::changed, this, [this] { rebuild(); });
    rebuild();
    QCoro::Task<void> detached = reload();
}

// The controller is a child and is deleted only later, by the QObject base destructor. Disposing
// of it here happens while this object's members still exist.
HistorySessionDetail::~HistorySessionDetail() { _controller->dispose(); }

bool HistorySessionDetail::showsLive() const { return _header->showsLive(); }
LumoraButton *HistorySessionDetail::backButton() const { return _header->backButton(); }
LumoraButton *HistorySessionDetail::timestampsButton() const { return _header->timestampsButton(); }
LumoraButton *HistorySessionDetail::mergeButton() const { return _header->mergeButton(); }
LumoraButton *HistorySessionDetail::deleteButton() const { return _header->deleteButton(); }

void HistorySessionDetail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QWidget *top = window();
    // The height follows the window and not this widget, since the content sits in a scroll area
    // and the log needs a fixed share of the screen. It is worked out anew only when this widget
    // is resized.
    _logBox->setFixedHeight(eventLogHeightFor(top ? top->height() : height()));
}

// Serves both the first load and the retry button. The failure case needs no code here, because
// rebuild shows the error page from the controller's state.
QCoro::Task<void> HistorySessionDetail::reload()
{
    QPointer<HistorySessionDetail> self(this);
    const bool loaded = co_await _controller->initialize();
    if (loaded && self)
        self->jumpToBottomAfterLayout();
}

QCoro::Task<void> HistorySessionDetail::changeFilter(HistoryEventFilter filter)
{
    QPointer<HistorySessionDetail> self(this);
    const bool changed = co_await _controller->changeFilter(filter);
    if (!self)
        co_return;
    // A new filter starts at the bottom of its list. If the change did not go through, the control
    // is set back to the filter the controller still holds, so that it matches the rows shown.
    if (changed)
        self->jumpToBottomAfterLayout();
    else
        self->_filters->setValue(static_cast<int>(self->_controller->filter()));
}

// The scroll range is stale until the new rows have been laid out, so the jump waits for one turn
// of the event loop. Reading the maximum right away could stop short of the last row.
void HistorySessionDetail::jumpToBottomAfterLayout()
{
    QPointer<HistorySessionDetail> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar *bar = self->_log->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void HistorySessionDetail::handleLogScroll()
{
    const HistorySessionDetailController &c = *_controller;
    // Scrolling emits many signals, and this guard keeps them from starting a second load while
    // one runs, or one when nothing older is left or no row exists to load before.
    if (c.isLoadingOlder() || !c.hasMoreOlder() || c.events().isEmpty())
        return;
    const QScrollBar *bar = _log->scrollArea()->verticalScrollBar();
    // A maximum of zero means that the rows fit without scrolling, and then nothing is fetched
    // from here. With a minimum of 0, a position of 140 loads and 141 does not. If the whole range
    // is 140 or less, every scroll position counts as near the top.
    if (bar->maximum() > 0 && bar->value() <= bar->minimum() + detailOlderDistance)
        QCoro::Task<void> detached = loadOlder();
}

QCoro::Task<void> HistorySessionDetail::loadOlder()
{
    QPointer<HistorySessionDetail> self(this);
    QScrollBar *bar = _log->scrollArea()->verticalScrollBar();
    // Both values have to be read before the wait, since the load changes the range they are
    // compared with.
    const int maximum = bar->maximum();
    const int offset = bar->value();
    const bool added = co_await _controller->loadOlder();
    if (!added || !self)
        co_return;
    // The rows in view stay put: the offset grows by what was added above.
    QPointer<QScrollBar> guarded(bar);
    QTimer::singleShot(0, self, [guarded, maximum, offset] {
        if (!guarded)
            return;
        // With a range of 900, a position of 120 and a new range of 1500, the position becomes 120
        // + 600 = 720, which shows the same rows as before. The clamp keeps the result valid if
        // the range changed in some other way. The timer lets the layout update the range first.
        guarded->setValue(std::clamp(offset + (guarded->maximum() - maximum), guarded->minimum(), guarded->maximum()));
    });
}

// The strings are taken by value because a coroutine keeps its parameters across the wait, while
// references could outlive what they point to. A confirm callback in the actions replaces the
// dialog completely; otherwise the dialog has a danger button and does not close on a click
// outside it.
QCoro::Task<bool> HistorySessionDetail::confirmDestructive(QString title, QString message, QString icon,
                                                          QString confirmLabel)
{
    if (_actions.confirm)
        co_return co_await _actions.confirm(this, title, message, icon, confirmLabel);
    LumoraConfirmationDialog::Options options;
    options.barrierDismissible = false;
    options.confirmVariant = LumoraButtonVariant::danger;
    options.cancelLabel = _context.text("ui.cancel_77dfd2");
    co_return co_await LumoraConfirmationDialog::show(this, _context.theme, confirmLabel, icon, message, title, options);
}

// Runs in three waits: choose the other session, confirm, merge. It needs a loaded session that
// has ended and no merge under way. An empty choice or a refusal ends it without a change, and the
// widget is checked after each wait, since the user may have left the page meanwhile.
QCoro::Task<void> HistorySessionDetail::merge()
{
    const HistorySessionDetailController &c = *_controller;
    if (!c.session() || !c.session()->endedAt() || c.isMerging())
        co_return;
    QPointer<HistorySessionDetail> self(this);
    // A copy, so that the id stays valid while the chooser is open.
    const QString target = c.sessionId();
    std::optional<QString> chosen;
    if (_actions.chooseMerge)
        chosen = co_await _actions.chooseMerge(this, target);
    else
        chosen = co_await HistoryMergeDialog::choose(this, _context, _core, target);
    if (!chosen || !self)
        co_return;
    const QString title = _context.text("ui.mergeTheseSessions_bf86da");
    const QString message = _context.text("ui.allPlatformStreamsAndEventLogEntries_d3c1a1");
    const QString icon = QStringLiteral("assets/svg/merge.svg");
    const QString confirmLabel = _context.text("ui.mergePermanently_f72a95");
    const bool confirmed = co_await confirmDestructive(title, message, icon, confirmLabel);
    if (!confirmed || !self)
        co_return;
    const bool merged = co_await self->_controller->mergeWith(*chosen);
    // onMerged runs only after success and may lead to this widget being replaced, so nothing
    // follows it. After a failure the page stays, and rebuild shows the action error if the
    // controller has one.
    if (merged && self && self->_actions.onMerged)
        self->_actions.onMerged();
}

// Like merge but without a choice to make: the session must have ended, and neither a merge nor a
// deletion may be running. The checks come before the dialog, so no confirmation is asked for an
// action that cannot start.
QCoro::Task<void> HistorySessionDetail::remove()
{
    const HistorySessionDetailController &c = *_controller;
    if (!c.session() || !c.session()->endedAt() || c.isMerging() || c.isDeleting())
        co_return;
    QPointer<HistorySessionDetail> self(this);
    const QString title = _context.text("ui.historyDeleteSessionTitle");
    const QString message = _context.text("ui.historyDeleteSessionMessage");
    const QString icon = QStringLiteral("assets/svg/trash.svg");
    const QString confirmLabel = _context.text("ui.historyDeleteSessionConfirm");
    const bool confirmed = co_await confirmDestructive(title, message, icon, confirmLabel);
    if (!confirmed || !self)
        co_return;
    const bool deleted = co_await self->_controller->deleteSession();
    if (deleted && self && self->_actions.onDeleted)
        self->_actions.onDeleted();
}

// Needs a loaded session, as it dereferences it unchecked; rebuild returns early without one. The
// summary widgets are thrown away and made again instead of updated, which is why rebuild calls
// this only when its key has changed.
void HistorySessionDetail::rebuildSession()
{
    LumoraThemeScope &theme = _context.theme;
    const LumoraSession &session = *_controller->session();
    const SessionEventStatistics &s = _controller->statistics();
    _header->setSession(session);

    clearLayout(_summaryLayout);
    _summaryLayout->addWidget(new LumoraSectionTitle(theme, _context.text("ui.sessionSummary_f9418e"),
                                                     _context.text("ui.activityCapturedByLumoraAcrossThePlatforms_70be08")));
    _summaryLayout->addSpacing(24);
    _summaryLayout->addWidget(new HistoryMetricsGrid(
        theme, {{QStringLiteral("assets/svg/chat.svg"), _context.text("ui.messages_f1702b"), s.messages},
                {QStringLiteral("assets/svg/users.svg"), _context.text("ui.chatters_609a75"), s.uniqueChatters},
                {QStringLiteral("assets/svg/user-add.svg"), _context.text("ui.follows_168f49"), s.follows},
                {QStringLiteral("assets/svg/star.svg"), _context.text("ui.subscriptions_5697fd"), s.subscriptions},
                {QStringLiteral("assets/svg/gift.svg"), _context.text("ui.gifts_3b2c3f"), s.gifts},
                {QStringLiteral("assets/svg/heart.svg"), _context.text("ui.likes_e9f009"), s.likes},
                {QStringLiteral("assets/svg/shield.svg"), _context.text("ui.moderation_28f3eb"), s.moderationActions},
                {QStringLiteral("assets/svg/payment.svg"), _context.text("ui.allEvents_3e83af"), s.totalEvents}}));
    // A session without streams gets neither the heading nor its spacing, so no empty block is
    // left under the counters.
    if (!session.platformStreams().isEmpty()) {
        _summaryLayout->addSpacing(18);
        _summaryLayout->addWidget(new LumoraText(theme, _context.text("ui.platformSTREAMS_f5e795"),
                                                 [](const LumoraTextTheme &t) {
                                                     LumoraTextStyle style = t.labelSmall.withWeight(700);
                                                     style.letterSpacing = 0.9;
                                                     return style;
                                                 },
                                                 [](const LumoraTheme &current) {
                                                     return LumoraWorkspacePalette::resolve(current).mutedForeground;
                                                 }));
        _summaryLayout->addSpacing(8);
        auto *streams = new QWidget;
        auto *streamWrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, streams);
        for (const PlatformStream &stream : session.platformStreams())
            streamWrap->addWidget(new HistoryPlatformStreamChip(theme, stream, _context.text("ui.historyLiveBadge")));
        _summaryLayout->addWidget(streams);
    }
}

// Can be called at any time and as often as needed, as it derives everything from the controller's
// current state. Without a session, loading takes precedence over an error, so a retry shows the
// spinner even if an old error is still set. Once there is a session, the content page stays up
// during later loads.
void HistorySessionDetail::rebuild()
{
    const HistorySessionDetailController &c = *_controller;
    if (!c.session()) {
        if (c.isLoading()) {
            _pages->setCurrentIndex(0);
        } else if (c.error()) {
            _openError->setText(_context.text("ui.historyOpenSessionFailed", {{QStringLiteral("error"), *c.error()}}));
            _pages->setCurrentIndex(1);
        } else {
            _pages->setCurrentIndex(2);
        }
        return;
    }
    // The identity and summary change only with the session and its counters.
    const LumoraSession &session = *c.session();
    // The key joins the id, the end time, the event total and the number of streams, with -1 for a
    // session still open. Session "s1", open, with 120 events and 2 streams gives "s1-11202"; its
    // next event gives "s1-11212" and so a new summary.
    const QString key = session.sessionId() + QString::number(session.endedAt() ? session.endedAt()->micros() : -1) +
                        QString::number(c.statistics().totalEvents) + QString::number(session.platformStreams().size());
    if (key != _shownSessionKey) {
        _shownSessionKey = key;
        rebuildSession();
    }
    _header->setActivity(session.endedAt().has_value(), c.isMerging(), c.isDeleting());
    _actionError->setVisible(c.actionError().has_value());
    if (c.actionError())
        _actionError->setText(_context.text("ui.historyActionFailed", {{QStringLiteral("error"), *c.actionError()}}));
    _filters->setEnabled(!c.isLoading());
    _filters->setValue(static_cast<int>(c.filter()));
    // The line above the log is for a failure while rows are on screen. With no rows it stays
    // hidden, and the error reaches the user only through the log, which is given it in both
    // cases.
    const bool olderFailed = c.eventsError().has_value() && !c.events().isEmpty();
    _olderError->setVisible(olderFailed);
    if (olderFailed)
        _olderError->setText(_context.text("ui.historyOlderEventsFailed", {{QStringLiteral("error"), *c.eventsError()}}));
    _log->present(c.events(), c.isLoading(), c.isLoadingOlder(), c.eventsError());
    // Switches last, when all parts of the page are up to date, so that it does not appear with
    // old content.
    _pages->setCurrentWidget(_page);
}

#include "moc_history_session_detail.cpp"
