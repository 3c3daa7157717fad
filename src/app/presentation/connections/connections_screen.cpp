/*
 * Builds the connections page: four platform cards in a grid that adapts to its width, under a
 * header with a summary badge. The metrics functions turn a width into columns, card width and row
 * heights, and the grid uses them both to report its height and to place the cards, so the two
 * agree. A card that wants another height reaches the grid as a layout request, which places the
 * cards again. The badge keeps no counts: it reads the facade on each rebuild and replaces its
 * whole row of chips.
 */
#include "app/presentation/connections/connections_screen.h"

#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_page_actions.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_status_dot.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/connections/kick_connection_card.h"
#include "app/presentation/connections/tiktok_connection_card.h"
#include "app/presentation/connections/twitch_connection_card.h"
#include "app/presentation/connections/youtube_connection_card.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/platform_screen_facade.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "app/runtime/youtube_runtime_controller.h"
#include "features/kick/application/kick_platform_connector.h"
#include "features/tiktok/domain/tiktok_link_state.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/youtube/data/youtube_platform_connector.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

int ConnectionsGridMetrics::columnsFor(int width)
{
    // The wider limit is tested first, as a width of 1040 passes both tests: 1040 gives 3 columns,
    // 1039 gives 2 and 719 gives 1.
    if (width >= 1040)
        return 3;
    if (width >= 720)
        return 2;
    return 1;
}

int ConnectionsGridMetrics::cardWidthFor(int width, int columns)
{
    // Gaps lie only between columns, so three columns have two: (1040 - 32) / 3 = 336. The
    // division drops any remainder, which stays empty at the right edge. columns must be at least
    // 1, which columnsFor() ensures, and a width too small for the gaps gives 0 instead of a
    // negative size.
    return std::max(0, (width - (columns - 1) * gap) / columns);
}

QList<int> ConnectionsGridMetrics::rowHeightsFor(int width, const QList<QWidget *> &cards)
{
    const int columns = columnsFor(width);
    const int cardWidth = cardWidthFor(width, columns);
    QList<int> rows;
    for (int index = 0; index < cards.size(); ++index) {
        // The first card of each row opens it at the minimum height, so rows.last() below has an
        // entry to raise. With 3 columns, cards wanting 200, 260, 230 and 190 px give rows of 260
        // and 214.
        if (index % columns == 0)
            rows.append(cardHeight);
        QWidget *card = cards[index];
        // Wrapped text gets taller as a card gets narrower, so the card is asked for its height at
        // the real card width. A card that cannot answer that falls back to its size hint.
        const int wanted = card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
        rows.last() = std::max(rows.last(), wanted);
    }
    return rows;
}

int ConnectionsGridMetrics::heightFor(int width, const QList<QWidget *> &cards)
{
    const QList<int> rows = rowHeightsFor(width, cards);
    int height = 0;
    for (int row : rows)
        height += row;
    // There is one gap fewer than there are rows: 260 + 214 + 16 = 490. Without the check for no
    // rows, an empty grid would report -16.
    return rows.isEmpty() ? 0 : height + (static_cast<int>(rows.size()) - 1) * gap;
}

ConnectionsGrid::ConnectionsGrid(const QList<QWidget *> &cards, QWidget *parent) : QWidget(parent), _cards(cards)
{
    // The grid becomes the Qt parent of the cards and positions them itself, without a QLayout.
    // _cards holds plain pointers, so the cards have to live as long as the grid.
    for (QWidget *card : _cards)
        card->setParent(this);
    // The height follows from the width, and the fixed vertical policy asks the surrounding layout
    // not to stretch the grid beyond it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ConnectionsGrid::heightForWidth(int width) const { return ConnectionsGridMetrics::heightFor(width, _cards); }

// 1040 is the narrowest width with three columns, and the hinted height is the one that belongs to
// it.
QSize ConnectionsGrid::sizeHint() const { return QSize(1040, heightForWidth(1040)); }

// A minimum width of 0 lets the page narrow the grid down to one column. The height is taken at
// the current width, raised to at least 1 for a grid that has no width yet.
QSize ConnectionsGrid::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 1))); }

void ConnectionsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

bool ConnectionsGrid::event(QEvent *event)
{
    // Since the grid has no QLayout, Qt posts this event to it when a visible card calls
    // updateGeometry(). Without this branch the card would keep its old box until the next resize.
    if (event->type() == QEvent::LayoutRequest)
        placeCards();
    return QWidget::event(event);
}

void ConnectionsGrid::placeCards()
{
    const int available = width();
    const int columns = ConnectionsGridMetrics::columnsFor(available);
    const int cardWidth = ConnectionsGridMetrics::cardWidthFor(available, columns);
    const QList<int> rows = ConnectionsGridMetrics::rowHeightsFor(available, _cards);
    int top = 0;
    for (int index = 0; index < _cards.size(); ++index) {
        const int row = index / columns;
        const int column = index % columns;
        // The top moves on once per row, at its first card, by the height of the row above and a
        // gap. With 3 columns and a first row of 260 px, the card at index 3 has row 1, column 0
        // and top 276.
        if (column == 0 && row > 0)
            top += rows[row - 1] + ConnectionsGridMetrics::gap;
        // Each card gets the full height of its row, so shorter cards line up with the tallest
        // one.
        _cards[index]->setGeometry(column * (cardWidth + ConnectionsGridMetrics::gap), top, cardWidth, rows[row]);
    }
    // Asks the surrounding layout for a new height only when the current one does not fit. Once
    // the grid has been resized to it, the next placement finds both equal and stops asking.
    if (height() != heightForWidth(available))
        updateGeometry();
}

ConnectionsStatusBadge::ConnectionsStatusBadge(const ShellContext &context, PlatformScreenFacade &facade,
                                               QList<StreamPlatform> listed, QWidget *parent)
    : QWidget(parent), _context(context), _facade(facade), _listed(std::move(listed))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Later rebuilds follow the facade's changes; the direct call below fills the badge for the
    // first time, while _row is still null.
    _facade.observeChanges(this, [this] { rebuild(); });
    rebuild();
}

bool ConnectionsStatusBadge::isLinked(StreamPlatform platform) const
{
    // The link state is reached differently per platform: TikTok's comes from the runtime itself,
    // the others' from the connector, and YouTube's linked is a field, not a method. A new
    // platform needs its own case here, or it counts as not linked.
    switch (platform) {
    case StreamPlatform::twitch: return _facade.twitchRuntime().connector().linkState().linked();
    case StreamPlatform::youtube: return _facade.youtubeRuntime().connector().linkState().linked;
    case StreamPlatform::tiktok: return _facade.tiktokRuntime().linkState().linked();
    case StreamPlatform::kick: return _facade.kickRuntime().connector().linkState().linked();
    }
    return false;
}

int ConnectionsStatusBadge::linkedCount() const
{
    return static_cast<int>(std::count_if(_listed.cbegin(), _listed.cend(),
                                          [this](StreamPlatform platform) { return isLinked(platform); }));
}

int ConnectionsStatusBadge::liveCount() const
{
    int live = 0;
    // Goes through the platform enumeration instead of _listed, so a live platform counts even if
    // the page does not list it. Only connected is live; connecting or waiting for a stream is
    // not.
    for (StreamPlatform platform : enumValues<StreamPlatform>()) {
        const std::optional<PlatformConnection> connection = _facade.connectionFor(platform);
        if (connection && connection->status() == PlatformConnectionStatus::connected)
            ++live;
    }
    return live;
}

