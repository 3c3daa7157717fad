#pragma once

#include <QLabel>

#include <functional>

class LumoraTheme;
class LumoraThemeScope;
struct LumoraTextStyle;
struct LumoraTextTheme;

// Wrapped text the user can select and copy (with the platform's usual
// menu), in a style and colour of the theme in force: the voice preview's
// line and the latest summary.
class SettingsSelectableText final : public QLabel {
    Q_OBJECT

public:
    using Style = std::function<LumoraTextStyle(const LumoraTextTheme &)>;
    using Color = std::function<QColor(const LumoraTheme &)>;

    SettingsSelectableText(LumoraThemeScope &theme, const QString &text, Style style, Color color,
                           QWidget *parent = nullptr);

private:
    void restyle();

    LumoraThemeScope &_theme;
    Style _style;
    Color _color;
};
