/*
 * Shows a dialog in which the user picks one session to merge into another.
 * HistoryMergeDialog::open creates the controller, the list and the buttons, connects them and
 * starts the first load; choose waits for the dialog to close and returns the picked id. The
 * controller holds the state: its changed signal makes the list rebuild its tiles and updates the
 * Continue button, while clicks, scrolling and Retry call back into the controller.
 */
#include "features/history/presentation/history_merge_dialog.h"

#include "ui/design_system/accessibility/lumora_accessible.h"

#include "features/history/application/history_merge_controller.h"
#include "features/history/presentation/history_format.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_radio.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Pixels left below the visible part at which the next page is requested.
constexpr int mergeLoadMoreDistance = 180;

QColor mergeWarning(const LumoraTheme &theme) { return theme.palette().warning; }

// One candidate: date, range and length, and a radio; a click selects it.
// Assistive technology reads one radio button named by the date and detail.
class HistoryMergeSessionTile final : public QWidget, public LumoraAccessibleSubject {
public:
    // The selection is fixed for the tile's lifetime; a changed selection shows when rebuild
    // replaces the tiles. The callback must be set, as it is called without a check.
    HistoryMergeSessionTile(LumoraThemeScope &theme, const QString &date, const QString &detail, bool selected,
                            std::function<void()> select)
        : _theme(theme), _selected(selected), _select(std::move(select))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *dateText = new LumoraText(theme, date, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                        LumoraTextColor::primary);
        column->addWidget(dateText);
        column->addWidget(new LumoraText(theme, detail, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                         LumoraTextColor::muted));
        row->addLayout(column, 1);
        auto *radio = new LumoraRadio(theme);
        radio->setLabelledBy(dateText);
        radio->setSelected(selected);
        // The radio handles its own clicks, so it is tied to the same callback as the rest of the
        // tile.
        QObject::connect(radio, &LumoraRadio::selected, this, [this] { _select(); });
        row->addWidget(radio);
        QObject::connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
    }

    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::RadioButton;
        facts.name = lumoraShownText(*this);
        facts.checkable = true;
        facts.checked = _selected;
        facts.leaf = true;
        return facts;
    }
    void accessiblePress(int item) override
    {
        // The tile reports itself as a leaf, so there are no items within it to press and other
        // indexes are ignored.
        if (item < 0)
            _select();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraPalette &palette = _theme.palette();
        // The selected tile gets a faint accent tint, 8 percent over the normal fill.
        const QColor fill = _selected ? alphaBlend(withAlpha(_theme.accent(), 0.08), palette.surfaceHover) : palette.surfaceHover;
        painter.setPen(QPen(_selected ? withAlpha(_theme.accent(), 0.4) : palette.border, 1));
        painter.setBrush(fill);
        // The half-pixel inset keeps the 1 px outline within the widget; on the bare edge half of
        // it would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Dragging off the tile before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _select();
    }

private:
    LumoraThemeScope &_theme;
    bool _selected;
    std::function<void()> _select;
};

