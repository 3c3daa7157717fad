/*
 * Lays out and paints a text button whose look follows three animated values: hover, press and
 * enabled. State changes only set the targets of these tweens; paintEvent() reads their current
 * values to mix the colours and scale the picture. Setters that can change the size go through
 * relayout(), which also runs on a theme change, while purely visual ones just ask for a repaint.
 * The size hints and the painting share the same metrics and gap rule, so a button at its hinted
 * width has room for its whole label.
 */
#include "ui/design_system/controls/lumora_button.h"

#include "ui/design_system/controls/lumora_button_look.h"
#include "ui/design_system/controls/lumora_focus_ring.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {
constexpr qreal iconGap = 8;
}

LumoraButtonMetrics lumoraButtonMetrics(LumoraButtonSize size, const LumoraTextTheme &text)
{
    if (size == LumoraButtonSize::small)
        return {32, 8, 16, text.labelSmall.withWeight(600)};
    return {40, 12, 20, text.labelMedium.withWeight(600)};
}

LumoraGradientStops lumoraPrimaryGradient(const QColor &accent, bool hovered)
{
    const QColor hsl = accent.toHsl();
    // A grey accent has no hue and Qt reports -1 for it, which is taken as 0 here.
    const qreal h = std::max<qreal>(0, hsl.hslHueF()) * 360;
    const qreal s = hsl.hslSaturationF();
    const qreal l = hsl.lightnessF();
    // The hue wraps round the circle: 350 degrees plus 14 becomes 4. Saturation and lightness are
    // held within 0 to 1, the range fromHslF() accepts.
    const QColor end = QColor::fromHslF(static_cast<float>(std::fmod(h + 14, 360) / 360),
                                        static_cast<float>(std::clamp<qreal>(s + 0.1, 0, 1)),
                                        static_cast<float>(std::clamp<qreal>(l * (hovered ? 0.84 : 0.76), 0, 1)))
                           .toRgb();
    const QColor start = hovered ? QColor::fromHslF(static_cast<float>(h / 360), static_cast<float>(s),
                                                    static_cast<float>(std::clamp<qreal>(l + 0.025, 0, 1)))
                                       .toRgb()
                                 : accent.toRgb();
    return {start, end};
}

LumoraButton::LumoraButton(LumoraThemeScope &theme, QWidget *parent) : LumoraControl(theme, parent)
{
    _hover = new LumoraTween(*this, theme, 120ms);
    _press = new LumoraTween(*this, theme, 120ms);
    // 1 is the enabled end of the progress that the look is mixed by, so a new button does not
    // fade in from its disabled look.
    _enabled = new LumoraTween(*this, theme, 120ms, QEasingCurve::Linear, 1);
    relayout();
    connect(&theme, &LumoraThemeScope::changed, this, &LumoraButton::relayout);
}

LumoraButton::LumoraButton(LumoraThemeScope &theme, const QString &label, LumoraButtonVariant variant,
                           LumoraButtonSize size, QWidget *parent)
    : LumoraButton(theme, parent)
{
    _variant = variant;
    _size = size;
    setLabel(label);
}

qreal LumoraButton::drawnScale() const
{
    // Halfway through a press the scale is 1 - 0.04 * 0.5 = 0.98. Only the painting shrinks; the
    // widget's geometry stays as it is.
    return 1 - 0.04 * _press->value();
}

void LumoraButton::setLabel(const QString &label)
{
    if (label == _label)
        return;
    _label = label;
    // Announced after the label is stored, because accessibleFacts() takes the name from it.
    announceLumoraNameChange(this);
    relayout();
}

LumoraAccessibleFacts LumoraButton::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    if (!_label.isEmpty())
        facts.name = _label;
    return facts;
}

void LumoraButton::setLeadingIcon(const QString &asset, qreal rotationDegrees)
{
    _leadingIcon = asset;
    _leadingRotation = rotationDegrees;
    relayout();
}

void LumoraButton::setTrailingIcon(const QString &asset, qreal rotationDegrees)
{
    _trailingIcon = asset;
    _trailingRotation = rotationDegrees;
    relayout();
}

void LumoraButton::setVariant(LumoraButtonVariant variant)
{
    if (variant == _variant)
        return;
    _variant = variant;
    // The metrics depend on the size but not on the variant, so no new layout is needed.
    update();
}

void LumoraButton::setSize(LumoraButtonSize size)
{
    _size = size;
    relayout();
}

void LumoraButton::setFocusShown(bool shown)
{
    if (shown == _focusShown)
        return;
    _focusShown = shown;
    update();
}

void LumoraButton::setExpand(bool expand)
{
    _expand = expand;
    relayout();
}

