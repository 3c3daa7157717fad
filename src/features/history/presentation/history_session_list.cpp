/*
 * Shows the stored sessions as a column of cards and switches a stacked widget between a spinner,
 * a state panel and the list. The controller holds the data; its changed signal runs rebuild,
 * which picks the page and makes the cards anew. Scrolling and range changes lead to handleScroll,
 * which asks the controller for another page near the end, and what it loads is shown through the
 * same signal. Resuming takes its own path: a confirmation, the controller's call, then an error
 * toast or the owner's callback.
 */
#include "features/history/presentation/history_session_list.h"

#include "core/common/lumora_exception.h"
#include "features/history/application/history_session_list_controller.h"
#include "features/history/presentation/history_session_card.h"
#include "features/history/presentation/history_view_parts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int listLoadMoreDistance = 300;

QColor historyWarning(const LumoraTheme &theme) { return theme.palette().warning; }

} // namespace

// Builds the three pages first, then connects the controller and starts the first load, so rebuild
// finds each widget it touches. The context is kept by reference and must outlive the list.
HistorySessionList::HistorySessionList(const HistoryDialogContext &context, HistoryCore &core,
                                       std::function<void(const QString &)> onOpenSession,
                                       std::function<void()> onSessionResumed, QWidget *parent)
    : QWidget(parent), _context(context), _core(core), _onOpenSession(std::move(onOpenSession)),
      _onSessionResumed(std::move(onSessionResumed))
{
    LumoraThemeScope &theme = context.theme;
    _controller = new HistorySessionListController(core, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new LumoraSpinner(theme, 32, 2), 0, Qt::AlignCenter);
    // Has to be the first page added: rebuild and shownState address the spinner as index 0, while
    // they find the other two by pointer.
    _pages->addWidget(loading);

    // The error and empty panel.
    _statePage = new QWidget;
    auto *stateOuter = new QVBoxLayout(_statePage);
    auto *statePanel = new HistoryPanel(theme);
    statePanel->setMaximumWidth(qRound(theme.pageTheme().messageMaxWidth > 0 ? theme.pageTheme().messageMaxWidth : 520));
    auto *stateColumn = new QVBoxLayout(statePanel);
    stateColumn->setContentsMargins(28, 28, 28, 28);
    stateColumn->setSpacing(10);
    _stateIcon = new LumoraIconTile(theme, QStringLiteral("assets/svg/history.svg"), 48, 24);
    stateColumn->addWidget(_stateIcon, 0, Qt::AlignHCenter);
    _stateTitle = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.titleMedium.withWeight(700); },
                                 LumoraTextColor::primary);
    _stateTitle->setAlignment(Qt::AlignHCenter);
    stateColumn->addWidget(_stateTitle);
    _stateMessage = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodyMedium.withHeight(1.5); },
                                   LumoraTextColor::muted);
    _stateMessage->setWrap(true);
    _stateMessage->setAlignment(Qt::AlignHCenter);
    stateColumn->addWidget(_stateMessage);
    _stateButton = new LumoraButton(theme, context.text("ui.retry_9f5cd8"), LumoraButtonVariant::secondary,
                                    LumoraButtonSize::medium);
    stateColumn->addSpacing(6);
    stateColumn->addWidget(_stateButton, 0, Qt::AlignHCenter);
    // The stretches of 1 above and 2 below put the panel a little above the middle: 300 px of
    // spare height become 100 above and 200 below.
    stateOuter->addStretch(1);
    stateOuter->addWidget(statePanel, 0, Qt::AlignHCenter);
    stateOuter->addStretch(2);
    _pages->addWidget(_statePage);
    // Retry repeats the first load. Dropping the returned task does not cancel the coroutine; it
    // runs on with nobody awaiting it, here and at the other places that name it detached.
    connect(_stateButton, &LumoraButton::clicked, this,
            [this] { QCoro::Task<void> detached = _controller->initialize(); });

    auto *items = new QWidget;
    _list = new QVBoxLayout(items);
    _list->setContentsMargins(0, 0, 6, 0);
    const qreal gap = theme.workspaceTheme().panelGap;
    _list->setSpacing(gap > 0 ? qRound(gap) : 12);
    // The tail sits inside the scrolled content, after the cards and before the stretch. It stays
    // there for good; only its visibility and its two children change.
    _tail = new QWidget;
    auto *tailLayout = new QVBoxLayout(_tail);
    tailLayout->setContentsMargins(16, 16, 16, 16);
    _tailSpinner = new LumoraSpinner(theme, 24, 2);
    tailLayout->addWidget(_tailSpinner, 0, Qt::AlignHCenter);
    _tailError = new QWidget;
    auto *errorRow = new QHBoxLayout(_tailError);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->addStretch(1);
    _loadMoreError = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                    historyWarning);
    _loadMoreError->setWrap(true);
    errorRow->addWidget(_loadMoreError, 0);
    auto *retryMore = new LumoraButton(theme, context.text("ui.retry_9f5cd8"), LumoraButtonVariant::ghost,
                                       LumoraButtonSize::small);
    errorRow->addWidget(retryMore);
    errorRow->addStretch(1);
    tailLayout->addWidget(_tailError);
    connect(retryMore, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = _controller->loadMore(); });
    _list->addWidget(_tail);
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // page.
    _list->addStretch(1);
    _scroll = newLumoraScrollArea(theme, items, true, nullptr);
    _pages->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { handleScroll(); });
    // A list that grows or shrinks under a still position may need the next
    // page too, but not after that page failed: the error row grows the list
    // itself, and only Retry or a scroll asks again.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (!_controller->loadMoreError())
            handleScroll();
    });

    // Connected before the load starts, so that no change is missed. The direct call to rebuild
    // shows the controller's starting state without waiting for a signal.
    connect(_controller, &HistorySessionListController::changed, this, [this] { rebuild(); });
    rebuild();
    QCoro::Task<void> detached = _controller->initialize();
}