int ConnectionsStatusBadge::attentionCount() const
{
    int attention = 0;
    // Also independent of _listed. A platform has one status at a time, so a single reading cannot
    // count as both live and needing attention.
    for (StreamPlatform platform : enumValues<StreamPlatform>()) {
        const std::optional<PlatformConnection> connection = _facade.connectionFor(platform);
        if (connection
            && (connection->status() == PlatformConnectionStatus::error
                || connection->status() == PlatformConnectionStatus::retryAvailable))
            ++attention;
    }
    return attention;
}

QList<LumoraChip *> ConnectionsStatusBadge::chips() const
{
    // Only the current row is searched, so the chips of a replaced row that still awaits deletion
    // are left out.
    return _row ? _row->findChildren<LumoraChip *>(Qt::FindDirectChildrenOnly) : QList<LumoraChip *>();
}

void ConnectionsStatusBadge::rebuild()
{
    LumoraThemeScope &theme = _context.theme;
    const int linked = linkedCount();
    const int live = liveCount();
    const int attention = attentionCount();
    QList<QWidget *> chips;
    // With nothing live the chip shows linked out of listed, such as 2 of 4. From one live
    // platform on, it shows linked and live counts and drops the total.
    if (live == 0) {
        auto *chip = new LumoraChip(
            theme,
            _context.text("ui.linkedOfTotalLinked", {{QStringLiteral("linked"), QString::number(linked)},
                                                     {QStringLiteral("total"), QString::number(listedCount())}}),
            LumoraChipTone::neutral);
        chip->setIcon(QStringLiteral("assets/svg/connections.svg"));
        chips << chip;
    } else {
        auto *chip = new LumoraChip(theme,
                                    _context.text("ui.linkedLinkedLiveLive_86bafa",
                                                  {{QStringLiteral("linked"), QString::number(linked)},
                                                   {QStringLiteral("live"), QString::number(live)}}),
                                    LumoraChipTone::success);
        chip->setLeading(new LumoraStatusDot(theme.theme().palette().success));
        chips << chip;
    }
    if (attention > 0) {
        auto *chip = new LumoraChip(
            theme, _context.text("ui.needAttentionCount", {{QStringLiteral("count"), QString::number(attention)}}),
            LumoraChipTone::warning);
        chip->setIcon(QStringLiteral("assets/svg/warning.svg"));
        chips << chip;
    }
    // deleteLater() takes effect only back in the event loop, so the old row is hidden first.
    // Otherwise it could show beside the new one until then.
    if (_row) {
        _row->hide();
        _row->deleteLater();
    }
    _row = new LumoraPageActions(chips, this);
    layout()->addWidget(_row);
}

ConnectionsScreen::ConnectionsScreen(const ShellContext &context, PlatformScreenFacade &facade,
                                     DevToolsVisibility &devTools, QWidget *parent)
    : QWidget(parent)
{
    _twitch = new TwitchConnectionCard(context, facade);
    _youtube = new YouTubeConnectionCard(context, facade);
    _tiktok = new TikTokConnectionCard(context, facade, devTools);
    _kick = new KickConnectionCard(context, facade);
    // The list order is the order on the page, filled row by row. The badge below must be given
    // the same platforms, or its total would not match the cards shown.
    _grid = new ConnectionsGrid({_twitch, _youtube, _tiktok, _kick});
    _badge = new ConnectionsStatusBadge(
        context, facade, {StreamPlatform::twitch, StreamPlatform::youtube, StreamPlatform::tiktok, StreamPlatform::kick});

    LumoraPageShell::Options options;
    options.title = context.text("ui.connections_8f3509");
    options.description = context.text("ui.linkEachPlatformOnceThenManageIts_6a634b");
    options.icon = QStringLiteral("assets/svg/connections.svg");
    options.headerTrailing = _badge;
    options.body = _grid;
    // The grid's height grows as the page narrows: in one column the four cards need at least 4 *
    // 214 + 3 * 16 = 904 px.
    options.scrollable = true;
    _page = new LumoraPageShell(context.theme, std::move(options), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
}

#include "moc_connections_screen.cpp"
