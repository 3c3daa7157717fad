/*
 * Keeps one card widget for each toast in the controller's queue and stacks the cards upwards from
 * the window's lower right corner. A queue change runs sync(), which matches cards to entries by
 * id and then calls place(); theme changes, card animation steps and window resizes call place()
 * directly. place() works in window coordinates and gives the host and its shadow layer the same
 * rectangle. Events of the window's other children queue one raise, which places the column again
 * and restores the stacking order. _placing and _raisePending keep these paths from nesting or
 * piling up.
 */
#include "ui/design_system/toast/lumora_toast_host.h"

#include "ui/design_system/controls/lumora_banded_fill.h"
#include "ui/design_system/controls/lumora_covered_content.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_card.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {
// Shadow of a card: shadow colour at alpha 0.24, offset (0, 8), blur 24, spread -8.
constexpr int toastShadowReach = 24;
// With these values the widest ring grows 12 px from a base that is inset by 8 and moved down by
// 8, so it ends 4 px outside the card's sides and 12 px below it, within the 24 px reach.
constexpr qreal toastShadowOffsetY = 8;
constexpr qreal toastShadowBlur = 24;
constexpr qreal toastShadowSpread = -8;
constexpr qreal shadowAlpha = 0.24;
constexpr qreal cardRadius = 8;
} // namespace

// A sibling of the host, not its child: the host is masked to its cards, and that mask would cut
// off shadows painted inside it.
class LumoraToastHost::ShadowLayer final : public QWidget {
public:
    ShadowLayer(LumoraToastHost &host, QWidget *window) : QWidget(window), _host(host)
    {
        // This layer has no mask and covers the margins around the cards, so without this it would
        // take clicks meant for the window below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter out(this);
        out.setRenderHint(QPainter::Antialiasing);
        // Through bands over what changed: the toasts lie over views that
        // animate, and their stacked soft shadows painted whole would wake
        // Qt's painting threads in every frame.
        paintLumoraInBands(out, event->rect(), 8, [&](QPainter &painter) { paintShadows(painter); });
    }

    void paintShadows(QPainter &painter)
    {
        painter.setPen(Qt::NoPen);
        const QColor shadow = _host._theme.palette().shadow;
        // A blurred shadow as stacked rounded rects whose alpha adds up to a
        // Gaussian-like falloff over the blur distance.
        constexpr int steps = 12;
        for (LumoraToastCard *card : _host.cards()) {
            if (!card->isVisible())
                continue;
            const qreal opacity = card->drawnOpacity();
            if (opacity <= 0)
                continue;
            // Card geometry is relative to the host; the first shift brings it into this layer's
            // coordinates. The negative spread shrinks the rect, so a 360 x 60 card gets a 344 x
            // 44 base.
            const QRectF base = QRectF(card->geometry())
                                    .translated(_host.pos() - pos())
                                    .translated(0, toastShadowOffsetY)
                                    .adjusted(-toastShadowSpread, -toastShadowSpread, toastShadowSpread,
                                              toastShadowSpread);
            // Rings run from 12 px of growth down to 1 px, each at alpha 0.02 for a fully opaque
            // card. Where all twelve overlap they blend to about 0.22.
            for (int i = 0; i < steps; ++i) {
                const qreal grow = toastShadowBlur / 2 * (1 - static_cast<qreal>(i) / steps);
                const QRectF r = base.adjusted(-grow, -grow, grow, grow);
                painter.setBrush(withAlpha(shadow, shadowAlpha * opacity / steps));
                painter.drawRoundedRect(r, cardRadius + grow, cardRadius + grow);
            }
        }
    }

private:
    LumoraToastHost &_host;
};

LumoraToastHost::LumoraToastHost(LumoraToastController &controller, LumoraThemeScope &theme, QWidget *window)
    : QWidget(window), _controller(controller), _theme(theme), _window(window),
      _shadows(new ShadowLayer(*this, window))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Toasts stay above dialogs and keep moving while one is open.
    LumoraCoveredContent::keepLive(this);
    LumoraCoveredContent::keepLive(_shadows);
    window->installEventFilter(this);
    // Children that already exist send no further ChildAdded, so they are watched here.
    for (QObject *child : window->children())
        watch(child);
    connect(&_controller, &LumoraToastController::changed, this, &LumoraToastHost::sync);
    connect(&_theme, &LumoraThemeScope::changed, this, &LumoraToastHost::place);
    // Picks up toasts queued before the host existed; the raise is then made directly, so the
    // column starts on top without waiting for the event loop.
    sync();
    raiseAboveSiblings();
}

