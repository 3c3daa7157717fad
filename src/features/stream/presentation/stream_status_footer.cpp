/*
 * Builds the bottom strip of the stream workspace from a moderator presence part and a summary
 * part. StreamStatusFooter listens for the facade's changed signal, folds a burst of changes into
 * one queued sync(), and hands the online moderators to the presence part while the summary part
 * reads the facade itself. The presence part turns the list into chips, which share its
 * open-moderation callback. Geometry takes a separate path: resizes and setSideLayout() both end
 * in relayout(), which places the two frames. The view context is held by reference throughout, so
 * it must outlive these widgets.
 */
#include "features/stream/presentation/stream_status_footer.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/domain/stream_viewer_text.h"
#include "features/stream/presentation/stream_footer_part_surface.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_summary_progress.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

StreamModeratorChip::StreamModeratorChip(const StreamViewContext &context, const WorkspaceOnlineModerator &moderator,
                                         std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _context(context), _shownName(streamShortenedByCodePoints(moderator.name, maxNameCodePoints)),
      _onTap(std::move(onTap))
{
    // The tooltip keeps the unshortened name and is also the source for accessibleFacts(), so
    // changing it changes what assistive technology reads.
    setToolTip(moderator.name);
    setCursor(Qt::PointingHandCursor);
    const QFontMetrics metrics(context.theme.font(context.theme.textTheme().labelSmall.withWeight(600)));
    // The first 16 px hold the dot and its gap, matching the text offset in paintEvent(), and 2 px
    // are spare. A name 60 px wide gives a 78 px chip; from 142 px on the width stays at maxWidth.
    setFixedSize(std::min(maxWidth, 8 + 8 + metrics.horizontalAdvance(_shownName) + 2), 24);
}

void StreamModeratorChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor success = _context.theme.palette().success;
    const QPointF dot(4, height() / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(streamWithAlpha(success, 0.24));
    painter.drawEllipse(dot, 6, 6);
    painter.setBrush(success);
    painter.drawEllipse(dot, 4, 4);
    painter.setFont(_context.theme.font(_context.theme.textTheme().labelSmall.withWeight(600)));
    painter.setPen(_context.theme.palette().textPrimary);
    const QRectF text(16, 0, width() - 16, height());
    // Shortening by code points does not bound the pixel width, so wide glyphs can still exceed
    // the capped chip. At 160 px the text has 144 px and is elided to fit them.
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(_shownName, Qt::ElideRight, static_cast<int>(text.width())));
}

void StreamModeratorChip::mouseReleaseEvent(QMouseEvent *event)
{
    // The event stays accepted, so Qt does not pass it on to the parent presence widget, whose
    // handler would run the same callback a second time.
    if (event->button() == Qt::LeftButton && _onTap)
        _onTap();
}

LumoraAccessibleFacts StreamModeratorChip::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = toolTip();
    return facts;
}

void StreamModeratorChip::accessiblePress(int item)
{
    // Only a negative item stands for pressing the chip itself; other values do nothing.
    if (item < 0 && _onTap)
        _onTap();
}

StreamModeratorPresence::StreamModeratorPresence(const StreamViewContext &context,
                                                 std::function<void()> onOpenModeration, QWidget *parent)
    : QWidget(parent), _context(context), _onOpenModeration(std::move(onOpenModeration))
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    // The right margin keeps the row clear of the chevron drawn in paintEvent(): 16 px of edge, 16
    // px of icon and 16 px of space before it.
    row->setContentsMargins(16, 0, 48, 0);
    row->setSpacing(8);
    _shield = new LumoraSvgIcon(QStringLiteral("assets/svg/shield.svg"), 16, std::nullopt, this);
    row->addWidget(_shield);
    auto *title = new LumoraText(context.theme, context.tr(QStringLiteral("ui.moderators_6a847e")),
                                 [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
                                 LumoraTextColor::primary, this);
    row->addWidget(title);
    _noOne = new LumoraText(context.theme, context.tr(QStringLiteral("ui.noOneOnline_10d2e1")),
                            [](const LumoraTextTheme &t) { return t.labelSmall; },
                            [](const LumoraTheme &t) { return LumoraWorkspacePalette::resolve(t).mutedForeground; },
                            this);
    row->addWidget(_noOne, 1);
    _chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    // The trailing stretch takes the spare width and keeps the chips packed to the left.
    // setModerators() inserts in front of it.
    chipRow->addStretch(1);
    row->addWidget(_chips, 1);
    // _shownModerators is still unset here, so even this empty list gets past the equality check
    // and sets the first label visibility and shield colour.
    setModerators({});
}

