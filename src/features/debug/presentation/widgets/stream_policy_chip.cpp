/*
 * Paints a small label as a tinted pill whose size follows its text. Label and colour are fixed at
 * construction; the font comes from the theme through one helper, so measuring and painting agree.
 */
#include "features/debug/presentation/widgets/stream_policy_chip.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>

StreamPolicyChip::StreamPolicyChip(LumoraThemeScope &theme, const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent), _theme(theme), _label(label), _color(color)
{
    // Fixed in both directions makes layouts use sizeHint() exactly instead of stretching the
    // pill.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont StreamPolicyChip::labelFont() const { return _theme.font(_theme.textTheme().labelSmall.withWeight(800)); }

QSize StreamPolicyChip::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // Leaves 8 pixels at each side and 4 above and below: a text 40 wide and 14 high gives 56 by
    // 22.
    return QSize(metrics.horizontalAdvance(_label) + 16, metrics.height() + 8);
}

void StreamPolicyChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor fill = _color;
    fill.setAlphaF(0.12f);
    QColor border = _color;
    border.setAlphaF(0.16f);
    painter.fillPath(pill, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(pill);
    painter.setPen(_color);
    painter.setFont(labelFont());
    painter.drawText(rect(), Qt::AlignCenter, _label);
}

#include "moc_stream_policy_chip.cpp"
