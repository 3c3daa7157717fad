#include "ui/design_system/controls/lumora_animated_list.h"

#include "ui/design_system/accessibility/lumora_reading_order.h"
#include "ui/design_system/controllers/lumora_live_scroll_controller.h"
#include "ui/design_system/controls/lumora_animated_list_scroll_bar.h"
#include "ui/design_system/controls/lumora_banded_fill.h"
#include "ui/design_system/controls/lumora_covered_content.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "core/common/clock.h"
#include "core/common/frame_timer.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <QEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {
// Rows kept built above and below the viewport, as a share of its height.
constexpr double cacheShare = 0.25;
// Pixels one wheel line scrolls.
constexpr double wheelLinePixels = 20;
// Passes of build, measure and place before a layout settles.
constexpr int maxLayoutPasses = 4;
// Rows kept for reuse: more than leave the view in one frame of a fast chat.
constexpr std::size_t maxSpareRows = 8;
// The least time between two checks of which row lies under a pointer at rest.
constexpr std::chrono::milliseconds hoverRefreshInterval(100);
// How often the scroll bar follows the list while rows enter.
constexpr std::chrono::milliseconds scrollBarFollowInterval(100);

// Where one row host and its row go in a layout pass.
template <typename Host>
struct RowGeometry {
    Host *host;
    QRect hostRect;
    QRect rowRect;
};

// When the rows on screen move by one distance (the list slides as it
// follows new rows), that distance: the viewport then moves its pixels and
// paints only what comes into view, not every row in every frame. Rows
// that move otherwise (one still opening, rounded apart from the rest) are
// put in place after the move and repaint on their own.
template <typename Host>
std::optional<int> commonSlide(const std::vector<RowGeometry<Host>> &geometries, const QRect &view)
{
    std::map<int, int> rowsByDistance;
    int candidates = 0;
    for (const RowGeometry<Host> &geometry : geometries) {
        const QRect now = geometry.host->geometry();
        // New rows and rows off screen have no pixels to move; rows that
        // change size or content offset repaint whatever happens.
        if (geometry.host->isHidden() || !now.intersects(view) || now.size() != geometry.hostRect.size() ||
            now.x() != geometry.hostRect.x() || geometry.host->row()->geometry() != geometry.rowRect)
            continue;
        ++candidates;
        ++rowsByDistance[geometry.hostRect.y() - now.y()];
    }
    const auto most = std::max_element(rowsByDistance.begin(), rowsByDistance.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    if (most == rowsByDistance.end() || most->first == 0 || 2 * most->second <= candidates ||
        std::abs(most->first) >= view.height())
        return std::nullopt;
    return most->first;
}

// A kept row that shows a new entry, or a row built for an entry above the
// others, stands among the viewport's children where it was made: a screen
// reader reads the rows in the order they are drawn once they stand so.
template <typename Host>
void putInDrawnOrder(const std::vector<RowGeometry<Host>> &geometries)
{
    QList<QWidget *> drawn;
    drawn.reserve(static_cast<qsizetype>(geometries.size()));
    for (const RowGeometry<Host> &geometry : geometries)
        drawn.append(geometry.host);
    lumoraPutInReadingOrder(drawn);
}

// Lays out now what a row's new content changed inside it: left to the
// layout requests it posted, its inner layouts would settle at the next turn
// of the event loop, after the frame that shows the row, and paint it again
// in a frame of its own. Until they settle, the layouts around a changed
// widget hold the sizes they worked out for the old content, so a row
// measured before would measure as its old content. Innermost first: a
// layout that settles asks its parent's to settle again. A widget without a
// layout of its own may tell its parent of its new size only when its
// request comes round: that request is answered here too.
void settleLayouts(QWidget *row)
{
    // Walked in place, the last child first, each widget after everything
    // inside it: the order of a reversed findChildren() without building
    // that list for every row a frame shows. (The list of children is a
    // shared copy: a child made meanwhile is not visited.)
    const QObjectList children = row->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->isWidgetType())
            settleLayouts(static_cast<QWidget *>(*it));
    }
    QCoreApplication::sendPostedEvents(row, QEvent::LayoutRequest);
    if (QLayout *layout = row->layout())
        layout->activate();
}

