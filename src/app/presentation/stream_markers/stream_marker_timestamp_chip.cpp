/*
 * Draws a rounded pill with a platform's logo and a formatted offset, and makes it a clickable
 * link when the constructor finds a usable YouTube video id. That choice is made once: _link is
 * set there or stays empty, and the width, border, accessible role and activation all follow it. A
 * mouse click and a press from assistive technology both end in linkActivated; opening the address
 * is left to the listener.
 */
#include "app/presentation/stream_markers/stream_marker_timestamp_chip.h"

#include "features/stream/domain/stream_platform_logo.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "features/stream_markers/presentation/stream_marker_format.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {

constexpr qreal markerChipHeight = 26;
constexpr qreal markerChipIcon = 16;
constexpr qreal markerChipPadding = 8;
constexpr qreal markerChipGap = 6;

QFont markerChipFont(const LumoraThemeScope &theme)
{
    QFont font = theme.font(theme.textTheme().labelMedium.withWeight(600));
    return font;
}

} // namespace

StreamMarkerTimestampChip::StreamMarkerTimestampChip(LumoraThemeScope &theme,
                                                     const StreamMarkerPlatformTimestamp &timestamp, bool asLink,
                                                     const QString &linkTooltip, QWidget *parent)
    : QWidget(parent), _theme(theme), _platform(timestamp.platform),
      _offsetText(formatStreamMarkerOffset(timestamp.offset))
{
    // A missing id and one made only of spaces both become an empty string here, so either gives a
    // plain chip.
    const QString videoId = timestamp.liveSessionId.value_or(QString()).trimmed();
    if (asLink && timestamp.platform == StreamPlatform::youtube && !videoId.isEmpty()) {
        _link = streamMarkerYouTubeWatchUrl(videoId, timestamp.offset);
        setCursor(Qt::PointingHandCursor);
        setToolTip(linkTooltip);
    }
    setAccessibleName(displayLabel(timestamp.platform) + QLatin1Char(' ') + _offsetText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Colours and font are read from the theme while painting, so a repaint is enough to pick up a
    // change. The theme is held by reference and must outlive the chip.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

LumoraAccessibleFacts StreamMarkerTimestampChip::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = _link ? QAccessible::Link : QAccessible::StaticText;
    return facts;
}

void StreamMarkerTimestampChip::accessiblePress(int item)
{
    if (item < 0 && _link)
        Q_EMIT linkActivated(*_link);
}

QSize StreamMarkerTimestampChip::sizeHint() const
{
    const qreal text = QFontMetricsF(markerChipFont(_theme)).horizontalAdvance(_offsetText);
    // The parts must add up to what paintEvent lays out: 8 + 16 + 6 + text + 8, so a text 40.3
    // wide gives 78.3, rounded up to 79. A link adds a gap of 6 and its 12-wide icon.
    qreal width = markerChipPadding * 2 + markerChipIcon + markerChipGap + text;
    if (_link)
        width += markerChipGap + 12;
    return QSize(qCeil(width), qCeil(markerChipHeight));
}

void StreamMarkerTimestampChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = streamPlatformColor(_platform);
    QColor fill = color;
    fill.setAlphaF(0.08);
    QColor border = color;
    border.setAlphaF(_link ? 0.9 : 0.5);
    // The pen is centred on the outline, so the half-pixel inset keeps a 1-wide border inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, _link ? 1.5 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const qreal iconTop = (height() - markerChipIcon) / 2;
    paintLumoraIcon(painter, QRectF(markerChipPadding, iconTop, markerChipIcon, markerChipIcon),
                    streamPlatformLogoAsset(_platform), color);
    painter.setFont(markerChipFont(_theme));
    painter.setPen(_theme.palette().textPrimary);
    const qreal textLeft = markerChipPadding + markerChipIcon + markerChipGap;
    const qreal textWidth = QFontMetricsF(painter.font()).horizontalAdvance(_offsetText);
    painter.drawText(QRectF(textLeft, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _offsetText);
    if (_link)
        paintLumoraIcon(painter, QRectF(textLeft + textWidth + markerChipGap, (height() - 12) / 2, 12, 12),
                        QStringLiteral("assets/svg/external-link.svg"), color);
}

void StreamMarkerTimestampChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so
    // dragging off the chip cancels the click.
    if (_link && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT linkActivated(*_link);
    QWidget::mouseReleaseEvent(event);
}

#include "moc_stream_marker_timestamp_chip.cpp"
