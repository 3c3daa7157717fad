/*
 * Draws a tinted label and, once it is given an action, lets a click or assistive technology run
 * it. Text and fill both derive from the tone, while the room before the label comes from one
 * helper that measuring and painting share. Because of that, the size hint and the painted text
 * must use the same font, paddings and leading width, or labels get cut short. Setters that can
 * change the width call updateGeometry() as well as update().
 */
#include "ui/design_system/controls/lumora_chip.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal paddingX = 8;
constexpr qreal paddingY = 4;
constexpr qreal iconSize = 16;
constexpr qreal leadingGap = 4;
} // namespace

QString toString(LumoraChipTone tone)
{
    return QStringLiteral("LumoraChipTone.") + toName(tone);
}

QColor lumoraChipToneColor(LumoraChipTone tone, const LumoraTheme &theme)
{
    const LumoraPalette &p = theme.palette();
    switch (tone) {
    case LumoraChipTone::neutral: return p.textMuted;
    case LumoraChipTone::accent: return theme.accent();
    case LumoraChipTone::success: return p.success;
    case LumoraChipTone::warning: return p.warning;
    case LumoraChipTone::danger: return p.danger;
    case LumoraChipTone::info: return p.info;
    }
    // Reached only by a value outside the enumeration, which gets the neutral colour.
    return p.textMuted;
}

qreal lumoraChipToneFillAlpha(LumoraChipTone tone)
{
    return tone == LumoraChipTone::neutral ? 0.04 : 0.08;
}

LumoraChip::LumoraChip(LumoraThemeScope &theme, const QString &label, LumoraChipTone tone, QWidget *parent)
    : QWidget(parent), _theme(theme), _label(label), _tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A theme change can alter the label font and so the size hint, which is why the layout is
    // told before the repaint.
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QColor LumoraChip::toneColor() const
{
    return lumoraChipToneColor(_tone, _theme.theme());
}

QColor LumoraChip::fillColor() const
{
    return withAlpha(toneColor(), lumoraChipToneFillAlpha(_tone));
}

void LumoraChip::setLabel(const QString &label)
{
    const bool renamed = label != _label;
    _label = label;
    updateGeometry();
    update();
    // The announcement comes after the label is stored, so a listener that asks for the facts gets
    // the new name. Setting an equal label announces nothing.
    if (renamed)
        announceLumoraNameChange(this);
}

void LumoraChip::setOnPressed(std::function<void()> action)
{
    _onPressed = std::move(action);
    // An empty function turns the chip back into plain text: the arrow returns, and
    // accessibleFacts() reports StaticText again because it tests the action on each call.
    setCursor(_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

LumoraAccessibleFacts LumoraChip::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = _onPressed ? QAccessible::Button : QAccessible::StaticText;
    facts.name = _label.isEmpty() ? toolTip() : _label;
    facts.leaf = true;
    return facts;
}

void LumoraChip::accessiblePress(int item)
{
    // Only a negative item runs the action; an item index of 0 or more is ignored, as the chip is
    // reported as a leaf.
    if (item < 0 && _onPressed)
        _onPressed();
}

void LumoraChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the chip before letting go cancels the click, since the release point must lie
    // inside it.
    if (_onPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        _onPressed();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LumoraChip::setTone(LumoraChipTone tone)
{
    _tone = tone;
    update();
}

void LumoraChip::setIcon(const QString &asset)
{
    _icon = asset;
    updateGeometry();
    update();
}

void LumoraChip::setLeading(QWidget *leading)
{
    // Without this return, setting the same widget again would schedule the deletion of the widget
    // that is to be kept.
    if (_leading == leading)
        return;
    if (_leading)
        _leading->deleteLater();
    _leading = leading;
    if (_leading) {
        _leading->setParent(this);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        _leading->show();
    }
    // Placed here too, because no resize event follows when the chip's size stays the same.
    placeLeading();
    updateGeometry();
    update();
}

qreal LumoraChip::leadingWidth() const
{
    // The leading widget is tested before the icon, the same precedence that sizeHint() and
    // paintEvent() follow.
    if (_leading)
        return _leading->sizeHint().width() + leadingGap;
    if (!_icon.isEmpty())
        return iconSize + leadingGap;
    return 0;
}

QSize LumoraChip::sizeHint() const
{
    const LumoraTextStyle style = _theme.textTheme().labelSmall.withWeight(600);
    const qreal text = QFontMetricsF(_theme.font(style)).horizontalAdvance(_label);
    qreal content = style.lineHeight();
    if (_leading)
        content = std::max<qreal>(content, _leading->sizeHint().height());
    else if (!_icon.isEmpty())
        content = std::max(content, iconSize);
    // Rounded up so that the label is not elided at its own hint. With an icon and a text 30.2
    // wide, 16 + 20 + 30.2 = 66.2 becomes 67; painting then leaves 67 - 28 - 8 = 31 for the text,
    // where 66 would leave only 30.
    return QSize(static_cast<int>(std::ceil(2 * paddingX + leadingWidth() + text)),
                 static_cast<int>(std::ceil(2 * paddingY + content)));
}

void LumoraChip::resizeEvent(QResizeEvent *)
{
    placeLeading();
}

void LumoraChip::placeLeading()
{
    if (!_leading)
        return;
    const QSize size = _leading->sizeHint();
    _leading->setGeometry(static_cast<int>(paddingX), (height() - size.height()) / 2, size.width(), size.height());
}

void LumoraChip::paintEvent(QPaintEvent *)
{
    const QColor tone = toneColor();
    const qreal radius = _theme.components().controlRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    const QRectF frame(rect());
    // Capping the radius at half the height turns a low chip into a pill: at a height of 24 the
    // radius is at most 12.
    painter.drawRoundedRect(frame, std::min(radius, frame.height() / 2), std::min(radius, frame.height() / 2));
    qreal x = paddingX;
    if (!_leading && !_icon.isEmpty())
        paintLumoraIcon(painter, QRectF(x, (height() - iconSize) / 2, iconSize, iconSize), _icon, tone);
    x += leadingWidth();
    const LumoraTextStyle style = _theme.textTheme().labelSmall.withWeight(600);
    const QFont font = _theme.font(style);
    painter.setFont(font);
    painter.setPen(tone);
    const QRectF textRect(x, 0, std::max<qreal>(0, width() - x - paddingX), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(_label, Qt::ElideRight, textRect.width()));
}

#include "moc_lumora_chip.cpp"
