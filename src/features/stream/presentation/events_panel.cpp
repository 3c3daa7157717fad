/*
 * Shows events in a framed side panel with a count badge, an empty text and a button that jumps
 * back to the newest row. Live and stored events are projected separately and merged into _shown
 * by synchronize; showItems hands them to the list, which gets its rows from buildRow. A refresh
 * updates the items, or replaces the whole list when the session or demo mode has changed. Each
 * pass ends by arming a timer for the projection's next deadline, so the panel also updates when
 * no new event arrives.
 */
#include "features/stream/presentation/events_panel.h"

#include "ui/design_system/controllers/lumora_live_scroll_controller.h"
#include "ui/design_system/controls/lumora_animated_list.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_count_badge.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/clock.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "ui/localization/unified_event_type_text.h"
#include "ui/localization/viewer_name_text.h"
#include "features/stream/domain/stream_platform_logo.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "features/stream/presentation/stream_side_panel_frame.h"
#include "features/stream/presentation/stream_themed_surface.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using EventsPanelList = LumoraAnimatedList<EventsPanelItem>;

// One row's surface: the thin line under it unless the panels are separated.
class EventsPanelRowSurface final : public QWidget {
public:
    // Keeps a reference, so the theme scope has to outlive the row.
    explicit EventsPanelRowSurface(LumoraThemeScope &theme) : _eventsRowTheme(theme) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read on each paint, so a changed panel setting shows at the next repaint without
        // rebuilding rows.
        if (_eventsRowTheme.workspaceTheme().separatedPanels)
            return;
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1),
                         LumoraWorkspacePalette::resolve(_eventsRowTheme.theme()).divider);
    }

private:
    LumoraThemeScope &_eventsRowTheme;
};

// The small round dot in the platform colour between type and name.
class EventsPanelPlatformDot final : public QWidget {
public:
    // The fixed size matters to the headline, which reads the dot's actual width and height
    // instead of a size hint.
    explicit EventsPanelPlatformDot(QColor color) : _eventsDotColor(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_eventsDotColor);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _eventsDotColor;
};

// A row's first line: the type, the dot and the viewer's name. When the
// name does not fit beside the type it takes a line of its own below, so
// it is cut only when it is wider than the whole row.
class EventsPanelHeadline final : public QWidget {
public:
    EventsPanelHeadline(LumoraText *type, QWidget *dot, LumoraText *name) : _headType(type), _headDot(dot), _headName(name)
    {
        // The headline has no layout; it owns the parts as their parent and places them itself in
        // resizeEvent.
        for (QWidget *part : {static_cast<QWidget *>(type), dot, static_cast<QWidget *>(name)})
            part->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Uses the same fit test as resizeEvent, so the reserved height matches the placement: the
    // taller part on one line, or both heights plus the gap on two.
    int heightForWidth(int width) const override
    {
        const int typeLine = std::max(_headType->sizeHint().height(), _headName->sizeHint().height());
        return fitsOnOneLine(width) ? typeLine : _headType->sizeHint().height() + headlineLineGap
                                                       + _headName->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        // Asking at the largest widget width yields the height of the one-line form.
        return QSize(leadWidth() + _headName->sizeHint().width(), heightForWidth(QWIDGETSIZE_MAX));
    }
    // At width 0 the parts do not fit, so this reserves the two-line height. The name is left out
    // of the width, so a long name does not stop the row from shrinking.
    QSize minimumSizeHint() const override { return QSize(_headType->sizeHint().width(), heightForWidth(0)); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int typeHeight = _headType->sizeHint().height();
        const int nameHeight = _headName->sizeHint().height();
        if (fitsOnOneLine(width())) {
            const int line = std::max(typeHeight, nameHeight);
            _headType->setGeometry(0, (line - typeHeight) / 2, _headType->sizeHint().width(), typeHeight);
            const int dotX = _headType->sizeHint().width() + headlineSpacing;
            _headDot->setGeometry(dotX, (line - _headDot->height()) / 2, _headDot->width(), _headDot->height());
            const int nameX = leadWidth();
            // The name gets all the width left after the type and dot, not just its hint, and
            // never a negative width.
            _headName->setGeometry(nameX, (line - nameHeight) / 2, std::max(0, width() - nameX), nameHeight);
            return;
        }
        _headType->setGeometry(0, 0, std::min(width(), _headType->sizeHint().width()), typeHeight);
        // In a narrow row the dot is pulled left to stay inside the right edge, and the clamp
        // below keeps it from going past the left one.
        const int dotX = std::min(width() - _headDot->width(), _headType->sizeHint().width() + headlineSpacing);
        _headDot->setGeometry(std::max(0, dotX), (typeHeight - _headDot->height()) / 2, _headDot->width(),
                              _headDot->height());
        _headName->setGeometry(0, typeHeight + headlineLineGap, width(), nameHeight);
    }

private:
    static constexpr int headlineSpacing = 6;
    static constexpr int headlineLineGap = 2;

    int leadWidth() const { return _headType->sizeHint().width() + headlineSpacing + _headDot->width() + headlineSpacing; }
    // With a type 40 wide, the lead is 40 + 6 + 6 + 6 = 58. A name of 100 then shares the line
    // from width 158 on; at 157 it moves below.
    bool fitsOnOneLine(int width) const { return leadWidth() + _headName->sizeHint().width() <= width; }

    LumoraText *_headType;
    QWidget *_headDot;
    LumoraText *_headName;
};

} // namespace

