/*
 * Draws a radio button whose dot and border colour follow two tweens, one for selection and one
 * for hover. A press doesn't select it: activate() emits a signal, and the selection changes when
 * setSelected is called. From there the dot's tween gets its new target and assistive technology
 * is told.
 */
#include "ui/design_system/controls/lumora_radio.h"

#include "ui/design_system/controls/lumora_button_look.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

using namespace std::chrono_literals;

namespace {
constexpr qreal ringSize = 20;
constexpr qreal dotSize = 8;
} // namespace

LumoraRadio::LumoraRadio(LumoraThemeScope &theme, QWidget *parent) : LumoraControl(theme, parent)
{
    _dot = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _hover = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateCursor();
}

void LumoraRadio::setSelected(bool selected)
{
    // Setting the same state again starts no animation and announces nothing.
    if (selected == _selected)
        return;
    // Stored before the announcement, so a reader that asks for accessibleFacts() in response gets
    // the new state.
    _selected = selected;
    _dot->setTarget(selected);
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true on deselecting as well.
    changed.checked = true;
    announceLumoraStateChange(this, changed);
}

LumoraAccessibleFacts LumoraRadio::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.role = QAccessible::RadioButton;
    facts.checkable = true;
    facts.checked = _selected;
    return facts;
}

qreal LumoraRadio::dotDiameter() const
{
    return dotSize * _dot->value();
}

QSize LumoraRadio::sizeHint() const
{
    return QSize(static_cast<int>(ringSize), static_cast<int>(ringSize));
}

void LumoraRadio::activate()
{
    emit selected();
}

void LumoraRadio::stateChanged()
{
    _hover->setTarget(isHovered());
}

void LumoraRadio::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const LumoraPalette &p = scope.palette();
    const QColor plainBorder = lumoraMixColor(p.border, p.borderStrong, _hover->value());
    // Starts from the hover colour, so hover and selection can animate at the same time without a
    // jump in the border.
    const QColor border = lumoraMixColor(plainBorder, scope.accent(), _dot->value());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame((width() - ringSize) / 2, (height() - ringSize) / 2, ringSize, ringSize);
    painter.setPen(QPen(border, 1));
    painter.setBrush(p.surfaceHover);
    // A 1 px pen straddles the outline, so the half-pixel inset makes a 19 px ellipse whose stroke
    // fills exactly the 20 px frame.
    painter.drawEllipse(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal dot = dotDiameter();
    if (dot > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scope.accent());
        // drawEllipse takes radii here: halfway through the tween the diameter is 4, so the radius
        // is 2.
        painter.drawEllipse(frame.center(), dot / 2, dot / 2);
    }
}

#include "moc_lumora_radio.cpp"