// Gives a row host, or a row in its host, its new geometry without Qt's
// own repaint of what the change uncovers, and returns that region of the
// viewport for the viewport to repaint. Qt marks what a child's move or
// growth uncovers as invalid for the whole window, and the window then
// repaints it from its root down, through every widget that lies around
// and beneath the list (panels, their shadows), in every frame of an
// entry; marked on the opaque viewport, the viewport repaints it alone,
// with its rows. A widget that holds its pixels where they stand (static
// contents, as hosts do) uncovers only the difference when it grows or
// shrinks in place; otherwise where it was and where it goes repaint.
QRegion placeQuietly(QWidget *widget, const QRect &rect, QWidget *viewport)
{
    QWidget *parent = widget->parentWidget();
    const QRect before = widget->geometry();
    // Only what this sets is cleared: Qt's own setUpdatesEnabled() would
    // repaint each whole widget when updates come back on. (The parent is
    // the viewport itself for a host.)
    QWidget *const quiet[] = {viewport, parent, widget};
    for (QWidget *each : quiet)
        each->setAttribute(Qt::WA_UpdatesDisabled, true);
    widget->setGeometry(rect);
    for (QWidget *each : quiet)
        each->setAttribute(Qt::WA_UpdatesDisabled, false);
    const bool inPlace = before.topLeft() == rect.topLeft() && widget->testAttribute(Qt::WA_StaticContents);
    QRegion changed = inPlace ? QRegion(before).xored(rect) : QRegion(before).united(rect);
    changed &= parent->rect();
    if (parent != viewport)
        changed.translate(parent->mapTo(viewport, QPoint()));
    return changed & viewport->rect();
}

// Shows a row host in an opaque viewport and returns its region of the
// viewport for the viewport to repaint: Qt asks each widget it shows for a
// paint at the next turn of the event loop, and a row's widgets asked on
// their own are repainted from the window down (see placeQuietly()).
QRegion showQuietly(QWidget *host, QWidget *viewport)
{
    host->show();
    QCoreApplication::removePostedEvents(host, QEvent::UpdateLater);
    const QList<QWidget *> inner = host->findChildren<QWidget *>();
    for (QWidget *widget : inner)
        QCoreApplication::removePostedEvents(widget, QEvent::UpdateLater);
    return host->geometry() & viewport->rect();
}

// Takes a row (or its host) off the screen now and destroys it later: it may
// be inside one of its own event handlers.
void discardLater(QWidget *widget)
{
    widget->hide();
    widget->deleteLater();
}

} // namespace

// Clips one row to its animated slot: the host is the clip box, the row sits
// inside it at its full height.
class LumoraAnimatedListView::RowHost final : public QWidget {
public:
    RowHost(LumoraAnimatedListView &list, QWidget *row) : QWidget(list.viewport()), _list(list), _row(row)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // A row opens from its top: a host that grows by a few pixels a
        // frame repaints only those pixels, not all it already shows.
        setAttribute(Qt::WA_StaticContents);
        row->setParent(this);
        row->show();
    }
    QWidget *row() const { return _row; }
    void replaceRow(QWidget *row)
    {
        discardLater(_row);
        _row = row;
        row->setParent(this);
        row->show();
    }

    quint32 revision = 0;
    bool remeasure = false;
    // It shows other content than when it was last placed.
    bool contentChanged = false;

    // A row built beyond the view (the rows kept ready a little above and
    // below it) is offered to no screen reader: it reads only what is drawn.
    void setInView(bool inView)
    {
        if (inView == !_outOfView)
            return;
        _outOfView = !inView;
        LumoraCoveredContent::cover(this, _outOfView);
    }

