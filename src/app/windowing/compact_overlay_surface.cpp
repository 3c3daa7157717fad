/*
 * Draws and runs the content of the overlay window from what the client holds. The surface listens
 * to the client's changed signal and rebuilds: without a snapshot it shows a box with a status
 * text, and with one it updates the lasting blocks and adds or removes the editing and locked
 * controls by the snapshot's locked flag. Those controls never switch the mode themselves; they
 * pass requests to the client, and the views follow when a later snapshot carries the new flag.
 * The client is held through QPointer, so a control whose client is gone does nothing. The view
 * context is held by reference in most of these widgets and must outlive them.
 */
#include "app/windowing/compact_overlay_surface.h"

#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_sections.h"
#include "core/common/clock.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Links the resize border's constructor, which stores each zone's edges under this dynamic
// property, with edgesOf, which reads them back. Both must use the same key.
constexpr const char *overlayZoneEdgesProperty = "lumoraOverlayEdges";

// A widget that hands a press to a callback (the drag area, the grips).
class CompactOverlayPressArea final : public QWidget {
public:
    // The callback is called without a check on each left press, and an empty std::function throws
    // when called, so pass a real one.
    CompactOverlayPressArea(std::function<void()> onPress, QWidget *parent)
        : QWidget(parent), _onPress(std::move(onPress))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Other buttons go to the base handler, which ignores the press so that it can travel on
        // to the parent widget.
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // The window manager takes the press over (Qt needs it during the press).
        _onPress();
        // Accepting keeps the press from also reaching the parent widget.
        event->accept();
    }

private:
    std::function<void()> _onPress;
};

// Picks the resize cursor for one edge or for a corner made of two. Top with left, or bottom with
// right, gives the "\" diagonal; the other two corners give "/". An empty set would end up with
// the vertical cursor, but each zone passes at least one edge.
Qt::CursorShape overlayZoneCursor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
        return (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                   ? Qt::SizeFDiagCursor
                   : Qt::SizeBDiagCursor;
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

// --- Connecting ------------------------------------------------------------------

CompactOverlayConnectingSurface::CompactOverlayConnectingSurface(const CompactOverlayViewContext &context,
                                                                 std::optional<QString> error, QWidget *parent)
    : QWidget(parent), _context(context),
      _text(error ? *error : context.text("ui.connectingToLumoraOverlay_df1dac"))
{
}

// Measures the wrapped text first, then centres a padded box around it. In a window 300 wide the
// text may wrap at 252; if it measures 140 by 20, the box is 172 by 44 and starts at x = 64. The
// 120 floor keeps a usable wrap width in a very narrow window.
void CompactOverlayConnectingSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = _context.theme.font(_context.theme.textTheme().bodyMedium);
    const QFontMetrics metrics(font);
    const int maxWidth = std::max(120, width() - 48);
    const QRect textBox = metrics.boundingRect(QRect(0, 0, maxWidth, 400), Qt::AlignCenter | Qt::TextWordWrap, _text);
    const QRectF box(QPointF((width() - textBox.width() - 32) / 2.0, (height() - textBox.height() - 24) / 2.0),
                     QSizeF(textBox.width() + 32, textBox.height() + 24));
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    painter.fillPath(path, QColor(0, 0, 0, 170));
    painter.setFont(font);
    painter.setPen(_context.theme.palette().textPrimary);
    // Takes off the same 16 and 12 padding that was added to the box, so the text gets back the
    // size it was measured at and wraps the same way.
    painter.drawText(box.adjusted(16, 12, -16, -12), Qt::AlignCenter | Qt::TextWordWrap, _text);
}

// --- Edit toolbar ----------------------------------------------------------------

