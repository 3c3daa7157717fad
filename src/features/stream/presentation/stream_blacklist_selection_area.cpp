/*
 * Puts extra entries behind the standard context menu of a message's text and runs the one chosen.
 * A context menu event on the text is caught by the event filter, which builds a fresh menu and
 * pops it up; a chosen entry comes back through a queued connection to run(), which starts the
 * matching callback from the stored actions. Failures become error toasts, and a blacklist
 * addition also confirms with a success toast.
 */
#include "features/stream/presentation/stream_blacklist_selection_area.h"

#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"
#include "features/stream/presentation/stream_async_action.h"
#include "features/stream/presentation/stream_selectable_text.h"

#include <QContextMenuEvent>
#include <QMenu>

StreamBlacklistSelectionArea::StreamBlacklistSelectionArea(StreamSelectableText *text, const Translator &texts,
                                                           LumoraToastController &toasts, Actions actions)
    : QObject(text), _text(text), _texts(texts), _toasts(toasts), _actions(std::move(actions))
{
    text->setContextMenuPolicy(Qt::DefaultContextMenu);
    text->installEventFilter(this);
}

QList<StreamBlacklistSelectionArea::Entry> StreamBlacklistSelectionArea::entriesFor(const QString &selectionText)
{
    QList<Entry> entries{Entry::addToNotes};
    // Length is counted in UTF-16 units: 100 plain letters still get the entry, 101 do not, and 51
    // emoji of two units each make 102 and lose it.
    if (!selectionText.isEmpty() && selectionText.size() <= 100)
        entries.append(Entry::addToBlacklist);
    entries.append(Entry::host);
    return entries;
}

QMenu *StreamBlacklistSelectionArea::buildMenu() const
{
    QMenu *menu = _text->createStandardContextMenu();
    menu->addSeparator();
    // Read once per menu, so the entries offered and the text later handed to run() agree even if
    // the selection changes while the menu is open.
    const QString selection = _text->selectionText();
    for (Entry entry : entriesFor(selection)) {
        QString label;
        switch (entry) {
        case Entry::addToNotes:
            label = _texts.text(QStringLiteral("ui.addToNotes_2c769e"));
            break;
        case Entry::addToBlacklist:
            label = _texts.text(QStringLiteral("ui.addToBlacklist_8f78ba"));
            break;
        case Entry::host:
            label = _actions.hostLabel;
            break;
        }
        QAction *action = menu->addAction(label);
        action->setData(static_cast<int>(entry));
        // The menu closes first; the action runs after it.
        connect(action, &QAction::triggered, this, [this, entry, selection] { run(entry, selection); },
                Qt::QueuedConnection);
    }
    return menu;
}

void StreamBlacklistSelectionArea::run(Entry entry, const QString &selection) const
{
    LumoraToastController *toasts = &_toasts;
    const auto onFailure = [toasts](const QString &failure) { toasts->error(failure); };
    switch (entry) {
    case Entry::addToNotes:
        if (_actions.addToNotes)
            startStreamAction(_text, _actions.addToNotes, onFailure);
        break;
    case Entry::addToBlacklist: {
        if (!_actions.addToBlacklist)
            break;
        // Copied, so a setActions() for another message does not swap the callback under a running
        // action.
        const auto add = _actions.addToBlacklist;
        const QString confirmation = _texts.text(QStringLiteral("ui.markedTextBlacklist"), {{QStringLiteral("text"), selection}});
        startStreamAction(
            _text, [add, selection] { return add(selection); }, onFailure,
            [toasts, confirmation] { toasts->success(confirmation); });
        break;
    }
    case Entry::host:
        if (_actions.hostAction)
            startStreamAction(_text, _actions.hostAction, onFailure);
        break;
    }
}

bool StreamBlacklistSelectionArea::eventFilter(QObject *watched, QEvent *event)
{
    if (_text && watched == _text && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = buildMenu();
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(menuEvent->globalPos());
        // Stops the event here; otherwise the text would go on to handle it with its own menu.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_stream_blacklist_selection_area.cpp"