protected:
    // Handled here rather than through an event filter of the list's: a
    // filter sees every event of every host, the moves of each frame too.
    bool event(QEvent *event) override
    {
        // A row that changes its own size (an image arrived, text wrapped
        // differently) asks its host for a new layout.
        if (event->type() == QEvent::LayoutRequest) {
            remeasure = true;
            _list.scheduleLayout();
        }
        return QWidget::event(event);
    }

private:
    LumoraAnimatedListView &_list;
    QWidget *_row;
    bool _outOfView = false;
};

LumoraAnimatedListView::LumoraAnimatedListView(Clock &clock, QWidget *parent)
    : QAbstractScrollArea(parent), _clock(clock)
{
    setFrameShape(QFrame::NoFrame);
    auto *handleBar = new LumoraAnimatedListScrollBar(Qt::Vertical, this);
    handleBar->setBeforeUse([this] {
        if (_scrollBarBehind)
            syncScrollBar();
    });
    setVerticalScrollBar(handleBar);
    // The area queues a check of whether its bar shows on every change of
    // the bar's range, and a row's entry changes the range in every frame;
    // syncScrollBar() queues that check only when the range empties or
    // fills. (Should Qt's slot ever be named otherwise, the disconnect does
    // nothing and the area checks as before.)
    QObject::disconnect(verticalScrollBar(), SIGNAL(rangeChanged(int,int)), this, SLOT(_q_showOrHideScrollBars()));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    _model.controller()->setFollowTail(true);

    connect(&_model, &LumoraAnimatedListModel::changed, this, &LumoraAnimatedListView::scheduleLayout);
    connect(&_model, &LumoraAnimatedListModel::liveEdgeChanged, this, &LumoraAnimatedListView::liveEdgeChanged);

    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        _sliderDown = true;
        _model.beginUserScroll();
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this] {
        _sliderDown = false;
        _model.endUserScroll();
    });
}

LumoraAnimatedListView::LumoraAnimatedListView(LumoraThemeScope &theme, QWidget *parent)
    : LumoraAnimatedListView(theme.clock(), parent)
{
    useLumoraScrollBars(*this, theme);
}

LumoraAnimatedListView::~LumoraAnimatedListView() = default;

LumoraLiveScrollController *LumoraAnimatedListView::controller() const
{
    return _model.controller();
}

void LumoraAnimatedListView::setController(LumoraLiveScrollController *controller)
{
    _model.setController(controller);
}

void LumoraAnimatedListView::updateOptions(const std::function<void(LumoraAnimatedListModel::Options &)> &change)
{
    LumoraAnimatedListModel::Options options = _model.options();
    change(options);
    _model.setOptions(options);
}

void LumoraAnimatedListView::setPadding(const QMarginsF &padding)
{
    if (padding == _padding)
        return;
    _padding = padding;
    updateOptions([&](auto &options) {
        options.topPadding = padding.top();
        options.bottomPadding = padding.bottom();
    });
}

void LumoraAnimatedListView::setInsertDuration(std::chrono::milliseconds duration)
{
    updateOptions([&](auto &options) { options.insertDuration = duration; });
}

void LumoraAnimatedListView::setRemoveDuration(std::chrono::milliseconds duration)
{
    updateOptions([&](auto &options) { options.removeDuration = duration; });
}

void LumoraAnimatedListView::setGrowInPlace(bool growInPlace)
{
    updateOptions([&](auto &options) { options.growInPlace = growInPlace; });
}

void LumoraAnimatedListView::setEstimatedRowHeight(double height)
{
    updateOptions([&](auto &options) { options.estimatedRowHeight = height; });
}

void LumoraAnimatedListView::setBackground(std::function<QColor()> fill)
{
    _background = std::move(fill);
    // The list itself too: its scroll bar, which moves with every frame,
    // lies on it.
    setAttribute(Qt::WA_OpaquePaintEvent, static_cast<bool>(_background));
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, static_cast<bool>(_background));
    if (auto *bar = dynamic_cast<LumoraAnimatedListScrollBar *>(verticalScrollBar()))
        bar->setBackground(_background);
    update();
    viewport()->update();
}