// Builds a message with a Retry button. The label is handed back through `text`, empty, for the
// caller to fill when an error occurs. The box has no parent yet; the layout or stack it is added
// to takes ownership.
QWidget *newMergeErrorBlock(const HistoryDialogContext &context, bool compact, LumoraText **text,
                            std::function<void()> retry)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    const int space = compact ? 8 : 16;
    column->setContentsMargins(0, space, 0, space);
    column->setSpacing(6);
    *text = new LumoraText(context.theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                           mergeWarning);
    (*text)->setWrap(true);
    (*text)->setAlignment(Qt::AlignHCenter);
    column->addWidget(*text);
    auto *button = new LumoraButton(context.theme, context.text("ui.retry_9f5cd8"), LumoraButtonVariant::ghost,
                                    LumoraButtonSize::small);
    // With the box as context, the connection ends when the box is destroyed.
    QObject::connect(button, &LumoraButton::clicked, box, std::move(retry));
    column->addWidget(button, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

// Creates the pages once; rebuild then switches between them. The order of adding matters, because
// rebuild selects by index: 0 loading, 1 error, 2 empty, and last the list. The context and
// controller are held by reference and must outlive the list.
HistoryMergeSessionList::HistoryMergeSessionList(const HistoryDialogContext &context,
                                                 HistoryMergeController &controller, QWidget *parent)
    : QWidget(parent), _context(context), _controller(controller)
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    outer->addWidget(_pages);
    auto *loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(new LumoraSpinner(theme, 24, 2), 0, Qt::AlignCenter);
    _pages->addWidget(loading);
    // The Retry callbacks check this pointer, so a press after the controller is gone does
    // nothing. Dropping the returned task doesn't stop it; a QCoro task runs on without its
    // handle.
    QPointer<HistoryMergeController> guarded(&controller);
    _pages->addWidget(newMergeErrorBlock(context, false, &_error, [guarded] {
        if (guarded)
            QCoro::Task<void> detached = guarded->initialize();
    }));
    auto *emptyPage = new QWidget;
    _empty = new LumoraText(theme, context.text("ui.thereAreNoOtherCompletedSessionsTo_9dd1ff"),
                            [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    _empty->setWrap(true);
    _empty->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(emptyPage))->addWidget(_empty, 0, Qt::AlignCenter);
    _pages->addWidget(emptyPage);

    auto *items = new QWidget;
    _list = new QVBoxLayout(items);
    _list->setContentsMargins(0, 0, 4, 0);
    _list->setSpacing(8);
    // The tail sits after the tiles inside the scrolled area and shows either a spinner or an
    // error for further pages.
    _tail = new QWidget;
    auto *tailLayout = new QVBoxLayout(_tail);
    tailLayout->setContentsMargins(12, 12, 12, 12);
    _tailSpinner = new LumoraSpinner(theme, 20, 2);
    tailLayout->addWidget(_tailSpinner, 0, Qt::AlignHCenter);
    // This Retry asks for the next page again, while the one on the full error page starts over
    // with initialize.
    _tailError = newMergeErrorBlock(context, true, &_tailErrorText, [guarded] {
        if (guarded)
            QCoro::Task<void> detached = guarded->loadMore();
    });
    tailLayout->addWidget(_tailError);
    _list->addWidget(_tail);
    _list->addStretch(1);
    _scroll = newLumoraScrollArea(theme, items, true, nullptr);
    _pages->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { handleScroll(); });
    connect(&controller, &HistoryMergeController::changed, this, [this] { rebuild(); });
    // Shows the controller's present state, for which no changed signal may come.
    rebuild();
}

void HistoryMergeSessionList::handleScroll()
{
    // Scroll values also change while another page is shown or a load is running; neither may
    // start a further load.
    if (_pages->currentWidget() != _scroll || _controller.isLoadingMore() || !_controller.hasMore())
        return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // With a maximum of 1000, the value 850 leaves 150 px and loads more, while 800 leaves 200 and
    // doesn't.
    if (std::max(0, bar->maximum() - bar->value()) < mergeLoadMoreDistance)
        QCoro::Task<void> detached = _controller.loadMore();
}

// Brings the page into line with the controller. The order of the checks decides: loading comes
// before an error, and an error fills the page only when there are no sessions. With sessions
// present the error goes to the tail, so the loaded tiles stay usable.
void HistoryMergeSessionList::rebuild()
{
    if (_controller.isLoading()) {
        _pages->setCurrentIndex(0);
        return;
    }
    if (_controller.error() && _controller.sessions().isEmpty()) {
        _error->setText(_context.text("ui.historySessionsLoadFailed", {{QStringLiteral("error"), *_controller.error()}}));
        _pages->setCurrentIndex(1);
        return;
    }
    if (_controller.sessions().isEmpty()) {
        _pages->setCurrentIndex(2);
        return;
    }
    // Deleted later, not at once, because a click on one of these tiles may have led here and its
    // handler may still be running.
    for (QWidget *tile : std::as_const(_tiles))
        tile->deleteLater();
    _tiles.clear();
    // New tiles go in from index 0, ahead of the old ones awaiting deletion and of the tail and
    // stretch, which stay last.
    int index = 0;
    for (const LumoraSession &session : _controller.sessions()) {
        // Copied for the click callback, which outlives this loop's reference to the session.
        const QString id = session.sessionId();
        // In English this reads like "19:02 — 21:47 · 2h 45m".
        const QString detail =
            formatHistoryRange(_context.texts, session.startedAt(), session.endedAt()) + QStringLiteral(" \u00B7 ") +
            formatHistoryDuration(_context.texts, session.startedAt(), session.endedAt(), _context.text("ui.liveNow_6235bf"));
        HistoryMergeController *controller = &_controller;
        auto *tile = new HistoryMergeSessionTile(_context.theme, formatHistoryDate(_context.texts, session.startedAt()), detail,
                                                 _controller.selectedSessionId() == id,
                                                 [controller, id] { controller->select(id); });
        tile->setAccessibleName(formatHistoryDate(_context.texts, session.startedAt()) + QLatin1Char(' ') + detail);
        _list->insertWidget(index++, tile);
        _tiles.append(tile);
    }
    // The tail appears during a further load or after an error, and an error takes the place of
    // the spinner.
    _tail->setVisible(_controller.isLoadingMore() || _controller.error());
    _tailSpinner->setVisible(!_controller.error());
    _tailError->setVisible(_controller.error().has_value());
    if (_controller.error())
        _tailErrorText->setText(
            _context.text("ui.historySessionsLoadFailed", {{QStringLiteral("error"), *_controller.error()}}));
    _pages->setCurrentWidget(_scroll);
}