EventsPanel::EventsPanel(const StreamWorkspaceContext &context, QWidget *leading, QWidget *parent)
    : QWidget(parent), _context(context)
{
    _frame = new StreamSidePanelFrame(context.theme, leading, QStringLiteral("assets/svg/notification.svg"),
                                      StreamWorkspaceColor::mutedForeground,
                                      context.text(QStringLiteral("ui.events_c5497b")), QString());
    _count = new LumoraWorkspaceCountBadge(context.theme, 0);
    _frame->addTrailing(_count);
    _frame->setEmptyText(context.text(QStringLiteral("ui.noEventsYet_81ab95")));
    _frame->setEmptyIconFaded(true);

    // Holds the list in its layout and the jump button outside it, so the button can float above
    // the rows.
    _listHost = new QWidget;
    auto *hostLayout = new QVBoxLayout(_listHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    _frame->setContent(_listHost);
    _jump = new LumoraWorkspaceIconButton(context.theme, QStringLiteral("assets/svg/chevron.svg"),
                                          context.text(QStringLiteral("ui.jumpToLatestEvents_f27a81")), _listHost);
    connect(_jump, &LumoraWorkspaceIconButton::pressed, this, &EventsPanel::jumpToLatest);
    _jump->hide();
    // The host's size changes reach the panel through this filter, which keeps the button in its
    // corner.
    _listHost->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    const DemoWorkspaceData *demo = context.facade.demoData();
    _demoDataActive = demo != nullptr;
    // Set before the list is built, because listKey reads it for the object name.
    _sessionKey = currentSessionKey();
    // Fills _shown before rebuildList reads it; there is nothing earlier to keep, hence the reset.
    const StreamEventsPanelProjectionResult result = synchronize(true);
    rebuildList();
    scheduleRefresh(result.nextDeadline);
}

EventsPanel::~EventsPanel() = default;

void EventsPanel::retranslate()
{
    _frame->setTitle(_context.text(QStringLiteral("ui.events_c5497b")));
    _frame->setEmptyText(_context.text(QStringLiteral("ui.noEventsYet_81ab95")));
    const QString jump = _context.text(QStringLiteral("ui.jumpToLatestEvents_f27a81"));
    _jump->setToolTipText(jump);
    _jump->setAccessibleName(jump);
    // Rows take their translated texts once, in buildRow, so a language change needs new rows.
    rebuildList();
}

// Demo mode and the lack of a session both give no key, which is why refresh compares the demo
// flag as well.
std::optional<QString> EventsPanel::currentSessionKey() const
{
    if (_context.facade.demoData())
        return std::nullopt;
    const std::optional<LumoraSession> session = _context.facade.activeSession();
    if (!session)
        return std::nullopt;
    return session->sessionId();
}

QString EventsPanel::listKey() const
{
    return QStringLiteral("events:") + _sessionKey.value_or(QStringLiteral("none"));
}

StreamEventsPanelProjectionResult EventsPanel::synchronize(bool reset)
{
    // Only this live projection is returned, so its deadline, not that of the stored events,
    // drives the timer.
    StreamEventsPanelProjectionResult result =
        StreamEventsPanelProjection::project(_context.facade.events(), _context.clock.now());
    // After a restart the live list may hold only chat: the session's stored
    // events of the panel's kinds come first.
    const StreamEventsPanelProjectionResult stored =
        StreamEventsPanelProjection::project(_context.facade.storedEventsPanelEvents(), _context.clock.now());
    _shown.synchronize(stored.events, result.events, reset);
    return result;
}

void EventsPanel::refresh()
{
    const bool demo = _context.facade.demoData() != nullptr;
    const std::optional<QString> sessionKey = currentSessionKey();
    // Must be worked out before the two members below are overwritten, or a change of source would
    // go unnoticed.
    const bool reset = demo != _demoDataActive || sessionKey != _sessionKey;
    _demoDataActive = demo;
    _sessionKey = sessionKey;
    const StreamEventsPanelProjectionResult result = synchronize(reset);
    if (reset)
        rebuildList();
    else
        showItems();
    scheduleRefresh(result.nextDeadline);
}

void EventsPanel::scheduleRefresh(const std::optional<UtcTime> &deadline)
{
    // Dropping the old timer first leaves at most one pending, and none when there is no deadline.
    _refreshTimer.reset();
    if (!deadline)
        return;
    // A deadline already past fires at once: 800000 microseconds remain for a deadline of 5000000
    // at time 4200000, while at 5100000 the delay is 0, not -100000.
    const auto delay = std::max<std::int64_t>(0, deadline->micros() - _context.clock.now().micros());
    // The callback holds a guarded pointer and does nothing if the panel has been destroyed.
    QPointer<EventsPanel> alive(this);
    _refreshTimer = _context.clock.singleShot(std::chrono::microseconds(delay), [alive] {
        if (!alive)
            return;
        // Projects again at the new time and arms the next timer; the chain ends when a projection
        // has no deadline.
        const StreamEventsPanelProjectionResult next = alive->synchronize(false);
        alive->showItems();
        alive->scheduleRefresh(next.nextDeadline);
    });
}

void EventsPanel::rebuildList()
{
    // A new list (new session or demo mode): no insert animations, the
    // scroll position starts over at the newest row.
    if (_list)
        _list->deleteLater();
    // Deferred deletion lets calls still running in the old object finish first.
    if (_scroll)
        _scroll->deleteLater();
    _scroll = new LumoraLiveScrollController(this);
    // The first function gives an item's id, the second builds its row from the event the item
    // holds.
    auto *list = new EventsPanelList(
        _context.theme, [](const EventsPanelItem &item) { return item.id; },
        [this](const EventsPanelItem &item) { return buildRow(*item.event); });
    list->setObjectName(listKey());
    list->setController(_scroll);
    list->setInsertDuration(std::chrono::milliseconds(260));
    list->setRemoveDuration(std::chrono::milliseconds(180));
    list->setEstimatedRowHeight(60);
    // Reports that do not change the state are dropped, so the button is not shown and placed
    // again for nothing.
    connect(list, &LumoraAnimatedListView::liveEdgeChanged, this, [this](bool following) {
        if (following != _following)
            setFollowing(following);
    });
    _listHost->layout()->addWidget(list);
    _list = list;
    _following = true;
    showItems();
}

void EventsPanel::showItems()
{
    QList<EventsPanelItem> items;
    items.reserve(_shown.size());
    // Each item owns a copy of its event, so it stays valid when _shown changes later.
    for (const UnifiedEvent &event : _shown.events())
        items.append({event.eventId(), std::make_shared<const UnifiedEvent>(event)});
    // The cast holds because rebuildList is where _list is set, with this very list type.
    if (auto *list = static_cast<EventsPanelList *>(_list.data()))
        list->setItems(items);
    _count->setCount(static_cast<int>(_shown.size()));
    _frame->showEmpty(_shown.size() == 0);
    // A list added after the button would lie above it and cover it.
    _jump->raise();
}

void EventsPanel::setFollowing(bool following)
{
    _following = following;
    _jump->setVisible(!following);
    placeJumpButton();
}

void EventsPanel::placeJumpButton()
{
    _jump->resize(_jump->sizeHint());
    // Keeps 12 pixels to the right and bottom edges: in a host of 248 by 400, a button of 28 by 28
    // goes to (208, 360).
    _jump->move(_listHost->width() - _jump->width() - 12, _listHost->height() - _jump->height() - 12);
    _jump->raise();
}

bool EventsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _listHost && event->type() == QEvent::Resize)
        placeJumpButton();
    // The resize is only observed here; the host still handles it itself.
    return QWidget::eventFilter(watched, event);
}