void LumoraAnimatedListView::setReusesRows(bool reuse)
{
    _reusesRows = reuse;
    if (reuse)
        return;
    for (RowHost *spare : _spares)
        discardLater(spare);
    _spares.clear();
}

QWidget *LumoraAnimatedListView::rowForKey(const QString &key) const
{
    const double top = controller()->pixels();
    const double viewportHeight = viewport()->height();
    for (const auto &placement : _model.placements(top - viewportHeight, top + 2 * viewportHeight)) {
        if (placement.key == key && !placement.leaving) {
            if (RowHost *host = _rows.value(placement.id))
                return host->row();
        }
    }
    return nullptr;
}

void LumoraAnimatedListView::applyItems(const LumoraAnimatedListModel::Source &items)
{
    if (!_hasItems) {
        _hasItems = true;
        _model.reset(items);
    } else {
        // While frames run, the next frame lays the change out: a burst of
        // updates costs one layout and one paint a frame.
        _layoutOnNextFrame = _ticker != nullptr;
        _model.setItems(items, _clock.monotonicNow());
        _layoutOnNextFrame = false;
    }
    startTicker();
}

void LumoraAnimatedListView::startTicker()
{
    if (_ticker || !_model.isAnimating())
        return;
    if (coveredByDialog()) {
        // Under a dialog's barrier the viewport cannot move its pixels (what
        // lies above it is not opaque): every frame of a slide would repaint
        // the whole list and the dialog over it. The rows take their places
        // at once instead, one layout a change.
        finishMotions();
        scheduleLayout();
        return;
    }
    _ticker = startFrameTimer(_clock, [this] { tick(); });
}

void LumoraAnimatedListView::finishMotions()
{
    const LumoraAnimatedListModel::Options &options = _model.options();
    _model.advance(_clock.monotonicNow() + std::max(options.insertDuration, options.removeDuration));
}

bool LumoraAnimatedListView::coveredByDialog() const
{
    // Asked in every frame: a shown list takes the window it was shown in
    // instead of walking up to it. Moved into another window (itself or a
    // widget around it), it is hidden first and shown there again.
    QWidget *const top = isVisible() && _shownIn ? _shownIn.data() : window();
    const QList<LumoraOverlay *> overlays = LumoraOverlay::openOverlays(top);
    return std::any_of(overlays.begin(), overlays.end(), [](const LumoraOverlay *overlay) {
        return overlay->isVisible() && overlay->options().barrierColor.alpha() > 0;
    });
}

void LumoraAnimatedListView::tick()
{
    // The layout follows right here: the model's change must not also
    // queue one for the next turn of the event loop.
    _layoutPending = true;
    if (coveredByDialog()) {
        // A dialog opened while rows moved: with chat flowing they would move
        // on under it for good; they end in this frame.
        finishMotions();
        _ticker.reset();
    } else if (!_model.advance(_clock.monotonicNow())) {
        _ticker.reset();
    }
    _inFrame = true;
    layoutRows();
    _inFrame = false;
}

void LumoraAnimatedListView::scheduleLayout()
{
    if (_layoutPending || _inLayout || _layoutOnNextFrame)
        return;
    _layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_layoutPending)
                layoutRows();
        },
        Qt::QueuedConnection);
}

double LumoraAnimatedListView::rowWidth() const
{
    return std::max(0.0, viewport()->width() - _padding.left() - _padding.right());
}

double LumoraAnimatedListView::measure(QWidget *row) const
{
    row->ensurePolished();
    const int width = static_cast<int>(rowWidth());
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    return std::max({0, height, row->minimumHeight()});
}

