/*
 * Paints one navigation row, an icon and an elided label over a rounded fill, and runs the owner's
 * callback when activated. Selection is fixed at construction, so showing another selected row
 * means building new items. Hover changes drive a short tween whose value sets the strength of the
 * fill at paint time. Colours, radius and font are read from the theme at each paint.
 */
#include "features/settings/presentation/settings_navigation_item.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_metric_themes.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>

using namespace std::chrono_literals;

namespace {

QColor navigationItemAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

// Mixes the top colour into the bottom one and keeps the bottom's alpha, since both ends of the
// blend carry it. With a bottom channel of 100 and a top one of 200, 0.08 gives 108.
QColor navigationItemOver(const QColor &top, qreal alpha, const QColor &bottom)
{
    return lerpColor(bottom, QColor(top.red(), top.green(), top.blue(), bottom.alpha()), alpha);
}

} // namespace

SettingsNavigationItem::SettingsNavigationItem(LumoraThemeScope &theme, SettingsSection section, QString label,
                                               bool selected, std::function<void()> onTap, QWidget *parent)
    : LumoraControl(theme, parent), _section(section), _label(std::move(label)), _selected(selected),
      _onTap(std::move(onTap)), _hover(new LumoraTween(*this, theme, 120ms))
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(_label);
}

LumoraAccessibleFacts SettingsNavigationItem::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.selectable = true;
    facts.selected = _selected;
    return facts;
}

void SettingsNavigationItem::activate()
{
    if (_onTap)
        _onTap();
}

void SettingsNavigationItem::stateChanged()
{
    // Only the target is set here; background() reads the tween's running value, so the fill fades
    // instead of jumping.
    _hover->setTarget(isHovered());
}

QColor SettingsNavigationItem::background() const
{
    const LumoraTheme &theme = themeScope().theme();
    const LumoraPalette &palette = theme.palette();
    if (_selected)
        return navigationItemOver(theme.accent(), 0.08, palette.surfaceHover);
    // At a hover value of 0 the fill is fully transparent, and at 1 it reaches the theme's hover
    // opacity.
    return navigationItemAlpha(palette.surfacePressed, theme.components().hoverOpacity * _hover->value());
}

void SettingsNavigationItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraTheme &theme = themeScope().theme();
    const LumoraPalette &palette = theme.palette();
    const qreal radius = theme.components().controlRadius;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, background());

    const QRectF icon(12, (height() - 16) / 2.0, 16, 16);
    paintLumoraIcon(painter, icon, QString::fromLatin1(settingsSectionInfo(_section).icon),
                    _selected ? theme.accent() : palette.textMuted);
    const LumoraTextStyle style = theme.textTheme().labelLarge.withWeight(_selected ? 600 : 500);
    const QFont font = theme.font(style);
    painter.setFont(font);
    painter.setPen(_selected ? palette.textPrimary : palette.textMuted);
    // The icon ends at 12 + 16 = 28, so the text starts at 36 and stops 12 px before the right
    // edge. A row 208 px wide leaves 160 px for the label, and a longer one is cut with an
    // ellipsis.
    const QRectF text(icon.right() + 8, 0, width() - icon.right() - 8 - 12, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(_label, Qt::ElideRight, static_cast<int>(text.width())));
}

#include "moc_settings_navigation_item.cpp"
