#pragma once

#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QWidget>

#include <optional>

class LumoraText;
class StreamUserAvatar;
struct StreamViewContext;

// The frame the follow, gift and subscription cards share: the platform
// colour at 0.04 over the panel surface with a 2 px left border at 0.72, the
// logo slot, the viewer's avatar (tap: viewer settings) and the name line.
class StreamTimelineCard : public QWidget {
    Q_OBJECT

public:
    const QString &nameLine() const { return _nameLine; }
    StreamUserAvatar *avatar() const { return _avatar; }
    QColor fillColor() const;

protected:
    StreamTimelineCard(const StreamViewContext &context, const UnifiedEvent &event, const PlatformUser &viewer,
                       int verticalPadding, QWidget *parent);

    // The column right of the avatar (the name line is its first entry) and
    // the row that holds it, for the card's own parts.
    class QVBoxLayout *column() const { return _column; }
    class QHBoxLayout *row() const { return _row; }
    const StreamViewContext &context() const { return _context; }
    QColor platformColor() const { return _platformColor; }
    LumoraText *addTag(const QString &text);

    void paintEvent(QPaintEvent *event) override;

private:
    const StreamViewContext &_context;
    QColor _platformColor;
    QString _nameLine;
    StreamUserAvatar *_avatar = nullptr;
    QVBoxLayout *_column = nullptr;
    QHBoxLayout *_row = nullptr;
};

class StreamTimelineFollowItem final : public StreamTimelineCard {
    Q_OBJECT
public:
    StreamTimelineFollowItem(const StreamViewContext &context, const UnifiedEvent &event, const PlatformUser &viewer,
                             QWidget *parent = nullptr);
};

class StreamTimelineSubscriptionItem final : public StreamTimelineCard {
    Q_OBJECT
public:
    StreamTimelineSubscriptionItem(const StreamViewContext &context, const UnifiedEvent &event,
                                   const PlatformUser &viewer, QWidget *parent = nullptr);
    const QString &line() const { return _line; }

private:
    QString _line;
};

class StreamTimelineGiftItem final : public StreamTimelineCard {
    Q_OBJECT
public:
    StreamTimelineGiftItem(const StreamViewContext &context, const UnifiedEvent &event, const PlatformUser &viewer,
                           QWidget *parent = nullptr);

    const QString &countText() const { return _countText; }
    const std::optional<QString> &coinsText() const { return _coinsText; }
    const std::optional<QString> &priceEachText() const { return _priceEachText; }

private:
    QString _countText;
    std::optional<QString> _coinsText;
    std::optional<QString> _priceEachText;
};

// Any other event in one line: logo, the shown name in the platform colour,
// the platform's name under a custom name, and the controller's summary.
class StreamTimelineEventLine final : public QWidget {
    Q_OBJECT
public:
    StreamTimelineEventLine(const StreamViewContext &context, const UnifiedEvent &event, const PlatformUser &viewer,
                            QWidget *parent = nullptr);

    const QString &summary() const { return _summary; }

private:
    QString _summary;
};