LumoraAnimatedListView::RowHost *LumoraAnimatedListView::hostFor(const LumoraAnimatedListModel::Placement &placement)
{
    RowHost *host = _rows.value(placement.id);
    if (!host) {
        host = takeSpare(placement.payload);
        if (!host) {
            host = new RowHost(*this, createRow(placement.payload));
            // Shown once placed: shown here it would first paint where it
            // was made, at the viewport's corner.
        }
        host->revision = placement.revision;
        _rows.insert(placement.id, host);
    } else if (host->revision != placement.revision) {
        if (updateRow(host->row(), placement.payload))
            host->contentChanged = true;
        else
            host->replaceRow(createRow(placement.payload));
        host->revision = placement.revision;
    }
    return host;
}

LumoraAnimatedListView::RowHost *LumoraAnimatedListView::takeSpare(const Payload &payload)
{
    // The newest first; a row that declines the entry stays kept for one it
    // can show (a chat row with badges for a message with badges).
    for (auto it = _spares.rbegin(); it != _spares.rend(); ++it) {
        RowHost *spare = *it;
        if (!updateRow(spare->row(), payload))
            continue;
        _spares.erase(std::next(it).base());
        spare->remeasure = false;
        spare->contentChanged = true;
        return spare;
    }
    return nullptr;
}

void LumoraAnimatedListView::retire(RowHost *host)
{
    // A row the streamer works in (a menu open over it, the keyboard in its
    // text) goes as it always did: showing another entry under them would
    // turn their action to the wrong message.
    const bool inUse = QApplication::activePopupWidget() || host->isAncestorOf(window()->focusWidget());
    if (_reusesRows && !inUse) {
        // Full: the row kept longest goes, and the kept rows follow the
        // kinds of entries the list shows now.
        if (_spares.size() >= maxSpareRows) {
            discardLater(_spares.front());
            _spares.erase(_spares.begin());
        }
        park(host);
        _spares.push_back(host);
        return;
    }
    discardLater(host);
}

void LumoraAnimatedListView::park(RowHost *host) const
{
    // Hidden, not only out of sight: a screen reader, the keyboard and the
    // pointer pass it (hiding it under a pointer at rest hands the hover to
    // what lies under the pointer now), and it shows again when placed.
    host->hide();
}

