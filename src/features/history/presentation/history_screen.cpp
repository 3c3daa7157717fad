/*
 * Swaps one child at a time in a margin-free layout: the session list or one session's detail.
 * Picking a session runs openSession, which drops the list and builds the detail; back, merge and
 * delete run showList through a queued call, which builds a new list. The callbacks reach the
 * screen through a QPointer.
 */
#include "features/history/presentation/history_screen.h"

#include "features/history/presentation/history_session_list.h"

#include <QVBoxLayout>

HistoryScreen::HistoryScreen(const HistoryDialogContext &context, HistoryCore &core, const StreamViewContext *view,
                             Actions actions, QWidget *parent)
    : QWidget(parent), _context(context), _core(core), _view(view), _actions(std::move(actions))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showList();
}

HistorySessionList *HistoryScreen::list() const { return _list.data(); }

void HistoryScreen::showList()
{
    _selected.reset();
    if (_detail)
        _detail->deleteLater();
    _detail = nullptr;
    QPointer<HistoryScreen> self(this);
    _list = new HistorySessionList(
        _context, _core, [self](const QString &id) {
            if (self)
                self->openSession(id);
        },
        [self] {
            if (self && self->_actions.onSessionResumed)
                self->_actions.onSessionResumed();
        });
    layout()->addWidget(_list);
}

void HistoryScreen::openSession(const QString &sessionId)
{
    _selected = sessionId;
    // The list's own callback can be what calls this, so the list must outlive the call;
    // deleteLater removes it once control is back in the event loop.
    if (_list)
        _list->deleteLater();
    _list = nullptr;
    if (_detail)
        _detail->deleteLater();
    QPointer<HistoryScreen> self(this);
    // Starts from a copy of the host's overrides and then replaces the four callbacks below, so an
    // override set for one of those has no effect here.
    HistorySessionDetail::Actions actions = _actions.detailOverrides;
    // Back, merged and deleted all return to a list loaded afresh; the
    // switch waits for the detail's own handler to finish.
    const auto backToList = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->showList();
            },
            Qt::QueuedConnection);
    };
    actions.onBack = backToList;
    actions.onMerged = backToList;
    actions.onDeleted = backToList;
    actions.onOpenTimestamps = [self, sessionId] {
        if (self && self->_actions.onOpenTimestamps)
            self->_actions.onOpenTimestamps(sessionId);
    };
    _detail = new HistorySessionDetail(_context, _core, _view, sessionId, std::move(actions));
    layout()->addWidget(_detail);
}

#include "moc_history_screen.cpp"
