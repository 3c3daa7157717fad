/*
 * Paints a one-pixel line across or down its widget in the theme's divider colour. The direction
 * fixes the thickness and lets the length expand, and the indent shortens the line at its start
 * only.
 */
#include "ui/design_system/controls/lumora_workspace_divider.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace std::chrono_literals;

LumoraWorkspaceDivider::LumoraWorkspaceDivider(LumoraThemeScope &theme, bool vertical, qreal indent, QWidget *parent)
    : QWidget(parent), _theme(theme), _vertical(vertical), _indent(indent)
{
    if (vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // A repaint is enough, as the theme changes the colour but not the size.
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

QColor LumoraWorkspaceDivider::lineColor() const
{
    const QColor divider = LumoraWorkspacePalette::resolve(_theme.theme()).divider;
    return _theme.workspaceTheme().separatedPanels ? withAlpha(divider, 0.24) : divider;
}

void LumoraWorkspaceDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int start = qRound(_indent);
    // With an indent of 12, a horizontal divider 200 wide paints from x = 12 for 188 pixels; the
    // skipped part shows what lies beneath.
    const QRect line = _vertical ? QRect(0, start, 1, height() - start) : QRect(start, 0, width() - start, 1);
    painter.fillRect(line, lineColor());
}

#include "moc_lumora_workspace_divider.cpp"