void LumoraAnimatedListView::layoutRows()
{
    _layoutPending = false;
    if (!_hasItems || _inLayout)
        return;
    _inLayout = true;

    const double width = rowWidth();
    if (std::abs(width - _lastWidth) > 0.5) {
        _lastWidth = width;
        _model.invalidateMeasurements();
    }
    const double viewportHeight = viewport()->height();
    if (std::abs(_model.viewportExtent() - viewportHeight) > 0.5)
        _model.setViewportExtent(viewportHeight);

    // Build and measure the rows in view until the layout settles: a row
    // measured taller than its estimate can bring others into view.
    const double cache = viewportHeight * cacheShare;
    const auto placementsInView = [&] {
        const double top = controller()->pixels();
        return _model.placements(top - cache, top + viewportHeight + cache);
    };
    std::vector<LumoraAnimatedListModel::Placement> placements;
    bool settled = false;
    for (int pass = 0; pass < maxLayoutPasses && !settled; ++pass) {
        placements = placementsInView();
        std::vector<LumoraAnimatedListModel::Measurement> measurements;
        for (const auto &placement : placements) {
            RowHost *host = hostFor(placement);
            if (!placement.measured || host->remeasure) {
                host->remeasure = false;
                // Settled here, it is not settled again when placed.
                if (std::exchange(host->contentChanged, false))
                    settleLayouts(host->row());
                measurements.push_back({placement.id, placement.part, placement.index, measure(host->row())});
                // Measured as it is now: what it asked its host for while
                // it changed is answered.
                QCoreApplication::removePostedEvents(host, QEvent::LayoutRequest);
            }
        }
        settled = measurements.empty();
        if (!settled)
            _model.setMeasuredHeights(measurements);
    }
    // The last pass measured rows: place them at their measured heights (the
    // placements in hand still hold the estimates) and go on next turn with
    // the rows that came into view.
    if (!settled)
        placements = placementsInView();

    QSet<quint64> shown;
    shown.reserve(static_cast<qsizetype>(placements.size()));
    const double top = controller()->pixels();
    const int rowLeft = static_cast<int>(std::round(_padding.left()));
    const int rowWidthPx = static_cast<int>(std::round(width));
    std::vector<RowGeometry<RowHost>> geometries;
    geometries.reserve(placements.size());
    for (const auto &placement : placements) {
        RowHost *host = _rows.value(placement.id);
        if (!host)
            continue;
        shown.insert(placement.id);
        const int y = static_cast<int>(std::round(placement.paintTop - top));
        const int clipHeight = static_cast<int>(std::round(placement.layoutHeight));
        geometries.push_back({host, QRect(rowLeft, y, rowWidthPx, clipHeight),
                              QRect(0, static_cast<int>(std::round(placement.contentOffset)), rowWidthPx,
                                    static_cast<int>(std::round(placement.fullHeight)))});
    }
    // Only an opaque viewport's pixels can be moved: a transparent one shows
    // what lies beneath, which does not move with the rows.
    bool moved = false;
    if (_background && viewport()->isVisible()) {
        if (const std::optional<int> slide = commonSlide(geometries, viewport()->rect())) {
            viewport()->scroll(0, *slide);
            moved = true;
        }
    }
    // What the hosts' new geometry uncovers or covers anew, repainted by the
    // viewport itself (see placeQuietly()).
    QRegion uncovered;
    const bool repaintThroughViewport = _background && viewport()->isVisible() && viewport()->updatesEnabled();
    for (const auto &geometry : geometries) {
        // Only what moved: setting a widget's geometry, even to the one it
        // has, makes Qt work out again which of its parent's children cover
        // others, in the next paint.
        const bool quiet = repaintThroughViewport && geometry.host->isVisible() && geometry.host->updatesEnabled() &&
                           geometry.host->row()->updatesEnabled();
        if (geometry.host->geometry() != geometry.hostRect) {
            if (quiet)
                uncovered += placeQuietly(geometry.host, geometry.hostRect, viewport());
            else
                geometry.host->setGeometry(geometry.hostRect);
            moved = true;
        }
        if (geometry.host->row()->geometry() != geometry.rowRect) {
            if (quiet)
                uncovered += placeQuietly(geometry.host->row(), geometry.rowRect, viewport());
            else
                geometry.host->row()->setGeometry(geometry.rowRect);
        }
        // A row that shows an entry measured before takes its new content
        // without a measurement: it settles here.
        if (std::exchange(geometry.host->contentChanged, false))
            settleLayouts(geometry.host->row());
        if (geometry.host->isHidden()) {
            if (repaintThroughViewport)
                uncovered += showQuietly(geometry.host, viewport());
            else
                geometry.host->show();
        }
    }
    if (!uncovered.isEmpty())
        viewport()->update(uncovered);
    const QRect view = viewport()->rect();
    for (const auto &geometry : geometries)
        geometry.host->setInView(geometry.hostRect.intersects(view));
    putInDrawnOrder(geometries);
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        retire(it.value());
        it = _rows.erase(it);
        moved = true;
    }
    // While rows enter, frame after frame, the bar follows ten times a
    // second: telling it the list's place in every frame was about a tenth
    // of a frame's work, and over a long chat its handle hardly moves. The
    // last frame of an entry, and any other layout, tell it at once.
    const Clock::Duration now = _clock.monotonicNow();
    if (_inFrame && _ticker && _lastScrollBarSync && now - *_lastScrollBarSync < scrollBarFollowInterval)
        _scrollBarBehind = true;
    else
        syncScrollBar();
    _inLayout = false;
    if (moved && viewport()->underMouse())
        scheduleHoverRefresh();
    if (!settled)
        scheduleLayout();

    if (isVisible()) {
        _model.applyInitialTail();
        if (_model.takePendingTailJump() && controller()->followTail())
            controller()->jumpToTail();
    }
    startTicker();
}

