/*
 * Sets up a fixed-size grip with an open-hand cursor, reports it as a grip to assistive technology
 * and paints its icon in the theme's muted text colour.
 */
#include "ui/design_system/controls/lumora_drag_grip.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

LumoraDragGrip::LumoraDragGrip(LumoraThemeScope &theme, const QString &tooltip, double iconSize)
    : LumoraControl(theme), _iconSize(iconSize)
{
    setFixedSize(22, 28);
    setToolTipText(tooltip);
    setCursor(Qt::OpenHandCursor);
}

LumoraAccessibleFacts LumoraDragGrip::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.role = QAccessible::Grip;
    return facts;
}

void LumoraDragGrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the icon square in the box: at size 16 it starts at x = (22 - 16) / 2 = 3 and y =
    // (28 - 16) / 2 = 6.
    paintLumoraIcon(painter,
                    QRectF((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize),
                    QStringLiteral("assets/svg/drag.svg"), themeScope().palette().textMuted);
}

#include "moc_lumora_drag_grip.cpp"