CompactOverlayEditToolbar::CompactOverlayEditToolbar(const CompactOverlayViewContext &context,
                                                     CompactOverlayClient &client, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setFixedHeight(barHeight);
    // The callbacks below capture this guarded pointer instead of the reference, so a click after
    // the client is destroyed does nothing.
    const QPointer<CompactOverlayClient> target(&client);
    _dragArea = new CompactOverlayPressArea(
        [target] {
            // Starts the coroutine and drops its task: nothing here waits for the drag to finish
            // or looks at a result.
            if (target)
                QCoro::Task<void> detached = target->startDragging();
        },
        this);
    _dragArea->setCursor(Qt::SizeAllCursor);
    auto *dragRow = new QHBoxLayout(_dragArea);
    dragRow->setContentsMargins(0, 0, 0, 0);
    dragRow->setSpacing(10);
    auto *icon = new QWidget(_dragArea);
    icon->setFixedSize(28, 28);
    // Lets presses on the icon land on the drag area beneath it, so the window can be dragged from
    // there too. The titles get the same attribute.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Paints the icon from an event filter, which spares a widget subclass of its own. The palette
    // is read at each paint, so a repaint after a theme change uses the current colour.
    struct IconPainter final : QObject {
        IconPainter(LumoraThemeScope &theme, QObject *parent) : QObject(parent), scope(theme) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            auto *widget = static_cast<QWidget *>(watched);
            QPainter painter(widget);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath square;
            square.addRoundedRect(QRectF(widget->rect()), 8, 8);
            painter.fillPath(square, QColor(255, 255, 255, 22));
            paintLumoraIcon(painter, QRectF(6, 6, 16, 16), QStringLiteral("assets/svg/drag.svg"),
                            scope.palette().textMuted);
            // Reports the paint event as handled, so the plain widget's own paint handler does not
            // run.
            return true;
        }
        LumoraThemeScope &scope;
    };
    // The icon is the filter's parent and deletes it along with itself.
    icon->installEventFilter(new IconPainter(context.theme, icon));
    dragRow->addWidget(icon);
    auto *titles = new QWidget(_dragArea);
    titles->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    const LumoraTextTheme &text = context.theme.textTheme();
    _title = new CompactOverlayTitleLine(context.text("ui.lumoraOverlay_0186d3"), context.theme.font(text.titleSmall),
                                         context.theme.palette().textPrimary, titles);
    _mode = new CompactOverlayTitleLine(context.text("ui.editMode_26926b"), context.theme.font(text.bodySmall),
                                        context.theme.palette().textMuted, titles);
    titleColumn->addWidget(_title);
    titleColumn->addWidget(_mode);
    // The stretch gives the titles all the width the icon leaves. Their lines have to cope with
    // whatever remains by shrinking or eliding.
    dragRow->addWidget(titles, 1);

    _reset = new LumoraIconButton(context.theme, QStringLiteral("assets/svg/focus.svg"),
                                  context.text("ui.resetPositionAndSize_ed60d0"), LumoraButtonVariant::ghost,
                                  LumoraButtonSize::medium, this);
    _lock = new LumoraIconButton(context.theme, QStringLiteral("assets/svg/lock.svg"),
                                 context.text("ui.lockAndMakeClickThrough_532093"), LumoraButtonVariant::ghost,
                                 LumoraButtonSize::medium, this);
    _hide = new LumoraIconButton(context.theme, QStringLiteral("assets/svg/eye-off.svg"),
                                 context.text("ui.hideOverlay_804f27"), LumoraButtonVariant::ghost,
                                 LumoraButtonSize::medium, this);
    connect(_reset, &LumoraIconButton::clicked, this, [target] {
        if (target)
            QCoro::Task<void> detached = target->resetPlacement();
    });
    connect(_lock, &LumoraIconButton::clicked, this, [target] {
        // Only a request: the toolbar stays until a snapshot with the locked flag set reaches
        // CompactOverlaySurface::rebuild, which deletes it.
        if (target)
            target->requestLocked(true);
    });
    connect(_hide, &LumoraIconButton::clicked, this, [target] {
        if (target)
            target->requestHide();
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(_dragArea, 1);
    row->addWidget(_reset);
    row->addWidget(_lock);
    row->addWidget(_hide);
}

void CompactOverlayEditToolbar::retranslate()
{
    _title->setText(_context.text("ui.lumoraOverlay_0186d3"));
    _mode->setText(_context.text("ui.editMode_26926b"));
    _reset->setTooltip(_context.text("ui.resetPositionAndSize_ed60d0"));
    _lock->setTooltip(_context.text("ui.lockAndMakeClickThrough_532093"));
    _hide->setTooltip(_context.text("ui.hideOverlay_804f27"));
}

// --- Title line ------------------------------------------------------------------

CompactOverlayTitleLine::CompactOverlayTitleLine(QString text, QFont font, QColor color, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _font(std::move(font)), _color(std::move(color))
{
    // The height comes from the font at full size, so the bar's layout does not move when
    // fittedFont picks a smaller one.
    setFixedHeight(QFontMetrics(_font).height());
    setMinimumWidth(0);
}

void CompactOverlayTitleLine::setText(const QString &text)
{
    // Returning early on an equal text avoids a needless repaint and a false name change
    // announcement.
    if (text == _text)
        return;
    // Stored before the announcement, because accessibleFacts reads the name from this field.
    _text = text;
    announceLumoraNameChange(this);
    update();
}

LumoraAccessibleFacts CompactOverlayTitleLine::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::StaticText;
    facts.name = _text;
    facts.leaf = true;
    return facts;
}

// Tries the full size, then 0.97, 0.94, 0.91, 0.88 and 0.85 of it, and returns the first font
// whose text fits the current width. If none fits, the smallest is returned and paintEvent elides
// the text. Nothing is cached, so a resize or a new text is taken into account at the next call.
QFont CompactOverlayTitleLine::fittedFont() const
{
    QFont font = _font;
    if (QFontMetricsF(font).horizontalAdvance(_text) <= width())
        return font;
    // A font's size is set either in pixels or in points, and pixelSize() is -1 for one set in
    // points. The scaling has to stay in the unit the font uses.
    const bool inPixels = font.pixelSize() > 0;
    const qreal size = inPixels ? font.pixelSize() : font.pointSizeF();
    // The 0.001 slack keeps the last step: repeated subtraction in floating point may land
    // slightly below 0.85, which would otherwise end the loop too early.
    for (qreal step = 0.97; step >= smallestScale - 0.001; step -= 0.03) {
        // Pixel sizes are whole numbers, so steps can repeat: from 20 the sizes are 19, 19, 18, 18
        // and 17. The floor of 1 is there because Qt does not accept a pixel size of zero.
        if (inPixels)
            font.setPixelSize(qMax(1, qRound(size * step)));
        else
            font.setPointSizeF(size * step);
        if (QFontMetricsF(font).horizontalAdvance(_text) <= width())
            return font;
    }
    return font;
}

bool CompactOverlayTitleLine::drawsWhole() const
{
    return QFontMetricsF(fittedFont()).horizontalAdvance(_text) <= width();
}

void CompactOverlayTitleLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont font = fittedFont();
    painter.setFont(font);
    painter.setPen(_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(_text, Qt::ElideRight, width()));
}