bool EventsPanel::isJumpButtonVisible() const
{
    // Asks relative to the host, so the answer also holds while the panel itself is hidden.
    return _jump->isVisibleTo(_listHost);
}

int EventsPanel::minimumContentWidth() const
{
    return _frame->headerWidth();
}

QWidget *EventsPanel::listView() const
{
    return _list;
}

void EventsPanel::jumpToLatest()
{
    if (_scroll)
        _scroll->jumpToTail();
}

// The row is returned without a parent, for the list to take over. Its texts and colours are fixed
// from the event at this point.
QWidget *EventsPanel::buildRow(const UnifiedEvent &event) const
{
    const QColor accent = streamPlatformColor(event.platform());
    auto *row = new EventsPanelRowSurface(_context.theme);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    line->addWidget(newStreamPlatformSvgIcon(event.platform(), 18), 0,
                    Qt::AlignTop);
    const auto gift = payloadAs<GiftPayload>(event.payload());
    // A gift without an image address, or with a blank one, gets no picture and its texts move
    // left.
    if (gift && gift->imageUrl() && !gift->imageUrl()->trimmed().isEmpty()) {
        QWidget *art = nullptr;
        // Without an image source the bundled gift icon stands in, tinted in the platform colour.
        if (_context.images) {
            auto *image = new LumoraNetworkImage(*_context.images);
            image->setFit(LumoraImageFit::contain);
            image->setUrl(_context.facade.resolvePlatformMediaUrl(*gift->imageUrl()));
            art = image;
        } else {
            art = new LumoraSvgIcon(QStringLiteral("assets/svg/gift.svg"), 24, accent);
        }
        // Both kinds of picture get the same box, so the texts line up whichever is used.
        art->setFixedSize(32, 32);
        line->addWidget(art, 0, Qt::AlignTop);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *type = new LumoraText(
        _context.theme, unifiedEventTypeText(_context.translator, event.type()), [](const LumoraTextTheme &t) { return t.labelSmall; },
        LumoraTextColor::muted);
    // The name comes from the user as the facade resolves it now, along with the name the event
    // carried.
    const PlatformUser resolved = _context.facade.resolveUser(event.user());
    const QString name = viewerNameText(resolved.displayName(), event.user().displayName());
    auto *nameText = new LumoraText(
        _context.theme, ensureWellFormedUnicode(name),
        [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); },
        [accent](const LumoraTheme &) { return accent; });
    nameText->setMinimumWidth(0);
    texts->addWidget(new EventsPanelHeadline(type, new EventsPanelPlatformDot(accent), nameText));
    auto *summary = new LumoraText(
        _context.theme, ensureWellFormedUnicode(_context.facade.eventSummary(event)),
        [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::primary);
    summary->setWrap(true);
    // Limits the summary to two lines. Rounding up keeps the second line whole: a line height of
    // 16.2 gives 32.4 and so 33 pixels.
    summary->setMaximumHeight(static_cast<int>(std::ceil(_context.theme.textTheme().bodySmall.lineHeight() * 2)));
    texts->addWidget(summary);
    // The stretch gives the texts all the width the icons leave.
    line->addLayout(texts, 1);
    return row;
}

#include "moc_events_panel.cpp"
