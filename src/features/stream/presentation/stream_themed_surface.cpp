/*
 * Fills a widget with a colour computed from the theme instead of a stored one. The surface keeps
 * a colour function and calls it on each paint, so a theme change needs only a repaint. The
 * StreamWorkspaceColor functions have the matching shape, taking a theme and returning one
 * workspace palette colour.
 */
#include "features/stream/presentation/stream_themed_surface.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

StreamThemedSurface::StreamThemedSurface(LumoraThemeScope &theme, Color color, QWidget *parent)
    : QWidget(parent), _theme(theme), _color(std::move(color))
{
    // QWidget::update is overloaded; the empty qOverload picks the version without arguments,
    // which repaints the whole widget.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void StreamThemedSurface::setColor(Color color)
{
    _color = std::move(color);
    update();
}

QColor StreamThemedSurface::fillColor() const
{
    // An empty colour function is allowed and gives a transparent fill, so whatever lies behind
    // stays visible.
    return _color ? _color(_theme.theme()) : QColor(Qt::transparent);
}

void StreamThemedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
}

namespace StreamWorkspaceColor {
QColor canvas(const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).canvas; }
QColor panelSurface(const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).panelSurface; }
QColor raisedSurface(const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).raisedSurface; }
QColor pressedSurface(const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).pressedSurface; }
QColor divider(const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).divider; }
QColor dividerStrong(const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).dividerStrong; }
QColor mutedForeground(const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).mutedForeground; }
} // namespace StreamWorkspaceColor

#include "moc_stream_themed_surface.cpp"
