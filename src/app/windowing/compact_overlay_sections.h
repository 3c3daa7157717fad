#pragma once

#include "app/windowing/compact_overlay_snapshot.h"
#include "app/windowing/compact_overlay_view_context.h"

#include <QWidget>

class CompactOverlayChatSection;
class CompactOverlayEventsSection;

// A platform's pill: its colour's tint, a dot and the label (with the
// viewer count when there is one).
class CompactOverlayPlatformStatusChip final : public QWidget {
    Q_OBJECT

public:
    CompactOverlayPlatformStatusChip(const CompactOverlayViewContext &context, QColor color, QString text,
                                     double fontScale, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    const QColor &color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;

    const CompactOverlayViewContext &_context;
    QColor _color;
    QString _text;
    double _fontScale;
};

// The connected and reconnecting platforms as chips in a wrapping row.
class CompactOverlayStatusSection final : public QWidget {
    Q_OBJECT

public:
    explicit CompactOverlayStatusSection(const CompactOverlayViewContext &context, QWidget *parent = nullptr);

    void setSnapshot(const CompactOverlaySnapshot &snapshot);
    QList<CompactOverlayPlatformStatusChip *> chips() const;
    // The platforms shown as chips: connected or reconnecting.
    static QList<CompactOverlayPlatformEntry> activePlatforms(const CompactOverlaySnapshot &snapshot);
    static QString chipText(const CompactOverlayPlatformEntry &platform);

private:
    const CompactOverlayViewContext &_context;
    QList<CompactOverlayPlatformEntry> _shown;
    double _fontScale = -1;
};

// "Enable at least one overlay block" in a soft box, centred.
class CompactOverlayEmptyMessage final : public QWidget {
    Q_OBJECT

public:
    explicit CompactOverlayEmptyMessage(const CompactOverlayViewContext &context, QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const CompactOverlayViewContext &_context;
};

// The overlay's blocks, top to bottom: counters, chat, a divider, events;
// or the empty message when every block is switched off in edit mode. The
// heights follow the streamer's font scale, the events block takes at most
// 35 % of the height beside the chat, and in locked mode the top right
// 54 px square stays free for the unlock handle.
class CompactOverlaySections final : public QWidget {
    Q_OBJECT

public:
    static constexpr int hotspotReserve = 54;
    static constexpr int gap = 12;

    explicit CompactOverlaySections(const CompactOverlayViewContext &context, QWidget *parent = nullptr);

    void setSnapshot(const CompactOverlaySnapshot &snapshot);
    // Shows the blocks' own texts in the current language.
    void retranslate();

    CompactOverlayStatusSection *status() const { return _status; }
    CompactOverlayChatSection *chat() const { return _chat; }
    CompactOverlayEventsSection *events() const { return _events; }
    QWidget *divider() const { return _divider; }
    CompactOverlayEmptyMessage *emptyMessage() const { return _empty; }
    // The events block's height limit at the current height.
    double eventsHeightLimit() const { return _eventsLimit; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBlocks();

    const CompactOverlayViewContext &_context;
    CompactOverlaySnapshot _snapshot;
    CompactOverlayStatusSection *_status;
    CompactOverlayChatSection *_chat;
    QWidget *_divider;
    CompactOverlayEventsSection *_events;
    CompactOverlayEmptyMessage *_empty;
    double _eventsLimit = 0;
};
