#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class LumoraText;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StreamEmptyTimeline;
class StreamEventCard;
class StreamPlaygroundController;
struct StreamPlaygroundViewContext;

// The playground core's live events, oldest first, one card each; users are
// resolved anew at every refresh, so an override shows on listed events.
class StreamTimeline final : public QWidget {
    Q_OBJECT

public:
    StreamTimeline(const StreamPlaygroundViewContext &context, StreamPlaygroundController &controller,
                   QWidget *parent = nullptr);

    void refresh();
    QList<StreamEventCard *> cards() const;
    bool showsEmptyTimeline() const;
    StreamEmptyTimeline *emptyTimeline() const { return _empty; }

private:
    const StreamPlaygroundViewContext &_context;
    StreamPlaygroundController &_controller;
    LumoraText *_count;
    QStackedLayout *_stack;
    StreamEmptyTimeline *_empty;
    QScrollArea *_scroll;
    QVBoxLayout *_list;
    QList<QPointer<StreamEventCard>> _cards;
};
