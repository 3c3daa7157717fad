/*
 * Draws the overlay's status chips and empty message, and stacks all its blocks by hand without a
 * layout for the stack. A snapshot enters through CompactOverlaySections::setSnapshot(), goes to
 * the status, chat and events sections, and only then does layoutBlocks() decide which blocks show
 * and how high they are, because it asks those sections for heights that depend on their content.
 * Resizing and a language change run the same layoutBlocks() on the stored snapshot. The widgets
 * share one view context by reference, so it has to outlive them.
 */
#include "app/windowing/compact_overlay_sections.h"

#include "app/windowing/compact_overlay_lists.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int overlayChipGap = 8;
constexpr int overlayChipDot = 8;

// Compares the exact, case-sensitive text; a platform with another status, an empty one included,
// gets no chip.
bool isActiveOverlayStatus(const QString &status)
{
    return status == QStringLiteral("connected") || status == QStringLiteral("reconnecting");
}

} // namespace

// --- Chip -----------------------------------------------------------------------

CompactOverlayPlatformStatusChip::CompactOverlayPlatformStatusChip(const CompactOverlayViewContext &context,
                                                                   QColor color, QString text, double fontScale,
                                                                   QWidget *parent)
    : QWidget(parent), _context(context), _color(std::move(color)), _text(std::move(text)), _fontScale(fontScale)
{
}

// Both sizeHint() and paintEvent() take the font from here, so the text is drawn at the size it
// was measured.
QFont CompactOverlayPlatformStatusChip::chipFont() const
{
    return _context.font(_context.theme.textTheme().labelSmall.withWeight(700), _fontScale);
}

QSize CompactOverlayPlatformStatusChip::sizeHint() const
{
    // The width adds up what paintEvent() draws: 10 left of the dot, 8 for the dot, 6 before the
    // text, 12 after it. A text 50 wide gives 86. Change these numbers in both methods together.
    const QFontMetrics metrics(chipFont());
    // The taller of the padded text and the scaled minimum wins: at scale 1.5 a font 20 high needs
    // 30, but the minimum gives 36.
    const int height = std::max(metrics.height() + 10, int(std::round(24 * _fontScale)));
    return {10 + overlayChipDot + 6 + metrics.horizontalAdvance(_text) + 12, height};
}

void CompactOverlayPlatformStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the 1 px border on pixel centres, so it stays sharp
    // and is not cut off at the widget's edge.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    QColor tint = _color;
    tint.setAlphaF(0.18f);
    painter.fillPath(path, tint);
    QColor border = _color;
    border.setAlphaF(0.4f);
    // No brush is set yet, so drawPath() adds just the outline over the tint. The dot below needs
    // the reverse, a brush and no pen, and the text then needs a pen again.
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawEllipse(QRectF(10, (height() - overlayChipDot) / 2.0, overlayChipDot, overlayChipDot));
    painter.setFont(chipFont());
    painter.setPen(_context.theme.palette().textPrimary);
    painter.drawText(QRect(10 + overlayChipDot + 6, 0, width() - 10 - overlayChipDot - 6, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// --- Status section ----------------------------------------------------------------

CompactOverlayStatusSection::CompactOverlayStatusSection(const CompactOverlayViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    // Built with this as parent, the layout becomes the section's own layout(), which
    // setSnapshot() fills and layoutBlocks() asks for a height. It must exist before either runs.
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, overlayChipGap, overlayChipGap, this);
    wrap->setContentsMargins(0, 0, 0, 0);
}

// Keeps the snapshot's order. layoutBlocks() uses the same filter to decide whether the counters
// show, so that decision agrees with the chips that exist.
QList<CompactOverlayPlatformEntry> CompactOverlayStatusSection::activePlatforms(const CompactOverlaySnapshot &snapshot)
{
    QList<CompactOverlayPlatformEntry> active;
    for (const CompactOverlayPlatformEntry &platform : snapshot.platforms)
        if (isActiveOverlayStatus(platform.status))
            active.append(platform);
    return active;
}

QString CompactOverlayStatusSection::chipText(const CompactOverlayPlatformEntry &platform)
{
    // Availability decides, not the number: an available count of 0 is still shown as "0", while
    // an unavailable one leaves the label alone.
    return platform.viewersAvailable ? platform.label + QStringLiteral("  ") + QString::number(platform.viewers)
                                     : platform.label;
}

QList<CompactOverlayPlatformStatusChip *> CompactOverlayStatusSection::chips() const
{
    return findChildren<CompactOverlayPlatformStatusChip *>(Qt::FindDirectChildrenOnly);
}

void CompactOverlayStatusSection::setSnapshot(const CompactOverlaySnapshot &snapshot)
{
    const QList<CompactOverlayPlatformEntry> active = activePlatforms(snapshot);
    // Chips are rebuilt only when a platform entry or the scale differs, so a snapshot with
    // nothing but new messages leaves them in place. The starting scale of -1 differs from any
    // clamped scale, which lets the first such snapshot through.
    if (active == _shown && snapshot.preferences.fontScale == _fontScale)
        return;
    _shown = active;
    _fontScale = snapshot.preferences.fontScale;
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here, the widget first because it is reached through the item.
    while (QLayoutItem *item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CompactOverlayPlatformEntry &platform : active) {
        auto *chip = new CompactOverlayPlatformStatusChip(_context, compactOverlayPlatformColor(platform.platform),
                                                          chipText(platform), _fontScale, this);
        layout()->addWidget(chip);
        chip->show(); // measured now, not on a later turn
    }
}

// --- Empty message -----------------------------------------------------------------

CompactOverlayEmptyMessage::CompactOverlayEmptyMessage(const CompactOverlayViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
}

QString CompactOverlayEmptyMessage::text() const { return _context.text("ui.enableAtLeastOneOverlayBlockIn_49e824"); }

QSize CompactOverlayEmptyMessage::sizeHint() const
{
    const QFontMetrics metrics(_context.theme.font(_context.theme.textTheme().bodyMedium));
    // The text wraps at 260 wide. The 32 and 24 added below are twice the 16 and 12 that
    // paintEvent() takes off again, so a text of 240 by 40 gives a box of 272 by 64.
    const QRect box = metrics.boundingRect(QRect(0, 0, 260, 400), Qt::AlignCenter | Qt::TextWordWrap, text());
    return {box.width() + 32, box.height() + 24};
}

void CompactOverlayEmptyMessage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // layoutBlocks() gives this widget the full width, so the box is centred at its hinted size,
    // and shrunk to the widget when that is smaller.
    const QSize hint = sizeHint().boundedTo(size());
    const QRectF box(QPointF((width() - hint.width()) / 2.0, (height() - hint.height()) / 2.0), hint);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    painter.fillPath(path, QColor(255, 255, 255, 18));
    painter.setPen(QColor(255, 255, 255, 30));
    painter.drawPath(path);
    painter.setFont(_context.theme.font(_context.theme.textTheme().bodyMedium));
    painter.setPen(_context.theme.palette().textMuted);
    painter.drawText(box.adjusted(16, 12, -16, -12), Qt::AlignCenter | Qt::TextWordWrap, text());
}

// --- Sections --------------------------------------------------------------------------

CompactOverlaySections::CompactOverlaySections(const CompactOverlayViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _status(new CompactOverlayStatusSection(context, this)),
      _chat(new CompactOverlayChatSection(context, this)), _divider(new QWidget(this)),
      _events(new CompactOverlayEventsSection(context, this)), _empty(new CompactOverlayEmptyMessage(context, this))
{
    _divider->setObjectName(QStringLiteral("compact_overlay_divider"));
    // A plain QWidget paints no background of its own under this parent; the fill makes it use the
    // Window colour set below.
    _divider->setAutoFillBackground(true);
    QPalette palette = _divider->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 28));
    _divider->setPalette(palette);
    for (QWidget *block : {static_cast<QWidget *>(_status), static_cast<QWidget *>(_chat), _divider,
                           static_cast<QWidget *>(_events), static_cast<QWidget *>(_empty)})
        block->hide();
}

void CompactOverlaySections::setSnapshot(const CompactOverlaySnapshot &snapshot)
{
    // Stored first because layoutBlocks() reads the preferences and lists from _snapshot, also on
    // later resizes.
    _snapshot = snapshot;
    _status->setSnapshot(snapshot);
    _chat->setSnapshot(snapshot);
    _events->setSnapshot(snapshot);
    layoutBlocks();
}