LumoraToastHost::~LumoraToastHost()
{
    if (_window)
        _window->removeEventFilter(this);
    // The layer belongs to the window, so the host has to delete it. If the window destroyed it
    // first, the QPointer is null and the delete does nothing.
    delete _shadows.data();
}

void LumoraToastHost::setDismissLabel(const QString &label)
{
    _dismissLabel = label;
    for (LumoraToastCard *card : std::as_const(_cards))
        card->closeButton()->setTooltip(label);
}

LumoraToastCard *LumoraToastHost::card(const QString &id) const
{
    return _cards.value(id);
}

QList<LumoraToastCard *> LumoraToastHost::cards() const
{
    QList<LumoraToastCard *> ordered;
    // The hash has no order, so the queue supplies it; an entry that sync() has not yet given a
    // card is skipped.
    for (const auto &entry : _controller.entries()) {
        if (LumoraToastCard *c = _cards.value(entry.id))
            ordered.append(c);
    }
    return ordered;
}

void LumoraToastHost::sync()
{
    const auto &entries = _controller.entries();
    QSet<QString> shown;
    for (const auto &entry : entries)
        shown.insert(entry.id);
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (!shown.contains(it.key())) {
            // The removal can come from this card's own swipedAway signal, so the card must
            // outlive the call; hide() takes it off the screen at once.
            it.value()->deleteLater();
            it.value()->hide();
            it = _cards.erase(it);
        } else {
            ++it;
        }
    }
    QList<LumoraToastCard *> entering;
    for (const auto &entry : entries) {
        LumoraToastCard *c = _cards.value(entry.id);
        if (!c) {
            c = new LumoraToastCard(_theme, entry, _dismissLabel, this);
            connect(c, &LumoraToastCard::dismissRequested, &_controller, &LumoraToastController::dismiss);
            // A lambda, because removeImmediately() has a second parameter that the one-argument
            // signal cannot fill.
            connect(c, &LumoraToastCard::swipedAway, &_controller,
                    [this](const QString &id) { _controller.removeImmediately(id); });
            connect(c, &LumoraToastCard::animated, this, &LumoraToastHost::place);
            _cards.insert(entry.id, c);
            entering.append(c);
        }
        // Runs for old cards too: an updated toast keeps its id and card, and one that was leaving
        // can come back.
        c->setEntry(entry);
        c->setLeaving(_controller.isLeaving(entry.id));
    }
    place();
    // Shown only after place() has set their geometry, so a new card does not appear first at a
    // default position.
    for (LumoraToastCard *c : entering) {
        c->show();
        c->enter();
    }
    scheduleRaise();
}

void LumoraToastHost::place()
{
    if (_placing || !_window || !_shadows)
        return;
    // A call arriving while this one runs returns at once. Each return below has to clear the
    // flag, or placement would stop for good.
    _placing = true;
    const QList<LumoraToastCard *> ordered = cards();
    // A 1000 px window gives 360, a 300 px window 268, and one narrower than the two margins 0.
    const int available = std::max(0, std::min(columnWidth, _window->width() - 2 * edgeMargin));
    // The column's right and bottom edges in window coordinates.
    const int right = _window->width() - edgeMargin;
    // Counts a gap for each card, one more than is drawn: two open 60 px cards give 136, not 128.
    // collapse() scales a card's share of the room.
    int columnHeight = 0;
    for (LumoraToastCard *c : ordered)
        columnHeight += static_cast<int>(std::lround((c->heightFor(c->widthFor(available)) + cardGap) * c->collapse()));
    const int bottom = bottomClearOfDialogs(_window->height() - edgeMargin, right - available, right, columnHeight);

    struct Slot {
        LumoraToastCard *card;
        QRect rect;
    };
    QList<Slot> placements;
    // Goes from the newest card upwards. With bottom at 784 and two 60 px cards, the tops are 724
    // and 656; if the newer is half collapsed it takes 30 + 4, and the older moves to 690. y stays
    // fractional so that rounding does not add up.
    qreal y = bottom;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        LumoraToastCard *c = *it;
        const int w = c->widthFor(available);
        const int h = c->heightFor(w);
        const qreal taken = c->collapse();
        y -= h * taken;
        const int x = right - w + static_cast<int>(std::lround(c->drawnOffset()));
        placements.append({c, QRect(x, static_cast<int>(std::lround(y)), w, h)});
        if (std::next(it) != ordered.rend())
            y -= cardGap * taken;
    }

    QRect bounds;
    for (const Slot &s : placements)
        bounds = bounds.united(s.rect);
    if (bounds.isEmpty()) {
        hide();
        _shadows->hide();
        _placing = false;
        return;
    }
    // Room for the shadows, cut at the window's edges. A 360 x 60 card at (624, 724) in a 1000 x
    // 800 window gives (600, 700) and 400 x 100, which puts the card at (24, 24) inside the host.
    const QRect area = bounds.adjusted(-toastShadowReach, -toastShadowReach, toastShadowReach, toastShadowReach)
                           .intersected(QRect(QPoint(0, 0), _window->size()));
    setGeometry(area);
    _shadows->setGeometry(area);
    QRegion mask;
    for (const Slot &s : placements) {
        const QRect local = s.rect.translated(-area.topLeft());
        s.card->setGeometry(local);
        if (s.card->collapse() > 0)
            mask += local;
    }
    // Qt takes an empty region as no mask at all, which would let the whole host catch clicks, so
    // a single pixel stands in.
    setMask(mask.isEmpty() ? QRegion(0, 0, 1, 1) : mask);
    _shadows->show();
    show();
    // A card's opacity can change while the geometry stays the same, so the repaint is requested
    // explicitly.
    _shadows->update();
    _placing = false;
}

