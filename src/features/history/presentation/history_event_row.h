#pragma once

#include "core/events/domain/unified_event.h"
#include "features/history/presentation/history_dialog_context.h"

#include <QPointer>
#include <QWidget>

class HistoryCore;
class LumoraText;
class StreamChatInlineImage;
class StreamSelectableText;
struct StreamViewContext;

// One stored event in the log: platform logo, avatar, the viewer's name
// (the streamer's name for them first, the platform's in brackets), the
// message with its links, emotes and images inline (or a one-line summary
// of another event with its type label beneath), the time and sequence.
// The text can be selected and copied; nothing in it opens a link.
class HistoryEventRow final : public QWidget {
    Q_OBJECT

public:
    // Without `view` the emotes and images show as their codes and the
    // avatar as its initial.
    HistoryEventRow(const HistoryDialogContext &context, const HistoryCore &core, const StreamViewContext *view,
                    const UnifiedEvent &event, QWidget *parent = nullptr);

    static QColor platformColor(StreamPlatform platform);

    const QString &eventId() const { return _eventId; }
    StreamSelectableText *content() const { return _content; }
    LumoraText *timeText() const { return _time; }
    LumoraText *typeLabel() const { return _typeLabel; }
    const QString &avatarInitial() const { return _initial; }
    // The inline pictures: their sizes, in text order.
    QList<qreal> inlineImageSizes() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeImages();

    struct Inline {
        int position = 0;
        qreal size = 0;
        QPointer<QWidget> widget;
    };

    const HistoryDialogContext &_context;
    QString _eventId;
    QString _initial;
    StreamSelectableText *_content = nullptr;
    LumoraText *_time = nullptr;
    LumoraText *_typeLabel = nullptr;
    QList<Inline> _inline;
};