void CompactOverlaySections::retranslate()
{
    _events->retranslate();
    // The empty message reads its text when it is measured and drawn.
    _empty->updateGeometry();
    _empty->update();
    // Texts in another language can need another height, so the blocks are measured again.
    layoutBlocks();
}

void CompactOverlaySections::resizeEvent(QResizeEvent *) { layoutBlocks(); }

// Places the blocks from top to bottom with y as the next free row. Events get their height first,
// within _eventsLimit, and chat takes what is left. For a height of 400 with a 24 high chip row,
// chat and events that fill their limit of 140, the chat starts at 36 and is 212 high, the divider
// line lies at 254 and the events start at 260.
void CompactOverlaySections::layoutBlocks()
{
    const CompactOverlayPreferences &preferences = _snapshot.preferences;
    const bool locked = preferences.locked;
    const bool hasCounters =
        preferences.showCounters && !CompactOverlayStatusSection::activePlatforms(_snapshot).isEmpty();
    // A block that is switched on but has no entries takes no room, and it does not bring up the
    // empty message either.
    const bool hasChat = preferences.showChat && !_snapshot.messages.isEmpty();
    const bool hasEvents = preferences.showEvents && !_snapshot.events.isEmpty();
    const bool hasContent = hasChat || hasEvents;
    const bool anyBlockOn = preferences.showCounters || preferences.showChat || preferences.showEvents;
    const double available = height();
    const int width = this->width();
    for (QWidget *block : {static_cast<QWidget *>(_status), static_cast<QWidget *>(_chat), _divider,
                           static_cast<QWidget *>(_events), static_cast<QWidget *>(_empty)})
        block->hide();
    // Everything is hidden and the limit cleared before the early return, so a widget without
    // height keeps no block or limit from an earlier pass.
    _eventsLimit = 0;
    if (!std::isfinite(available) || available <= 0)
        return;

    const double statusReserve = hasCounters ? preferences.fontScale * 42 + 12 : (locked && hasContent ? 54 : 0);
    const double dividerReserve = hasChat && hasEvents ? 12 : 0;
    const double chatReserve = hasChat ? preferences.fontScale * 44 : 0;
    _eventsLimit = hasChat ? 0.35 * available : available;
    // The reserves win over the 35 % share when height is short. At scale 1 with counters, chat
    // and events they take 54 + 12 + 44 = 110: a height of 150 leaves 40, below the share of 52.5,
    // and a height of 100 gives 0.
    _eventsLimit = std::max(0.0, std::min(_eventsLimit, available - statusReserve - dividerReserve - chatReserve));

    int y = 0;
    if (locked && !hasCounters && hasContent)
        y += hotspotReserve; // the strip beside the unlock handle stays empty
    if (hasCounters) {
        // In locked mode the chips wrap before the handle's strip: a width of 300 leaves them 246.
        // Their height is measured for that narrower width.
        const int statusWidth = std::max(0, width - (locked ? hotspotReserve : 0));
        const int statusHeight = _status->layout()->heightForWidth(statusWidth);
        _status->setGeometry(0, y, statusWidth, statusHeight);
        _status->show();
        y += statusHeight;
        if (hasContent)
            y += gap;
    }
    // Rounding down keeps the whole-pixel height within the limit: a limit of 52.5 allows 52.
    // Events that need less get only what they need.
    const int eventsHeight =
        hasEvents && _eventsLimit > 0 ? std::min(_events->preferredHeight(width), int(std::floor(_eventsLimit))) : 0;
    const int dividerHeight = hasChat && hasEvents ? gap : 0;
    if (hasChat) {
        const int chatHeight = std::max(0, height() - y - dividerHeight - eventsHeight);
        _chat->setGeometry(0, y, width, chatHeight);
        _chat->show();
        y += chatHeight;
    }
    if (dividerHeight > 0) {
        _divider->setGeometry(0, y + dividerHeight / 2, width, 1);
        _divider->show();
        y += dividerHeight;
    }
    if (eventsHeight > 0) {
        _events->setGeometry(0, y, width, eventsHeight);
        _events->show();
    }
    // In locked mode the widget stays blank instead. With all blocks off y is still 0, so the
    // message is centred in the whole widget.
    if (!hasContent && !anyBlockOn && !locked) {
        _empty->setGeometry(0, y, width, std::max(0, height() - y));
        _empty->show();
    }
}

#include "moc_compact_overlay_sections.cpp"
