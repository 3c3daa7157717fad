/*
 * Draws a square check box whose looks all follow four tweens: checked colours, mark opacity,
 * hover and enabled. The state hooks only set tween targets, and painting only reads the tweens'
 * present values, never the value or hover state itself. A look that depends on some new state
 * therefore needs a target set in a hook as well as a colour mixed while painting.
 */
#include "ui/design_system/controls/lumora_checkbox.h"

#include "ui/design_system/controls/lumora_button_look.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

using namespace std::chrono_literals;

namespace {
constexpr qreal boxSize = 20;
constexpr qreal boxRadius = 4;
constexpr qreal markSize = 16;
} // namespace

LumoraCheckbox::LumoraCheckbox(LumoraThemeScope &theme, QWidget *parent) : LumoraToggleControl(theme, parent)
{
    _checked = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _mark = new LumoraTween(*this, theme, 120ms);
    _hover = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _enabled = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic, 1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LumoraAccessibleFacts LumoraCheckbox::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraToggleControl::accessibleFacts();
    facts.role = QAccessible::CheckBox;
    return facts;
}

void LumoraCheckbox::valueChanged(bool value)
{
    // The bool becomes a target of 0 or 1. Both tweens start together, but the mark's runs 120 ms
    // against 180 ms, so the mark settles before the box colours do.
    _checked->setTarget(value);
    _mark->setTarget(value);
}

qreal LumoraCheckbox::checkOpacity() const
{
    return _mark->value();
}

QSize LumoraCheckbox::sizeHint() const
{
    return QSize(static_cast<int>(boxSize), static_cast<int>(boxSize));
}

void LumoraCheckbox::stateChanged()
{
    _hover->setTarget(isHovered());
    _enabled->setTarget(isEnabled());
}

void LumoraCheckbox::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const LumoraPalette &p = scope.palette();
    const qreal hover = _hover->value();
    const qreal checked = _checked->value();
    const qreal enabled = _enabled->value();

    const QColor uncheckedFill = lumoraMixColor(p.surfaceHover, p.surfacePressed, hover);
    const QColor checkedFill = alphaBlend(withAlpha(scope.accent(), 0.72), p.surfaceHover);
    // Mixed from the inside out: hover shades the unchecked fill, checked replaces that with the
    // accent fill, and enabled decides how much of the result shows over the faded disabled fill.
    // At checked = 1 the hover shade has dropped out entirely.
    const QColor fill = lumoraMixColor(withAlpha(p.surfaceHover, 0.56),
                                       lumoraMixColor(uncheckedFill, checkedFill, checked), enabled);
    const QColor plainBorder = lumoraMixColor(p.border, p.borderStrong, hover);
    // The accent border only while checked and enabled.
    const QColor border = lumoraMixColor(plainBorder, withAlpha(scope.accent(), 0.56), checked * enabled);
    const QColor mark = lumoraMixColor(p.textMuted, p.textPrimary, enabled);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame((width() - boxSize) / 2, (height() - boxSize) / 2, boxSize, boxSize);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half-pixel inset keeps the 1 px pen inside the frame: the path runs from 0.5 to 19.5, so
    // the stroke covers 0 to 20. The radius shrinks by the same half pixel to keep the outer
    // corner at 4.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), boxRadius - 0.5, boxRadius - 0.5);
    if (_mark->value() > 0) {
        painter.setOpacity(_mark->value());
        const QRectF markRect(frame.center().x() - markSize / 2, frame.center().y() - markSize / 2, markSize,
                              markSize);
        paintLumoraIcon(painter, markRect, lumoraIconAsset(QStringLiteral("check")), mark);
        painter.setOpacity(1);
    }
}

#include "moc_lumora_checkbox.cpp"