// The controller is a child of this widget and is deleted only in the base class destructor, after
// this body. Disposing of it here happens while the list's own members still exist.
HistorySessionList::~HistorySessionList() { _controller->dispose(); }

// The error and empty states share one page, so the page alone cannot tell them apart. The Retry
// button does, because rebuild shows it for an error and hides it for an empty list.
QString HistorySessionList::shownState() const
{
    if (_pages->currentIndex() == 0)
        return QStringLiteral("loading");
    if (_pages->currentWidget() == _statePage)
        return _stateButton->isVisible() ? QStringLiteral("error") : QStringLiteral("empty");
    return QStringLiteral("list");
}

void HistorySessionList::handleScroll()
{
    // Range changes also arrive while another page is showing, and many scroll steps can arrive
    // during one load; neither may request a further page.
    if (_pages->currentWidget() != _scroll || _controller->isLoadingMore() || !_controller->hasMore())
        return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // The pixels still hidden below the view. With a maximum of 2000, a value of 1701 leaves 299
    // and loads the next page, while 1700 leaves 300 and does not yet.
    const int distance = std::max(0, bar->maximum() - bar->value());
    if (distance < listLoadMoreDistance)
        QCoro::Task<void> detached = _controller->loadMore();
}

// The order of the checks sets the priority: loading hides an error, and an error hides the
// sessions. Reaching the list replaces every card, even if only the tail changed, so pointers
// taken from cards() should not be kept across a change.
void HistorySessionList::rebuild()
{
    LumoraThemeScope &theme = _context.theme;
    const HistorySessionListController &c = *_controller;
    if (c.isLoading()) {
        _pages->setCurrentIndex(0);
        return;
    }
    if (c.error()) {
        _stateIcon->setIcon(QStringLiteral("assets/svg/warning.svg"));
        _stateIcon->setColor(theme.palette().warning);
        _stateTitle->setText(_context.text("ui.historyUnavailable_5bcefd"));
        _stateMessage->setText(_context.text("ui.historyLoadFailed", {{QStringLiteral("error"), *c.error()}}));
        _stateMessage->setColor(historyWarning);
        _stateButton->show();
        _pages->setCurrentWidget(_statePage);
        return;
    }
    if (c.sessions().isEmpty()) {
        _stateIcon->setIcon(QStringLiteral("assets/svg/history.svg"));
        // Clears the warning colour an earlier error may have left. As both states use the same
        // widgets, each branch has to set the icon, the texts, the colours and the button.
        _stateIcon->setColor(std::nullopt);
        _stateTitle->setText(_context.text("ui.noSessionsYet_9d7789"));
        _stateMessage->setText(_context.text("ui.noStreamSessionsYetALumoraSession_f30b88"));
        _stateMessage->setColor(LumoraTextColor::muted);
        _stateButton->hide();
        _pages->setCurrentWidget(_statePage);
        return;
    }
    // Deferred deletion keeps an old card alive until the event loop runs again, so a rebuild
    // reached from a card's own handler does not destroy it in the middle of that call.
    for (HistorySessionCard *card : std::as_const(_cards))
        card->deleteLater();
    _cards.clear();
    int index = 0;
    // The index is both the session's position given to canResume and the card's place in the
    // layout. On a first fill, three sessions take places 0, 1 and 2 and push the tail to 3.
    for (const LumoraSession &session : c.sessions()) {
        HistorySessionCard::Inputs inputs;
        inputs.session = session;
        inputs.statistics = c.statisticsFor(session.sessionId());
        inputs.canResume = c.canResume(session, index);
        inputs.isResuming = c.resumingSessionId() == session.sessionId();
        // The handlers hold their own copy of the id, because the session reference belongs to the
        // controller's list and may be gone by the time of a click.
        const QString id = session.sessionId();
        inputs.onOpen = [this, id] {
            if (_onOpenSession)
                _onOpenSession(id);
        };
        inputs.onResume = [this, id] { QCoro::Task<void> detached = resume(id); };
        auto *card = new HistorySessionCard(_context, std::move(inputs));
        _list->insertWidget(index, card);
        _cards.append(card);
        ++index;
    }
    // An error takes the spinner's place. The spinner counts as visible whenever there is no
    // error, even with nothing loading, because the hidden tail then hides it too.
    _tail->setVisible(c.isLoadingMore() || c.loadMoreError());
    _tailSpinner->setVisible(!c.loadMoreError());
    _tailError->setVisible(c.loadMoreError().has_value());
    if (c.loadMoreError())
        _loadMoreError->setText(_context.text("ui.historyLoadMoreFailed", {{QStringLiteral("error"), *c.loadMoreError()}}));
    _pages->setCurrentWidget(_scroll);
}

