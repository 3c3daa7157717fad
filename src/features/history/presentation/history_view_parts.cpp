/*
 * Small building blocks for the history views: platform icons, a header divider, a strip that
 * scrolls sideways and a bordered panel that can act as a button. The divider and the panel look
 * up their colours on each paint and merely repaint when the theme changes, so they store none.
 * The strip is filled through add and then closed with finish, which fixes its height.
 */
#include "features/history/presentation/history_view_parts.h"

#include "core/sessions/domain/platform_stream.h"
#include "features/stream/domain/stream_platform_logo.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QPainter>

#include <QtMath>

#include <algorithm>
#include <cstdlib>

// Gives each platform once, sorted by its displayed label rather than by stream order: streams
// labelled B, A and B give A, B. A session without streams gives an empty list.
QList<StreamPlatform> historySessionPlatforms(const LumoraSession &session)
{
    QList<StreamPlatform> platforms;
    for (const PlatformStream &stream : session.platformStreams())
        if (!platforms.contains(stream.platform()))
            platforms.append(stream.platform());
    std::sort(platforms.begin(), platforms.end(),
              [](StreamPlatform a, StreamPlatform b) { return displayLabel(a) < displayLabel(b); });
    return platforms;
}

QWidget *newHistoryPlatformIcon(StreamPlatform platform, qreal size, QWidget *parent)
{
    auto *icon = new LumoraSvgIcon(streamPlatformLogoAsset(platform), size, streamPlatformColor(platform), parent);
    // Rounded up so that a fractional size is not cut off: 16.5 gets a 17 px widget.
    icon->setFixedSize(qCeil(size), qCeil(size));
    icon->setAccessibleName(displayLabel(platform));
    return icon;
}

HistoryHeaderDivider::HistoryHeaderDivider(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    // The width includes the gaps: 8 px, the 1 px line painted at x = 8, and 8 px more make 17.
    setFixedSize(17, 20);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void HistoryHeaderDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = LumoraWorkspacePalette::resolve(_theme.theme()).divider;
    // Scales the palette's own opacity instead of replacing it: 0.5 becomes 0.36.
    color.setAlphaF(color.alphaF() * 0.72);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(8, 0, 1, 20), 0.5, 0.5);
}

HistoryHeaderStrip::HistoryHeaderStrip(LumoraThemeScope &theme, QWidget *parent) : QScrollArea(parent)
{
    _row = new QWidget;
    _layout = new QHBoxLayout(_row);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Holds the row at its natural width, so a narrow strip scrolls its parts instead of squeezing
    // them.
    _layout->setSizeConstraint(QLayout::SetFixedSize);
    setUpLumoraScrollArea(*this, theme, _row, false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HistoryHeaderStrip::add(QWidget *part)
{
    _layout->addWidget(part, 0, Qt::AlignVCenter);
}

// Call this after the last add: the height is fixed from the row as it stands, and a taller part
// added later needs another call.
void HistoryHeaderStrip::finish()
{
    _row->adjustSize();
    setFixedHeight(_row->sizeHint().height());
    updateGeometry();
}

QSize HistoryHeaderStrip::sizeHint() const { return _row->sizeHint(); }

// A minimum width of 0 lets the window become narrower than the row, while the height is never
// given up.
QSize HistoryHeaderStrip::minimumSizeHint() const { return {0, _row->sizeHint().height()}; }

void HistoryHeaderStrip::wheelEvent(QWheelEvent *event)
{
    // Prefers the pixel distance and falls back on the wheel's angle where the device reports
    // none.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    // Only a sideways turn is the strip's; the list scrolls on the rest.
    if (delta.x() == 0 || std::abs(delta.y()) > std::abs(delta.x())) {
        event->ignore();
        return;
    }
    QScrollBar *bar = horizontalScrollBar();
    const int before = bar->value();
    bar->setValue(before - delta.x());
    // The bar stops at its ends: at value 0 a delta of 30 asks for -30 and stays at 0. The event
    // is then ignored, so that a parent can use it.
    if (bar->value() == before)
        event->ignore();
    else
        event->accept();
}

HistoryPanel::HistoryPanel(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void HistoryPanel::setAccentBorder(bool accent)
{
    _accent = accent;
    update();
}

void HistoryPanel::setClickable(bool clickable)
{
    _clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HistoryPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraWorkspacePalette workspace = LumoraWorkspacePalette::resolve(_theme.theme());
    const qreal radius = _theme.workspaceTheme().panelRadius > 0 ? _theme.workspaceTheme().panelRadius : 14;
    painter.setPen(QPen(_accent ? _theme.accent() : workspace.divider, 1));
    painter.setBrush(workspace.panelSurface);
    // The half pixel inset centres the 1 px border on whole pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

LumoraAccessibleFacts HistoryPanel::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = _clickable ? QAccessible::Button : QAccessible::Pane;
    return facts;
}

// Pressing through accessibility follows the same conditions as a click: clickable and with a
// handler set. Items numbered 0 and up are ignored.
void HistoryPanel::accessiblePress(int item)
{
    if (item < 0 && _clickable && onTap)
        onTap();
}

void HistoryPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the panel cancels the click. The handler must leave the panel alive, since
    // the base class still handles the event afterwards.
    if (_clickable && onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap();
    QWidget::mouseReleaseEvent(event);
}
