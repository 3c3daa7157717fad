/*
 * Shows text in a label whose font and colour come from two callbacks, run once at construction
 * and again at each theme change.
 */
#include "features/settings/presentation/rows/settings_selectable_text.h"

#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

SettingsSelectableText::SettingsSelectableText(LumoraThemeScope &theme, const QString &text, Style style, Color color,
                                               QWidget *parent)
    : QLabel(text, parent), _theme(theme), _style(std::move(style)), _color(std::move(color))
{
    setWordWrap(true);
    // Without this the label would guess the format and could render text that looks like HTML as
    // markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    restyle();
    connect(&theme, &LumoraThemeScope::changed, this, &SettingsSelectableText::restyle);
}

// Neither callback is checked before it is called, so both must be set.
void SettingsSelectableText::restyle()
{
    setFont(_theme.font(_style(_theme.textTheme())));
    // Starting from the current palette keeps its other roles, such as the selection highlight.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, _color(_theme.theme()));
    colors.setColor(QPalette::Text, _color(_theme.theme()));
    setPalette(colors);
}

#include "moc_settings_selectable_text.cpp"