// Takes the id by value so that the coroutine owns it across its waits: a rebuild during the
// dialog may delete the card whose handler passed it.
QCoro::Task<void> HistorySessionList::resume(QString sessionId)
{
    // The list can be destroyed while the dialog or the resume is pending. The pointer then turns
    // null, so it has to be checked after each wait before any member is used.
    QPointer<HistorySessionList> self(this);
    const QString confirmLabel = _context.text("ui.resumeSession_bcc407");
    const QString icon = QStringLiteral("assets/svg/history.svg");
    const QString message = _context.text("ui.useThisWhenAStreamWasInterrupted_530055");
    const QString title = _context.text("ui.resumeTheLastLumoraSession_4d31e2");
    // Four of these arguments are strings, with the title last, so a swapped pair would still
    // compile.
    const bool confirmed = co_await LumoraConfirmationDialog::show(this, _context.theme, confirmLabel, icon, message, title);
    if (!confirmed || !self)
        co_return;
    // The error text is carried out of the catch block so that one check of self serves both
    // outcomes before the toasts or the callback are reached.
    QString failure;
    try {
        co_await self->_controller->resumeSession(sessionId);
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        self->_context.toasts.error(self->_context.text("ui.couldNotResumeSessionError_bece72",
                                                        {{QStringLiteral("error"), failure}}));
        co_return;
    }
    // Reached only after a successful resume; a cancelled dialog or a failure has returned before.
    if (self->_onSessionResumed)
        self->_onSessionResumed();
}

#include "moc_history_session_list.cpp"
