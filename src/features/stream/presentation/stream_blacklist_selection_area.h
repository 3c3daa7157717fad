#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class LumoraToastController;
class StreamSelectableText;
class Translator;

// Gives the selectable text of a chat message its context menu: the
// platform's own entries (copy, select all), then "add to notes", "add to
// blacklist" (only for a selection of 1 to 100 UTF-16 units) and the host's
// entry. Failures and the blacklist confirmation go to the snack bar.
class StreamBlacklistSelectionArea final : public QObject {
    Q_OBJECT

public:
    enum class Entry { addToNotes, addToBlacklist, host };

    struct Actions {
        std::function<QCoro::Task<void>(QString selection)> addToBlacklist;
        std::function<QCoro::Task<void>()> addToNotes;
        QString hostLabel;
        std::function<QCoro::Task<void>()> hostAction;
    };

    StreamBlacklistSelectionArea(StreamSelectableText *text, const Translator &texts, LumoraToastController &toasts,
                                 Actions actions);

    // The actions of another message the text shows now.
    void setActions(Actions actions) { _actions = std::move(actions); }

    // The area's own entries for a selection, in menu order.
    static QList<Entry> entriesFor(const QString &selectionText);

    // Builds the context menu as it would open now (the caller owns it).
    class QMenu *buildMenu() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(Entry entry, const QString &selection) const;

    QPointer<StreamSelectableText> _text;
    const Translator &_texts;
    LumoraToastController &_toasts;
    Actions _actions;
};
