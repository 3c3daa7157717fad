#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class DevToolsVisibility;
class KickConnectionCard;
class LumoraChip;
class LumoraPageShell;
class PlatformScreenFacade;
class TikTokConnectionCard;
class TwitchConnectionCard;
class YouTubeConnectionCard;
struct ShellContext;

// The card grid of the connections page: 3 columns from 1040 px, 2 from
// 720 px, else 1, with 16 px between boxes. Every card box is at least
// 214 px high; a row grows to its tallest card, so a long description, a
// wrapped pill row or a warning in another language is never cut.
namespace ConnectionsGridMetrics {
constexpr int cardHeight = 214;
constexpr int gap = 16;
int columnsFor(int width);
int cardWidthFor(int width, int columns);
// The height of each row of `cards` laid out in `width`.
QList<int> rowHeightsFor(int width, const QList<QWidget *> &cards);
int heightFor(int width, const QList<QWidget *> &cards);
} // namespace ConnectionsGridMetrics

class ConnectionsGrid final : public QWidget {
    Q_OBJECT

public:
    ConnectionsGrid(const QList<QWidget *> &cards, QWidget *parent = nullptr);

    int columns() const { return ConnectionsGridMetrics::columnsFor(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A card whose content changed asks for another height.
    bool event(QEvent *event) override;

private:
    void placeCards();

    QList<QWidget *> _cards;
};

// The page header's summary: how many of the platforms the page lists are
// linked, how many platforms are live, and how many need attention.
class ConnectionsStatusBadge final : public QWidget {
    Q_OBJECT

public:
    // `listed`: the platforms whose cards the page shows.
    ConnectionsStatusBadge(const ShellContext &context, PlatformScreenFacade &facade, QList<StreamPlatform> listed,
                           QWidget *parent = nullptr);

    QList<LumoraChip *> chips() const;
    // Of the listed platforms.
    int linkedCount() const;
    int listedCount() const { return static_cast<int>(_listed.size()); }
    int liveCount() const;
    int attentionCount() const;

private:
    void rebuild();

    bool isLinked(StreamPlatform platform) const;

    const ShellContext &_context;
    PlatformScreenFacade &_facade;
    QList<StreamPlatform> _listed;
    QPointer<QWidget> _row;
};

// The home screen's connections section: one card per platform in the order
// Twitch, YouTube, TikTok, Kick, under a header with the summary. It holds
// nothing of its own; every card redraws from the facade.
class ConnectionsScreen final : public QWidget {
    Q_OBJECT

public:
    ConnectionsScreen(const ShellContext &context, PlatformScreenFacade &facade, DevToolsVisibility &devTools,
                      QWidget *parent = nullptr);

    ConnectionsGrid *grid() const { return _grid; }
    ConnectionsStatusBadge *statusBadge() const { return _badge; }
    TwitchConnectionCard *twitchCard() const { return _twitch; }
    YouTubeConnectionCard *youtubeCard() const { return _youtube; }
    TikTokConnectionCard *tiktokCard() const { return _tiktok; }
    KickConnectionCard *kickCard() const { return _kick; }

private:
    LumoraPageShell *_page;
    ConnectionsGrid *_grid;
    ConnectionsStatusBadge *_badge;
    TwitchConnectionCard *_twitch;
    YouTubeConnectionCard *_youtube;
    TikTokConnectionCard *_tiktok;
    KickConnectionCard *_kick;
};