void LumoraButton::relayout()
{
    // Maximum makes the size hint the upper limit, yet lets a tight layout squeeze the button down
    // to minimumSizeHint(), where the label is elided. The height is fixed in both modes.
    setSizePolicy(_expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

// Sums the icons, their gaps and, if asked, the label. Gaps count whenever a label exists, even
// with withLabel false, so the minimum width still reserves them. A medium button with a label and
// one icon needs 20 + 8 = 28 pixels besides its text.
qreal LumoraButton::contentWidth(bool withLabel) const
{
    const auto m = lumoraButtonMetrics(_size, themeScope().textTheme());
    qreal width = 0;
    const bool hasLabel = !_label.isEmpty();
    if (!_leadingIcon.isEmpty())
        width += m.iconSize + (hasLabel ? iconGap : 0);
    if (!_trailingIcon.isEmpty())
        width += m.iconSize + (hasLabel ? iconGap : 0);
    if (hasLabel && withLabel)
        width += QFontMetricsF(themeScope().font(m.labelStyle)).horizontalAdvance(_label);
    return width;
}

QSize LumoraButton::sizeHint() const
{
    const auto m = lumoraButtonMetrics(_size, themeScope().textTheme());
    // Rounded up: losing a fraction of a pixel could be enough to elide the label.
    return QSize(static_cast<int>(std::ceil(contentWidth(true) + 2 * m.horizontalPadding)),
                 static_cast<int>(m.height));
}

QSize LumoraButton::minimumSizeHint() const
{
    const auto m = lumoraButtonMetrics(_size, themeScope().textTheme());
    // Leaves room for one wide letter and the ellipsis, so that a squeezed label does not vanish
    // altogether.
    const qreal ellipsis = _label.isEmpty() ? 0 : QFontMetricsF(themeScope().font(m.labelStyle)).horizontalAdvance(QStringLiteral("W…"));
    return QSize(static_cast<int>(std::ceil(contentWidth(false) + ellipsis + 2 * m.horizontalPadding)),
                 static_cast<int>(m.height));
}

void LumoraButton::activate()
{
    emit clicked();
}

void LumoraButton::stateChanged()
{
    // Runs for a disabled button too, so the hover progress is already right when it is enabled
    // again.
    _hover->setTarget(isHovered());
    _enabled->setTarget(isEnabled());
    if (!isEnabled())
        _press->jump(0); // the disabled look wins at once
    else
        _press->setTarget(isPressed());
}

void LumoraButton::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const auto m = lumoraButtonMetrics(_size, scope.textTheme());
    const qreal radius = scope.components().controlRadius;

    const LumoraButtonLook look =
        LumoraButtonLook::textButton(scope.theme(), _variant, _hover->value(), _enabled->value());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const qreal scale = drawnScale();
    // Moves the origin to the centre and back, so that the button shrinks towards its middle
    // rather than its top-left corner.
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());

    look.paintFrame(painter, frame, radius);
    if (_focusShown && (_variant == LumoraButtonVariant::primary || _variant == LumoraButtonVariant::danger))
        paintLumoraFocusRingOnAccent(painter, look.foreground, frame, radius);
    else if (_focusShown)
        paintLumoraFocusRing(painter, scope, frame, radius);

    // One row: [leading icon + gap] label [gap + trailing icon], centred.
    const QFont font = scope.font(m.labelStyle);
    const QFontMetricsF metrics(font);
    const bool hasLabel = !_label.isEmpty();
    // With no label the gap is 0, which keeps a lone icon centred in a button that hugs its
    // content.
    const qreal gap = hasLabel ? iconGap : 0;
    const QRectF inner = frame.adjusted(m.horizontalPadding, 0, -m.horizontalPadding, 0);
    const qreal icons = (_leadingIcon.isEmpty() ? 0 : m.iconSize + gap) + (_trailingIcon.isEmpty() ? 0 : m.iconSize + gap);
    const qreal labelRoom = std::max<qreal>(0, inner.width() - icons);
    const QString text = hasLabel ? metrics.elidedText(_label, Qt::ElideRight, labelRoom) : QString();
    // Expanded, the label's box takes all the room left, so the text is centred in it and the
    // icons sit at the outer edges. Otherwise the row is only as wide as its content: a medium
    // button 200 wide has 176 inside its padding, and one leading icon with a 60 pixel label makes
    // a row of 88, which starts at 12 + (176 - 88) / 2 = 56.
    const qreal labelWidth = _expand ? labelRoom : std::min(labelRoom, metrics.horizontalAdvance(text));
    const qreal rowWidth = icons + labelWidth;
    qreal x = _expand ? inner.left() : inner.left() + (inner.width() - rowWidth) / 2;
    const qreal iconTop = frame.center().y() - m.iconSize / 2;
    if (!_leadingIcon.isEmpty()) {
        paintLumoraIcon(painter, QRectF(x, iconTop, m.iconSize, m.iconSize), _leadingIcon, look.foreground,
                        _leadingRotation);
        x += m.iconSize + gap;
    }
    if (hasLabel) {
        painter.setFont(font);
        painter.setPen(look.foreground);
        painter.drawText(QRectF(x, frame.top(), labelWidth, frame.height()), Qt::AlignCenter, text);
        x += labelWidth;
    }
    if (!_trailingIcon.isEmpty()) {
        x += gap;
        paintLumoraIcon(painter, QRectF(x, iconTop, m.iconSize, m.iconSize), _trailingIcon, look.foreground,
                        _trailingRotation);
    }
}

#include "moc_lumora_button.cpp"
