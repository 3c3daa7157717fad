/*
 * Paints the keyboard focus ring, either along a control's edge or set in on an accent surface,
 * and finds the widget that should be seen as focused when a focus proxy holds the focus.
 */
#include "ui/design_system/controls/lumora_focus_ring.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QWidget>

#include <algorithm>

namespace {

constexpr qreal focusRingWidth = 2.0;
// How far in the ring lies on an accent surface.
constexpr qreal focusRingAccentInset = 3.0;

void paintLumoraFocusRingIn(QPainter &painter, const QColor &color, const QRectF &edge, qreal radius, qreal inset)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so the path lies half a ring width further in. Inset 0 gives
    // 1 and covers pixels 0 to 2; inset 3 gives 4 and covers 3 to 5.
    const qreal middle = inset + focusRingWidth / 2;
    // The corner shrinks with the path to stay concentric: radius 8 becomes 4 at middle 4, and
    // smaller radii stop at 0.
    const qreal rounded = std::max<qreal>(0, radius - middle);
    painter.drawRoundedRect(edge.adjusted(middle, middle, -middle, -middle), rounded, rounded);
    painter.restore();
}

} // namespace

void paintLumoraFocusRing(QPainter &painter, const LumoraThemeScope &theme, const QRectF &edge, qreal radius)
{
    paintLumoraFocusRingIn(painter, theme.accent(), edge, radius, 0);
}

void paintLumoraFocusRingOnAccent(QPainter &painter, const QColor &onAccent, const QRectF &edge, qreal radius)
{
    paintLumoraFocusRingIn(painter, onAccent, edge, radius, focusRingAccentInset);
}

// Returns the outermost ancestor below `within` whose proxy chain ends at the focused widget, or
// that widget itself if there is none. `focused` must not be null.
QWidget *lumoraFocusedBox(QWidget *focused, const QWidget *within)
{
    QWidget *box = focused;
    for (QWidget *up = focused->parentWidget(); up && up != within; up = up->parentWidget()) {
        QWidget *proxy = up->focusProxy();
        while (proxy && proxy->focusProxy())
            proxy = proxy->focusProxy();
        // The walk goes on past ancestors that do not match, so a later match further out replaces
        // an earlier one.
        if (proxy == focused)
            box = up;
    }
    return box;
}
