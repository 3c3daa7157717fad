#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class LumoraTheme;
class LumoraThemeScope;

// A plain widget filled with a colour of the theme in force, read at paint
// time so that it follows theme changes (a workspace panel's own colour is
// fixed when it is built).
class StreamThemedSurface final : public QWidget {
    Q_OBJECT
public:
    using Color = std::function<QColor(const LumoraTheme &)>;

    StreamThemedSurface(LumoraThemeScope &theme, Color color, QWidget *parent = nullptr);
    void setColor(Color color);
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    Color _color;
};

// Colour roles of the workspace palette, for StreamThemedSurface.
namespace StreamWorkspaceColor {
QColor canvas(const LumoraTheme &theme);
QColor panelSurface(const LumoraTheme &theme);
QColor raisedSurface(const LumoraTheme &theme);
QColor pressedSurface(const LumoraTheme &theme);
QColor divider(const LumoraTheme &theme);
QColor dividerStrong(const LumoraTheme &theme);
QColor mutedForeground(const LumoraTheme &theme);
} // namespace StreamWorkspaceColor