int LumoraToastHost::bottomClearOfDialogs(int bottom, int left, int right, int height) const
{
    QList<QRect> footers;
    for (const LumoraDialogSurface *surface : _window->findChildren<LumoraDialogSurface *>()) {
        const QWidget *footer = surface->footer();
        if (footer && footer->isVisibleTo(_window) && surface->isVisibleTo(_window))
            footers.append(QRect(footer->mapTo(_window.data(), QPoint(0, 0)), footer->size()));
    }
    // Each lift can bring the column over another footer higher up.
    for (qsizetype lifts = 0; lifts <= footers.size(); ++lifts) {
        const QRect column(QPoint(left, bottom - height), QPoint(right, bottom));
        const auto covered = std::find_if(footers.cbegin(), footers.cend(),
                                          [&column](const QRect &footer) { return footer.intersects(column); });
        if (covered == footers.cend())
            break;
        // For a footer whose top is at 700 the bottom becomes 692. The bottom only moves up, so no
        // footer is hit twice and the loop needs at most one lift per footer.
        bottom = covered->top() - cardGap;
    }
    return bottom;
}

void LumoraToastHost::watch(QObject *child)
{
    // The host and its layer are left out, so their own raising and resizing does not schedule
    // another raise.
    if (child == this || child == _shadows.data() || !child->isWidgetType())
        return;
    child->installEventFilter(this);
}

void LumoraToastHost::scheduleRaise()
{
    if (_raisePending)
        return;
    _raisePending = true;
    // Queued, because ChildAdded arrives while the new child may still be under construction; the
    // flag folds a burst of events into one raise.
    QMetaObject::invokeMethod(this, &LumoraToastHost::raiseAboveSiblings, Qt::QueuedConnection);
}

void LumoraToastHost::raiseAboveSiblings()
{
    _raisePending = false;
    if (!_window || !_shadows)
        return;
    // A dialog opened, closed or moved: the column keeps clear of its footer.
    place();
    // Qt keeps child widgets in stacking order in this list, and raise() moves a widget to its
    // end.
    const QObjectList &siblings = _window->children();
    // Already on top (shadows then host last): nothing to do.
    if (siblings.size() >= 2 && siblings.last() == this && siblings.at(siblings.size() - 2) == _shadows.data())
        return;
    _shadows->raise();
    raise();
}

bool LumoraToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window) {
        switch (event->type()) {
        case QEvent::Resize:
            place();
            break;
        case QEvent::ChildAdded:
            watch(static_cast<QChildEvent *>(event)->child());
            scheduleRaise();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show
               || event->type() == QEvent::Hide || event->type() == QEvent::Resize) {
        // The filter stays on a child that was moved to another parent; its events no longer
        // concern this window.
        if (watched->parent() == _window)
            scheduleRaise();
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_lumora_toast_host.cpp"