void LumoraAnimatedListView::scheduleHoverRefresh()
{
    if (_hoverRefresh && _hoverRefresh->isActive())
        return;
    // Later, from the event loop: the layout may run inside the handler of
    // a click, which must not see a second mouse event nested in it. And at
    // most ten times a second: with chat flowing, rows move in every frame,
    // and an eye following the pointer does not see the hover lag by less.
    const Clock::Duration wait =
        _lastHoverRefresh
            ? std::max(Clock::Duration::zero(), hoverRefreshInterval - (_clock.monotonicNow() - *_lastHoverRefresh))
            : Clock::Duration::zero();
    _hoverRefresh = _clock.singleShot(wait, [this] { refreshHover(); });
}

void LumoraAnimatedListView::refreshHover()
{
    // Qt tells widgets that the pointer entered or left them when the
    // pointer moves, not when they move under it: rows sliding under a
    // pointer at rest would keep the hover, and the actions, of a row that
    // slid away. A move at the pointer's place, sent to the window as the
    // display sends one, sets enter and leave right again. Only while the
    // pointer is over the rows: reading its place asks the display server.
    _lastHoverRefresh = _clock.monotonicNow();
    if (!viewport()->underMouse() || QApplication::mouseButtons() != Qt::NoButton ||
        QApplication::activePopupWidget())
        return;
    QWindow *handle = window()->windowHandle();
    if (!handle)
        return;
    const QPointF global = QCursor::pos(handle->screen());
    const QPointF local = handle->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(handle, &move);
}

void LumoraAnimatedListView::syncScrollBar()
{
    _lastScrollBarSync = _clock.monotonicNow();
    _scrollBarBehind = false;
    const LumoraLiveScrollController *position = controller();
    const double min = position->minScrollExtent();
    const double max = position->maxScrollExtent();
    QScrollBar *bar = verticalScrollBar();
    auto *handleBar = dynamic_cast<LumoraAnimatedListScrollBar *>(bar);
    // The list tells the bar where it stands in every frame of an entry,
    // with the bar's signals held: they would come back to the list as a
    // scroll of the user's, and through the scroll area start a timer on the
    // bar at each new value. Assistive technologies still hear of the value.
    const QSignalBlocker quiet(bar);
    if (handleBar)
        handleBar->beginSync();
    const bool hadRange = bar->maximum() > bar->minimum();
    bar->setRange(0, static_cast<int>(std::ceil(max - min)));
    if ((bar->maximum() > bar->minimum()) != hadRange)
        QMetaObject::invokeMethod(this, "_q_showOrHideScrollBars", Qt::QueuedConnection);
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(static_cast<int>(wheelLinePixels));
    if (!_sliderDown)
        bar->setValue(static_cast<int>(std::round(position->pixels() - min)));
    if (handleBar)
        handleBar->endSync();
}

void LumoraAnimatedListView::scrollContentsBy(int, int)
{
    const double target = controller()->minScrollExtent() + verticalScrollBar()->value();
    if (_sliderDown) {
        _model.userScrollTo(target);
        return;
    }
    // Arrows, page clicks and keys on the scroll bar: one whole scroll.
    _model.beginUserScroll();
    _model.userScrollTo(target);
    _model.endUserScroll();
}

bool LumoraAnimatedListView::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && _background) {
        QPainter painter(this);
        fillLumoraRegionInBands(painter, static_cast<QPaintEvent *>(event)->region(), _background());
    }
    return QAbstractScrollArea::event(event);
}

bool LumoraAnimatedListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        const double delta = !pixels.isNull()
                                 ? -static_cast<double>(pixels.y())
                                 : -wheel->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * wheelLinePixels;
        if (delta != 0)
            _model.wheel(delta);
        wheel->accept();
        return true;
    }
    if (event->type() == QEvent::Paint && _background) {
        QPainter painter(viewport());
        fillLumoraRegionInBands(painter, static_cast<QPaintEvent *>(event)->region(), _background());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LumoraAnimatedListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    scheduleLayout();
}

void LumoraAnimatedListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    _shownIn = window();
    scheduleLayout();
}

#include "moc_lumora_animated_list.cpp"