namespace {

bool sameOnlineModerators(const QList<WorkspaceOnlineModerator> &a, const QList<WorkspaceOnlineModerator> &b)
{
    // Passing both end iterators makes lists of different length compare unequal without reading
    // past the shorter one. Order counts too: the same two moderators swapped are a different list
    // and cause a rebuild.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const WorkspaceOnlineModerator &x, const WorkspaceOnlineModerator &y) {
                          return x.id == y.id && x.name == y.name && x.avatarUrl == y.avatarUrl;
                      });
}

} // namespace

void StreamModeratorPresence::setModerators(const QList<WorkspaceOnlineModerator> &moderators)
{
    // The optional tells "nothing shown yet" apart from "an empty list is shown"; only the latter
    // may skip the work for an empty list.
    if (_shownModerators && sameOnlineModerators(*_shownModerators, moderators))
        return;
    _shownModerators = moderators;
    auto *chipRow = static_cast<QHBoxLayout *>(_chips->layout());
    for (StreamModeratorChip *chip : chips()) {
        chipRow->removeWidget(chip);
        chip->hide();
        // Detaching takes the old chip out of chips() at once, as that searches the direct
        // children of _chips. deleteLater() then postpones destruction until control is back in
        // the event loop, which matters if the update was reached from the chip's own tap handler.
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    int at = 0;
    // Counting up from 0 keeps the chips in list order and ahead of the stretch: three moderators
    // take positions 0 to 2 and the stretch moves to 3.
    for (const WorkspaceOnlineModerator &moderator : moderators)
        chipRow->insertWidget(at++, new StreamModeratorChip(_context, moderator, _onOpenModeration, _chips));
    // The label and the chip container occupy the same stretchable place in the row, so exactly
    // one of them is left unhidden.
    _noOne->setVisible(moderators.isEmpty());
    _chips->setVisible(!moderators.isEmpty());
    _shield->setColor(moderators.isEmpty() ? LumoraWorkspacePalette::resolve(_context.theme.theme()).mutedForeground
                                           : _context.theme.accent());
}

QList<StreamModeratorChip *> StreamModeratorPresence::chips() const
{
    QList<StreamModeratorChip *> shown;
    for (StreamModeratorChip *chip : _chips->findChildren<StreamModeratorChip *>(Qt::FindDirectChildrenOnly))
        shown.append(chip);
    return shown;
}

bool StreamModeratorPresence::showsNoOneOnline() const
{
    // isHidden() reflects the explicit show or hide choice, so the answer holds even while the
    // footer itself is not on screen; isVisible() would be false then.
    return !_noOne->isHidden();
}

QColor StreamModeratorPresence::shieldColor() const
{
    // Gives an invalid QColor when the icon has no colour set.
    return _shield->color().value_or(QColor());
}

LumoraAccessibleFacts StreamModeratorPresence::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = lumoraShownText(*this);
    // The part is presented as one button, yet the chips are listed as kept children because each
    // is a button of its own.
    facts.leaf = true;
    for (StreamModeratorChip *chip : chips())
        facts.keptChildren.append(chip);
    return facts;
}

void StreamModeratorPresence::accessiblePress(int item)
{
    if (item < 0 && _onOpenModeration)
        _onOpenModeration();
}

void StreamModeratorPresence::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStreamFooterPartSurface(painter, rect(), _context.theme,
                                 LumoraWorkspacePalette::resolve(_context.theme.theme()).raisedSurface);
    const QRectF chevron(width() - 16 - 16, height() / 2.0 - 8, 16, 16);
    paintLumoraIcon(painter, chevron, QStringLiteral("assets/svg/chevron.svg"),
                    LumoraWorkspacePalette::resolve(_context.theme.theme()).mutedForeground, -90);
}

void StreamModeratorPresence::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _onOpenModeration)
        _onOpenModeration();
}

