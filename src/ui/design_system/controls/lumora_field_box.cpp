/*
 * Draws the frame of a picker field and leaves what is inside to callbacks from its owner, which
 * supply the painting, the size hint and the value read aloud.
 */
#include "ui/design_system/controls/lumora_field_box.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

// Both callbacks are called without a check, so they must not be empty.
LumoraFieldBox::LumoraFieldBox(LumoraThemeScope &theme, PaintContent paintContent, SizeHintOf sizeHintOf,
                               QWidget *parent)
    : LumoraControl(theme, parent), _paintContent(std::move(paintContent)), _sizeHintOf(std::move(sizeHintOf))
{
    // The height is pinned, so only the width of the owner's size hint has an effect in a layout.
    setFixedHeight(40);
}

void LumoraFieldBox::describe(QString label, std::function<QString()> valueOf)
{
    _label = std::move(label);
    _valueOf = std::move(valueOf);
}

LumoraAccessibleFacts LumoraFieldBox::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    // Without a label the name from LumoraControl stays.
    if (!_label.isEmpty())
        facts.name = _label;
    facts.value = _valueOf ? _valueOf() : QString();
    return facts;
}

void LumoraFieldBox::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = scope.components().controlRadius;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(scope.palette().border, 1));
    painter.setBrush(scope.palette().surfaceHover);
    painter.drawRoundedRect(frame, radius, radius);
    painter.save();
    // Runs after the frame so the content lies on top of it. The callback starts with the border
    // pen, the fill brush and antialiasing still set.
    _paintContent(painter);
    painter.restore();
}

#include "moc_lumora_field_box.cpp"
