/*
 * Paints a footer part's background as a plain rectangle, or as an anti-aliased rounded one when
 * the theme separates its panels and gives them a radius.
 */
#include "features/stream/presentation/stream_footer_part_surface.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

#include <algorithm>

void paintStreamFooterPartSurface(QPainter &painter, const QRect &rect, const LumoraThemeScope &theme,
                                  const QColor &color)
{
    const LumoraWorkspaceTheme &workspace = theme.workspaceTheme();
    if (!workspace.separatedPanels || workspace.panelRadius <= 0) {
        painter.fillRect(rect, color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // One pixel in from the panel's edge, where its border runs.
    const qreal radius = std::max<qreal>(0, workspace.panelRadius - 1);
    // With a panel radius of 8, a 100 by 30 part gets a 98 by 28 shape with radius 7.
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
