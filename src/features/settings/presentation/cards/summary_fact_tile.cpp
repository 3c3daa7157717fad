/*
 * Builds one tile, an icon beside a muted label over a bold value, in a box whose two colours are
 * computed from whichever theme the box passes in. The texts are kept as members because the
 * getters hand them out, which lets a caller change the value later without making a new tile.
 */
#include "features/settings/presentation/cards/summary_fact_tile.h"

#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.72 gives
// 0.36.
QColor summaryFactWithAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

SummaryFactTile::SummaryFactTile(LumoraThemeScope &theme, const QString &icon, const QString &label,
                                 const QString &value, QWidget *parent)
    : SettingsBox(
          theme,
          [](const LumoraTheme &current) {
              return summaryFactWithAlpha(LumoraWorkspacePalette::resolve(current).raisedSurface, 0.72);
          },
          [](const LumoraTheme &current) { return summaryFactWithAlpha(current.accent(), 0.04); }, 12, parent),
      _icon(icon),
      _label(new LumoraText(
          theme, label, [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted)),
      _value(new LumoraText(
          theme, value, [](const LumoraTextTheme &styles) { return styles.labelLarge.withWeight(700); },
          LumoraTextColor::primary))
{
    setMinimumWidth(176);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 14, 10);
    row->setSpacing(8);
    row->addWidget(new LumoraIconTile(theme, icon, 34, 16));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_label);
    texts->addWidget(_value);
    row->addLayout(texts, 1);
}

#include "moc_summary_fact_tile.cpp"