// --- Resize border ---------------------------------------------------------------

CompactOverlayResizeBorder::CompactOverlayResizeBorder(CompactOverlayClient &client, QWidget *parent)
    : QWidget(parent)
{
    const QPointer<CompactOverlayClient> target(&client);
    // resizeEvent pairs zones with rectangles by index, so this order must match the order of its
    // places array. A change to one needs the same change in the other.
    const Qt::Edges order[] = {Qt::TopEdge,
                               Qt::BottomEdge,
                               Qt::LeftEdge,
                               Qt::RightEdge,
                               Qt::TopEdge | Qt::LeftEdge,
                               Qt::TopEdge | Qt::RightEdge,
                               Qt::BottomEdge | Qt::LeftEdge,
                               Qt::BottomEdge | Qt::RightEdge};
    for (const Qt::Edges edges : order) {
        auto *zone = new CompactOverlayPressArea(
            [target, edges] {
                if (target)
                    QCoro::Task<void> detached = target->startResizing(edges);
            },
            this);
        zone->setProperty(overlayZoneEdgesProperty, int(edges));
        zone->setCursor(overlayZoneCursor(edges));
        _zones.append(zone);
    }
}

Qt::Edges CompactOverlayResizeBorder::edgesOf(const QWidget *zone)
{
    // A widget without the property yields 0, which means no edges.
    return Qt::Edges(zone->property(overlayZoneEdgesProperty).toInt());
}