// Opens the dialog and returns at once with its parts. `dialog` is kept by reference in the list,
// so it must stay alive as long as the list does.
HistoryMergeDialog::Parts HistoryMergeDialog::open(QWidget *context, const HistoryDialogContext &dialog,
                                                   HistoryCore &core, const QString &targetSessionId)
{
    Parts parts;
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The holder owns the controller, so it goes away with the dialog's content.
    auto *controller = new HistoryMergeController(core, targetSessionId, holder);
    auto *list = new HistoryMergeSessionList(dialog, *controller);
    holderLayout->addWidget(list);
    auto *cancel = new LumoraButton(dialog.theme, dialog.text("ui.cancel_77dfd2"), LumoraButtonVariant::ghost,
                                    LumoraButtonSize::medium);
    auto *proceed = new LumoraButton(dialog.theme, dialog.text("ui.continue_2e0262"), LumoraButtonVariant::primary,
                                     LumoraButtonSize::medium);
    // Nothing is selected at first; the changed signal enables the button once there is a
    // selection.
    proceed->setEnabled(false);
    LumoraDialogOptions options;
    options.title = dialog.text("ui.mergeSessions_00c981");
    options.subtitle = dialog.text("ui.chooseAnotherCompletedLumoraSessionMergeIs_82715a");
    options.icon = QStringLiteral("assets/svg/merge.svg");
    options.content = holder;
    options.actions = new LumoraDialogActions({cancel, proceed});
    options.maxWidth = 560;
    options.maxHeight = 620;
    options.expandContent = true;
    // The options are moved from here and must not be read afterwards.
    LumoraDialogRoute *route = LumoraDialogShell::show(context, dialog.theme, std::move(options));
    QObject::connect(controller, &HistoryMergeController::changed, proceed,
                     [controller, proceed] { proceed->setEnabled(controller->selectedSessionId().has_value()); });
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(); });
    QObject::connect(proceed, &LumoraButton::clicked, route, [route, controller] {
        // Checked again at the click, since the optional must hold an id before it is read. The id
        // travels as the route's result.
        if (controller->selectedSessionId())
            route->close(QVariant(*controller->selectedSessionId()));
    });
    // Closing drops a running load.
    QObject::connect(route, &LumoraDialogRoute::closed, controller, [controller] { controller->dispose(); });
    // Started after the connections are made, so that a change signalled right away still reaches
    // the list and the button, and closing early still disposes of the controller.
    QCoro::Task<void> detached = controller->initialize();
    parts.route = route;
    parts.list = list;
    parts.controller = controller;
    parts.cancel = cancel;
    parts.proceed = proceed;
    return parts;
}

QCoro::Task<std::optional<QString>> HistoryMergeDialog::choose(QWidget *context, const HistoryDialogContext &dialog,
                                                               HistoryCore &core, QString targetSessionId)
{
    // The arguments are used here, before the first suspension. Only a guarded pointer to the
    // route is kept across the wait.
    QPointer<LumoraDialogRoute> route = open(context, dialog, core, targetSessionId).route;
    if (!route)
        co_return std::nullopt;
    const std::optional<QVariant> result = co_await route->finished();
    // A dialog that closes without a result means no session was chosen.
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

#include "moc_history_merge_dialog.cpp"
