#pragma once

#include "features/tts/domain/tts_snapshot.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class LumoraButton;
class LumoraCheckbox;
class LumoraDialogRoute;
class LumoraText;
class LumoraThemeScope;
class QVBoxLayout;
class DesktopCoreFacade;
struct ShellContext;

// One waiting utterance: the viewer's name and platform code on one line,
// the message as the viewer wrote it below, at most three lines. The head
// of the queue (the message spoken now or next) is drawn in the accent.
class TtsQueueItemCard final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    TtsQueueItemCard(LumoraThemeScope &theme, TtsQueueItem item, bool head, QWidget *parent = nullptr);

    // An entry of the queue, named by its name line, described by its message.
    LumoraAccessibleFacts accessibleFacts() const override;

    const TtsQueueItem &item() const { return _item; }
    bool isHead() const { return _head; }
    // "YT", "TW", "TT" or "KI".
    static QString platformCode(StreamPlatform platform);
    // The message as drawn in `width`, cut after three lines with an ellipsis.
    // Kept for the last width asked: layout passes ask for it many times.
    QStringList messageLines(int width) const;
    // True when this card draws `item` as it is (at the head or behind it).
    bool shows(const TtsQueueItem &item) const;
    // Draws another item, or the same one at or away from the head: a card
    // that left the list shows the next message instead of a new card made.
    void showItem(const TtsQueueItem &item, bool head);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintCard(QPainter &painter) const;
    // The viewer and platform over the message ("Viewer · TW").
    QString nameLine() const;
    // Screen readers read the card as its name line over its message.
    void describeForAccessibility();

    LumoraThemeScope &_theme;
    TtsQueueItem _item;
    bool _head;
    mutable int _linesWidth = -1;
    mutable QStringList _lines;
    // The card as last drawn. The dialog lies over the live workspace: every
    // frame of the chat beneath repaints the cards above it, so a card is
    // drawn once (text shaped, outline stroked) and then only copied, until
    // its size or the theme changes.
    QPixmap _drawn;
};

// The body of the speech queue dialog: the queue heading with its count,
// the first twelve waiting messages (or the empty box), the "more" line and
// the speech engine's last error. It holds nothing of its own: it redraws
// from the core's speech snapshot whenever the speech queue or the speech
// settings change (not on every chat frame of the core), and a redraw keeps
// the card of every message that is still shown the same way.
class TtsQueueView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownItems = 12;

    TtsQueueView(const ShellContext &shell, DesktopCoreFacade &core, QWidget *parent = nullptr);

    QList<TtsQueueItemCard *> cards() const;
    LumoraText *moreLine() const { return _more; }
    LumoraText *errorLine() const { return _error; }
    QWidget *emptyBox() const { return _emptyFrame; }
    LumoraText *countText() const { return _count; }

    void rebuild();

private:
    const ShellContext &_shell;
    DesktopCoreFacade &_core;
    QVBoxLayout *_list = nullptr;
    LumoraText *_count = nullptr;
    LumoraText *_empty = nullptr;
    QWidget *_emptyFrame = nullptr;
    LumoraText *_more = nullptr;
    LumoraText *_error = nullptr;
};

// The modal speech queue dialog of the Tools menu and the workspace's speech
// control: switch chat speech on or off, skip the current message, empty the
// queue.
class TtsQueueDialog {
public:
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<TtsQueueView> view;
        QPointer<LumoraCheckbox> enabled;
        QPointer<LumoraButton> skip;
        QPointer<LumoraButton> clear;
        QPointer<LumoraButton> close;
    };

    static Parts show(QWidget *context, const ShellContext &shell, DesktopCoreFacade &core);
};