// Lays the grips out so that the edge strips fill the space between the corner squares. At a width
// of 300 the top strip starts at x = 16 and is 268 wide, with a 16 by 16 corner at each end. Below
// 32 the strip's width stops at 0 instead of going negative.
void CompactOverlayResizeBorder::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    const int x = 0;
    const int y = 0;
    const QRect places[] = {
        QRect(x + cornerSize, y, std::max(0, w - 2 * cornerSize), edgeThickness),
        QRect(x + cornerSize, y + h - edgeThickness, std::max(0, w - 2 * cornerSize), edgeThickness),
        QRect(x, y + cornerSize, edgeThickness, std::max(0, h - 2 * cornerSize)),
        QRect(x + w - edgeThickness, y + cornerSize, edgeThickness, std::max(0, h - 2 * cornerSize)),
        QRect(x, y, cornerSize, cornerSize),
        QRect(x + w - cornerSize, y, cornerSize, cornerSize),
        QRect(x, y + h - cornerSize, cornerSize, cornerSize),
        QRect(x + w - cornerSize, y + h - cornerSize, cornerSize, cornerSize),
    };
    QRegion grips;
    for (qsizetype i = 0; i < _zones.size(); ++i) {
        _zones[i]->setGeometry(places[i]);
        grips += places[i];
    }
    // Only the grips take the pointer; the panel between them stays usable.
    setMask(grips);
}

// --- Unlock handle ---------------------------------------------------------------

CompactOverlayUnlockHandle::CompactOverlayUnlockHandle(const CompactOverlayViewContext &context,
                                                       CompactOverlayClient &client, QWidget *parent)
    : QWidget(parent), _context(context), _client(&client)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::SizeAllCursor);
    // The tip doubles as the accessible name, since accessibleFacts returns it.
    setToolTip(context.text("ui.overlayHoldToEdit_80c296"));
}

CompactOverlayUnlockHandle::~CompactOverlayUnlockHandle() = default;

void CompactOverlayUnlockHandle::retranslate()
{
    setToolTip(_context.text("ui.overlayHoldToEdit_80c296"));
    announceLumoraNameChange(this);
}

LumoraAccessibleFacts CompactOverlayUnlockHandle::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = toolTip();
    facts.leaf = true;
    return facts;
}

// A screen reader's press is the hold: it asks for edit mode.
void CompactOverlayUnlockHandle::accessiblePress(int item)
{
    // Goes straight to the request, without the timer or the begin and end calls that a pointer
    // press uses.
    if (item < 0 && _client)
        _client->requestLocked(false);
}

void CompactOverlayUnlockHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
    painter.drawEllipse(circle);
    paintLumoraIcon(painter, QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20),
                    QStringLiteral("assets/svg/lock.svg"), _context.theme.palette().textPrimary);
}

// Starts a press that ends in one of three ways: held for 500 ms it asks for edit mode, moved far
// enough it becomes a window drag, and released or hidden before that it is cancelled. A set
// _pressedAt marks the press as still undecided.
void CompactOverlayUnlockHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_client)
        return QWidget::mousePressEvent(event);
    _pressedAt = event->position();
    _client->beginLockedHandleInteraction();
    const QPointer<CompactOverlayClient> client = _client;
    _longPress = _context.theme.clock().singleShot(longPressDelay, [this, client] {
        _longPress.reset();
        _pressedAt.reset();
        if (client) {
            // The interaction is ended here because both press fields are already empty, so the
            // release that follows the hold makes no second end call through cancelPress.
            client->endLockedHandleInteraction();
            client->requestLocked(false);
        }
    });
    event->accept();
}

