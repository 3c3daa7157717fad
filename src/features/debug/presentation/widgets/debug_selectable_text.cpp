/*
 * Shows selectable, wrapping text whose font and colour come from two stored functions. Both are
 * run against the current theme on construction, after setTextColor() and whenever the theme scope
 * reports a change.
 */
#include "features/debug/presentation/widgets/debug_selectable_text.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

DebugSelectableText::DebugSelectableText(LumoraThemeScope &theme, const QString &text, Style style, Color color,
                                         QWidget *parent)
    : QLabel(text, parent), _theme(theme), _style(std::move(style)), _color(std::move(color))
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    restyle();
    // With this as context the connection ends with the label; the scope is kept by reference and
    // must outlive it.
    connect(&theme, &LumoraThemeScope::changed, this, [this] { restyle(); });
}

void DebugSelectableText::setTextColor(Color color)
{
    _color = std::move(color);
    restyle();
}

void DebugSelectableText::restyle()
{
    setFont(_theme.font(_style(_theme.textTheme())));
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, _color(_theme.theme()));
    setPalette(colors);
}

#include "moc_debug_selectable_text.cpp"
