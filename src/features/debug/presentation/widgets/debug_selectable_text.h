#pragma once

#include "ui/design_system/theme/lumora_text_theme.h"

#include <QLabel>

#include <functional>

class LumoraTheme;
class LumoraThemeScope;

// Plain text the developer can select and copy (ids, paths, errors), in a
// style of the type scale and a theme colour, restyled with the theme.
class DebugSelectableText final : public QLabel {
    Q_OBJECT

public:
    using Style = std::function<LumoraTextStyle(const LumoraTextTheme &)>;
    using Color = std::function<QColor(const LumoraTheme &)>;

    DebugSelectableText(LumoraThemeScope &theme, const QString &text, Style style, Color color,
                        QWidget *parent = nullptr);

    void setTextColor(Color color);

private:
    void restyle();

    LumoraThemeScope &_theme;
    Style _style;
    Color _color;
};
