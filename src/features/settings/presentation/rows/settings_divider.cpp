/*
 * Draws a line of fixed height that takes the width it is offered.
 */
#include "features/settings/presentation/rows/settings_divider.h"

#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

SettingsDivider::SettingsDivider(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
}

void SettingsDivider::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, so the theme handler only has to request a repaint
    // and no colour is stored.
    QPainter(this).fillRect(rect(), _theme.theme().palette().border);
}

#include "moc_settings_divider.cpp"