StreamStatusFooter::StreamStatusFooter(const StreamViewContext &context, std::function<void()> onOpenModeration,
                                       std::function<void()> onOpenSummarySettings, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setFixedHeight(footerHeight);
    // Both parts start without a parent; the branches below give them one, either through a panel
    // or directly.
    _presence = new StreamModeratorPresence(context, std::move(onOpenModeration));
    _summary = new StreamSummaryProgress(context, std::move(onOpenSummarySettings));
    // Under the separated look each part is a card like the panels above.
    const bool separated = context.theme.workspaceTheme().separatedPanels;
    if (separated) {
        LumoraWorkspacePanel::Options options;
        options.padding = QMarginsF();
        _presenceFrame = new LumoraWorkspacePanel(context.theme, _presence, options, this);
        _summaryFrame = new LumoraWorkspacePanel(context.theme, _summary, options, this);
    } else {
        _presence->setParent(this);
        _summary->setParent(this);
        // Without panels the frames are the parts themselves, so relayout() and the geometry
        // getters can work on frames under both looks.
        _presenceFrame = _presence;
        _summaryFrame = _summary;
    }
    connect(&context.facade, &StreamWorkspaceFacade::changed, this, &StreamStatusFooter::scheduleSync);
    sync();
}

void StreamStatusFooter::scheduleSync()
{
    // One pending flag covers a whole burst: thirty changes before the event loop runs queue one
    // call. A direct sync() in between clears the flag, and the queued call then finds nothing to
    // do.
    if (_syncPending)
        return;
    _syncPending = true;
    QPointer<StreamStatusFooter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->_syncPending)
                self->sync();
        },
        Qt::QueuedConnection);
}

void StreamStatusFooter::setSideLayout(double sideWidth, double sideGap)
{
    _sideWidth = sideWidth;
    _sideGap = sideGap;
    relayout();
}

void StreamStatusFooter::sync()
{
    // Cleared before the work, so a change signalled while the parts update can queue another
    // pass.
    _syncPending = false;
    _presence->setModerators(_context.facade.onlineModerators());
    _summary->sync();
}

QRect StreamStatusFooter::presenceGeometry() const
{
    return _presenceFrame->geometry();
}

QRect StreamStatusFooter::summaryGeometry() const
{
    return _summaryFrame->geometry();
}

// Side mode applies when the side width exceeds its gap. With a footer of 1200, a side width of
// 360 and a gap of 8, presence gets 832 px and the summary starts at 840 and ends at 1200.
// Otherwise the width is split around the separator: at 1000 px under the flat look, presence gets
// 499, the divider sits at 499, and the summary gets the 500 px from there on.
void StreamStatusFooter::relayout()
{
    const int w = width();
    if (_sideWidth > _sideGap) {
        const int summaryWidth = static_cast<int>(std::round(_sideWidth));
        const int gap = static_cast<int>(std::round(_sideGap));
        const int presenceWidth = std::max(0, w - summaryWidth - gap);
        _presenceFrame->setGeometry(0, 0, presenceWidth, footerHeight);
        _summaryFrame->setGeometry(presenceWidth + gap, 0, summaryWidth, footerHeight);
        return;
    }
    const bool separated = _context.theme.workspaceTheme().separatedPanels;
    const int separator = separated ? static_cast<int>(std::round(_context.theme.workspaceTheme().panelGap)) : 1;
    const int half = std::max(0, (w - separator) / 2);
    _presenceFrame->setGeometry(0, 0, half, footerHeight);
    // Taking the remainder instead of a second half gives the pixel lost in integer division to
    // the summary, so the two parts fill the width.
    _summaryFrame->setGeometry(half + separator, 0, w - half - separator, footerHeight);
}

void StreamStatusFooter::resizeEvent(QResizeEvent *)
{
    relayout();
}

void StreamStatusFooter::paintEvent(QPaintEvent *)
{
    // The 1 px divider between the halves under the flat look.
    if (_context.theme.workspaceTheme().separatedPanels || _sideWidth > _sideGap)
        return;
    QPainter painter(this);
    // QRect::right() is the last column inside the rectangle, so one more is the column relayout()
    // left free.
    const int x = _presenceFrame->geometry().right() + 1;
    painter.fillRect(QRect(x, 0, 1, footerHeight), LumoraWorkspacePalette::resolve(_context.theme.theme()).divider);
}

#include "moc_stream_status_footer.cpp"