void CompactOverlayUnlockHandle::mouseMoveEvent(QMouseEvent *event)
{
    // _pressedAt is empty once the hold has fired or a drag has begun, so further moves of the
    // same press cannot start another drag.
    if (!_pressedAt || !_client)
        return QWidget::mouseMoveEvent(event);
    // Small jitters do not break a hold. The distance is the sum of both axes: 2 across and 1 down
    // makes 3 and is ignored, while 3 and 1 makes 4 and starts the drag.
    if ((event->position() - *_pressedAt).manhattanLength() < dragThreshold)
        return;
    // A pan: the window follows the pointer, no long press any more.
    _longPress.reset();
    // With both fields cleared, a later release finds no press, so this class makes no end call
    // for a press that turned into a drag.
    _pressedAt.reset();
    QCoro::Task<void> detached = _client->startDraggingLockedHandle();
}

void CompactOverlayUnlockHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    cancelPress();
}

// A handle hidden in the middle of a press may never see the release, so the press is cancelled
// here; otherwise the timer could still fire while it is hidden.
void CompactOverlayUnlockHandle::hideEvent(QHideEvent *) { cancelPress(); }

void CompactOverlayUnlockHandle::cancelPress()
{
    // Read before the resets, so that the end call is made only for a press still in progress, not
    // for a release after a hold or a drag.
    const bool pressed = _pressedAt.has_value() || _longPress;
    _longPress.reset();
    _pressedAt.reset();
    if (pressed && _client)
        _client->endLockedHandleInteraction();
}

// --- Surface ---------------------------------------------------------------------

CompactOverlaySurface::CompactOverlaySurface(const CompactOverlayViewContext &context, CompactOverlayClient &client,
                                             QWidget *parent)
    : QWidget(parent), _context(context), _client(&client), _content(new QWidget(this)),
      _opacity(new QGraphicsOpacityEffect)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The effect fades only _content and its children, the toolbar included. The panel background
    // is painted by the surface and follows its own opacity, and the grips and the unlock handle
    // are not faded. The content widget takes ownership of the effect.
    _content->setGraphicsEffect(_opacity);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _sections = new CompactOverlaySections(context, _content);
    column->addWidget(_sections, 1);
    connect(&client, &CompactOverlayClient::changed, this, &CompactOverlaySurface::rebuild);
    connect(&context.theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    // The client may already hold a snapshot or an error, and no signal would come for that state.
    rebuild();
}

