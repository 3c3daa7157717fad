/*
 * Shows the summary state of the facade as one clickable strip. sync() copies the state into the
 * child widgets and then calls relayout(), which decides which of them are visible and positions
 * them by hand, without a Qt layout. A resize runs relayout() alone, since only the available room
 * has changed. Hovering sets the target of a tween, whose value backgroundColor() turns into the
 * fill colour at paint time. Nothing here subscribes to the facade, so the owner has to call
 * sync() after a change.
 */
#include "features/stream/presentation/stream_summary_progress.h"

#include "ui/design_system/controls/lumora_progress_bar.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_footer_part_surface.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QMouseEvent>
#include <QPainter>

QString StreamSummaryProgress::statusText(bool generating, bool messageMode, int collected, int threshold,
                                          int intervalMinutes)
{
    // Generating takes precedence over both trigger modes, so the counts are not shown during a
    // run.
    if (generating)
        return QStringLiteral("Generating…");
    if (messageMode)
        return QString::number(collected) + QStringLiteral(" / ") + QString::number(threshold);
    return QString::number(collected) + QStringLiteral(" · ") + QString::number(intervalMinutes) + QStringLiteral(" min");
}

StreamSummaryProgress::StreamSummaryProgress(const StreamViewContext &context, std::function<void()> onTap,
                                             QWidget *parent)
    : QWidget(parent), _context(context), _onTap(std::move(onTap)),
      _hover(new LumoraTween(*this, context.theme, std::chrono::milliseconds(120)))
{
    LumoraThemeScope &theme = context.theme;
    setCursor(Qt::PointingHandCursor);
    setToolTip(context.tr(QStringLiteral("ui.openAISummarySettings_c8afe1")));
    _icon = new LumoraSvgIcon(QStringLiteral("assets/svg/sparkle.svg"), 16, std::nullopt, this);
    _title = new LumoraText(theme, context.tr(QStringLiteral("ui.aiSummary_28890d")),
                            [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
                            LumoraTextColor::primary, this);
    _notEnabled = new LumoraText(theme, context.tr(QStringLiteral("ui.notEnabled_83383b")),
                                 [](const LumoraTextTheme &t) { return t.labelSmall; }, LumoraTextColor::muted, this);
    _intervalNote = new LumoraText(theme, context.tr(QStringLiteral("ui.timeTriggerActive_a59af5")),
                                   [](const LumoraTextTheme &t) { return t.labelSmall; }, LumoraTextColor::muted, this);
    _bar = new LumoraProgressBar(theme, 2, this);
    _status = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelSmall; },
                             LumoraTextColor::muted, this);
    _status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _chevron = new LumoraSvgIcon(QStringLiteral("assets/svg/chevron.svg"), 16,
                                 LumoraWorkspacePalette::resolve(theme.theme()).mutedForeground, this);
    _chevron->setRotation(-90);
    // The children let mouse events through, so a click anywhere on the strip arrives at this
    // widget, with its tap handler, cursor and tooltip.
    for (QWidget *child : {static_cast<QWidget *>(_icon), static_cast<QWidget *>(_title),
                           static_cast<QWidget *>(_notEnabled), static_cast<QWidget *>(_intervalNote),
                           static_cast<QWidget *>(_bar), static_cast<QWidget *>(_status),
                           static_cast<QWidget *>(_chevron)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(48);
    // Fills in the status text, colours and visibility, which are not set by the construction
    // above; all children must exist by now.
    sync();
}

bool StreamSummaryProgress::isCompact() const
{
    // The bound is exclusive: 339 px is compact, 340 px is not.
    return width() < compactBelowWidth;
}

void StreamSummaryProgress::sync()
{
    StreamWorkspaceFacade &facade = _context.facade;
    const bool enabled = facade.summaryEnabled();
    const bool messageMode = facade.summaryTriggerModeId() == QLatin1String("message_count");
    const bool generating = facade.summaryGenerationState() == QLatin1String("generating");
    _icon->setColor(enabled ? _context.theme.accent()
                            : LumoraWorkspacePalette::resolve(_context.theme.theme()).mutedForeground);
    _status->setText(statusText(generating, messageMode, facade.summaryCollectedMessages(),
                                facade.summaryMessageThreshold(), facade.summaryIntervalMinutes()));
    const bool failed = facade.summaryError().has_value();
    // An error changes only the colour; the text still shows the count or the generating state.
    // Both branches are wrapped in LumoraText::Color because a lambda and an enumerator have no
    // common type for the conditional operator.
    _status->setColor(failed ? LumoraText::Color([](const LumoraTheme &t) { return t.colorScheme().error; })
                             : LumoraText::Color(LumoraTextColor::muted));
    const int weight = generating ? 600 : 500;
    _status->setStyle([weight](const LumoraTextTheme &t) { return t.labelSmall.withWeight(weight); });
    _bar->setValue(facade.summaryProgress());
    // Needed after each state change, not just on resize: the status width comes from its size
    // hint, and visibility depends on the enabled flag and the trigger mode.
    relayout();
}

bool StreamSummaryProgress::showsProgressBar() const
{
    return !_bar->isHidden();
}

bool StreamSummaryProgress::showsStatusText() const
{
    // True whenever the strip was enabled at the last layout, as with the bar independent of
    // whether the window is on screen.
    return !_status->isHidden();
}

QString StreamSummaryProgress::shownStatusText() const
{
    // sync() sets this text even while summaries are disabled, so it can be non-empty when
    // showsStatusText() is false.
    return _status->text();
}

// Works from both ends: icon, title and the middle element run from the left up to leftEnd, while
// chevron and status are placed from the right edge. At 400 px, enabled and in message mode,
// leftEnd is 224; an 80 px title starts at 40, and the bar fills 128 to 224.
void StreamSummaryProgress::relayout()
{
    StreamWorkspaceFacade &facade = _context.facade;
    const bool enabled = facade.summaryEnabled();
    const bool messageMode = facade.summaryTriggerModeId() == QLatin1String("message_count");
    const bool compact = isCompact();
    const int h = height();
    // Centres a widget by its own preferred height: 16 px high in a 48 px strip puts it at y 16.
    // Negative widths are clamped to 0, which happens when the title uses all the room and the 8
    // px gap pushes x beyond leftEnd.
    const auto centred = [h](QWidget *widget, int x, int w) {
        const int wh = widget->sizeHint().height();
        widget->setGeometry(x, (h - wh) / 2, std::max(0, w), wh);
    };
    // The reserve covers the chevron with its margin (32), a gap of 8 and the status cap used
    // below: 118 of 132 px when compact, 166 of 176 px otherwise. Change the caps and these
    // numbers together, or the left side can run into the status. Disabled strips have no status
    // and need room for the chevron only.
    const int rightReserve = !enabled ? 36 : (compact ? 132 : 176);
    const int leftEnd = width() - rightReserve;
    centred(_icon, 16, 16);
    int x = 16 + 16 + 8;
    const int titleWidth = std::min(_title->sizeHint().width(), std::max(0, leftEnd - x));
    centred(_title, x, titleWidth);
    x += titleWidth + 8;
    // At most one of the bar, the interval note and the "not enabled" label is shown, so all three
    // can share the same x. A compact enabled strip shows none of them.
    const bool showsBar = enabled && !compact && messageMode;
    const bool showsInterval = enabled && !compact && !messageMode;
    _notEnabled->setVisible(!enabled);
    _bar->setVisible(showsBar);
    _intervalNote->setVisible(showsInterval);
    centred(_notEnabled, x, leftEnd - x);
    _bar->setGeometry(x, h / 2 - 1, std::max(0, leftEnd - x), 2);
    centred(_intervalNote, x, leftEnd - x);
    const int chevronX = width() - 16 - 16;
    centred(_chevron, chevronX, 16);
    _status->setVisible(enabled);
    if (enabled) {
        // The cap limits long texts; shorter ones take their preferred width and still end 8 px
        // before the chevron.
        const int statusWidth = std::min(_status->sizeHint().width(), compact ? 78 : 126);
        centred(_status, chevronX - 8 - statusWidth, statusWidth);
    }
}

// Interpolates each channel, alpha included, from the raised to the pressed surface: a tween value
// of 0 gives the first, 1 the second, and at 0.5 a channel going from 0.2 to 0.4 is 0.3.
QColor StreamSummaryProgress::backgroundColor() const
{
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_context.theme.theme());
    const qreal t = _hover->value();
    const QColor a = palette.raisedSurface;
    const QColor b = palette.pressedSurface;
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

void StreamSummaryProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStreamFooterPartSurface(painter, rect(), _context.theme, backgroundColor());
}

void StreamSummaryProgress::resizeEvent(QResizeEvent *)
{
    relayout();
}

void StreamSummaryProgress::enterEvent(QEnterEvent *)
{
    _hovered = true;
    _hover->setTarget(true);
}

void StreamSummaryProgress::leaveEvent(QEvent *)
{
    _hovered = false;
    _hover->setTarget(false);
}

LumoraAccessibleFacts StreamSummaryProgress::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    // The name is taken from the shown text, so it changes with the state set by sync() and
    // relayout().
    facts.name = lumoraShownText(*this);
    facts.leaf = true;
    return facts;
}

void StreamSummaryProgress::accessiblePress(int item)
{
    if (item < 0 && _onTap)
        _onTap();
}

void StreamSummaryProgress::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt keeps sending mouse events to the widget that was pressed, so the position check lets the
    // user cancel a tap by dragging off the strip before releasing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

#include "moc_stream_summary_progress.cpp"