// Brings the views in line with the client's state. Controls are created only when missing and
// deleted only when the mode no longer wants them, so a snapshot in the same mode leaves them
// alone, along with a press in progress on the unlock handle. The QPointer members turn null on
// deletion, and the checks here and in place and retranslate rely on that.
void CompactOverlaySurface::rebuild()
{
    if (!_client)
        return;
    const std::optional<CompactOverlaySnapshot> &snapshot = _client->snapshot();
    if (!snapshot) {
        // The box takes its text only at construction, so it is made anew each time to show the
        // latest error. Deleting a null pointer is harmless on the first pass.
        delete _connecting.data();
        _connecting = new CompactOverlayConnectingSurface(_context, _client->errorText(), this);
        _connecting->setGeometry(rect());
        _connecting->show();
        _content->hide();
        update();
        return;
    }
    delete _connecting.data();
    const bool locked = snapshot->preferences.locked;
    // The cast holds because the constructor gives _content a QVBoxLayout; replacing that layout
    // type means changing this line too.
    auto *column = static_cast<QVBoxLayout *>(_content->layout());
    if (!locked && !_toolbar) {
        _toolbar = new CompactOverlayEditToolbar(_context, *_client, _content);
        column->insertWidget(0, _toolbar);
        // Assistive technology reads children in their order: the bar,
        // drawn above the blocks, is read before them.
        _toolbar->stackUnder(_sections);
    } else if (locked && _toolbar) {
        delete _toolbar.data();
    }
    if (!locked && !_resizeBorder) {
        _resizeBorder = new CompactOverlayResizeBorder(*_client, this);
    } else if (locked && _resizeBorder) {
        delete _resizeBorder.data();
    }
    if (locked && !_unlockHandle) {
        _unlockHandle = new CompactOverlayUnlockHandle(_context, *_client, this);
    } else if (!locked && _unlockHandle) {
        delete _unlockHandle.data();
    }
    _opacity->setOpacity(snapshot->preferences.contentOpacity);
    _sections->setSnapshot(*snapshot);
    _content->show();
    // Needed after creating controls: a child added to a visible parent stays hidden until it is
    // shown, and place shows the border and the handle as well as positioning them.
    place();
    update();
}

void CompactOverlaySurface::retranslate()
{
    if (_toolbar)
        _toolbar->retranslate();
    if (_unlockHandle)
        _unlockHandle->retranslate();
    _sections->retranslate();
    // The connecting box is made again from the client's state.
    if (_connecting)
        rebuild();
}

// Shared by rebuild and resizeEvent, so new controls and a new window size go through the same
// geometry.
void CompactOverlaySurface::place()
{
    if (_connecting)
        _connecting->setGeometry(rect());
    _content->setGeometry(rect().adjusted(panelPadding, panelPadding, -panelPadding, -panelPadding));
    if (_resizeBorder) {
        _resizeBorder->setGeometry(rect());
        // The border covers the whole surface, and raising it lets its grips win over the content
        // at the edges.
        _resizeBorder->raise();
        _resizeBorder->show();
    }
    if (_unlockHandle) {
        // Keeps the handle at the top right: with a width of 400 its left side is at 400 - 8 - 38
        // = 354.
        _unlockHandle->move(width() - handleInset - CompactOverlayUnlockHandle::diameter, handleInset);
        _unlockHandle->raise();
        _unlockHandle->show();
    }
}

void CompactOverlaySurface::resizeEvent(QResizeEvent *) { place(); }

void CompactOverlaySurface::paintEvent(QPaintEvent *)
{
    // Without a snapshot there are no preferences to paint by, so the surface draws no panel and
    // only the connecting box is visible.
    if (!_client || !_client->snapshot())
        return;
    const CompactOverlayPreferences &preferences = _client->snapshot()->preferences;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it from being
    // cut off at the widget's edge.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft shadow inside the edge, so the panel reads on any background.
    for (int ring = 3; ring >= 1; --ring) {
        // Each ring lies one pixel further in, with a radius smaller by the same amount so the
        // curves stay parallel. The alpha grows inward: 18, 36, then 54 for the innermost ring.
        QPainterPath glow;
        glow.addRoundedRect(panel.adjusted(ring, ring, -ring, -ring), panelRadius - ring, panelRadius - ring);
        painter.setPen(QPen(QColor(0, 0, 0, 18 * ring), 1));
        painter.drawPath(glow);
    }
    QPainterPath path;
    path.addRoundedRect(panel, panelRadius, panelRadius);
    // Turns the 0 to 1 opacity into an alpha of 0 to 255, rounding to the nearest: 0.5 gives 128.
    // QColor accepts no alpha outside that range, so the preference must stay between 0 and 1.
    painter.fillPath(path, QColor(0, 0, 0, int(std::lround(255 * preferences.backgroundOpacity))));
    painter.setPen(QPen(QColor(255, 255, 255, 36), 1));
    painter.drawPath(path);
}

#include "moc_compact_overlay_surface.cpp"
