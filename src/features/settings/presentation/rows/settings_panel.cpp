/*
 * Builds a card from a section title and a body, and paints the rounded background behind them.
 * Colours and corner radius are read from the theme at each paint, so a theme change only requests
 * a repaint. Emphasis changes both the fill and the border but not the layout.
 */
#include "features/settings/presentation/rows/settings_panel.h"

#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/theme/lumora_metric_themes.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Mixes each channel as top * a + bottom * (1 - a) and keeps the bottom colour's alpha; the top
// colour's own alpha is ignored. With alpha 0.04, a red of 1.0 over 0.5 gives 0.04 + 0.48 = 0.52.
// Clamping alpha keeps the result between the two colours.
QColor settingsPanelOver(const QColor &top, qreal alpha, const QColor &bottom)
{
    const qreal a = std::clamp(alpha, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)), bottom.alphaF());
}

} // namespace

// A null body is replaced by an empty widget, so the layout and body() have one to use.
SettingsPanel::SettingsPanel(LumoraThemeScope &theme, Options options, QWidget *parent)
    : QWidget(parent), _theme(theme), _title(options.title), _emphasized(options.emphasized),
      _body(options.body ? options.body : new QWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    layout->addWidget(new LumoraSectionTitle(theme, options.title, options.description, options.trailing));
    layout->addSpacing(24);
    layout->addWidget(_body);
    // The corners outside the rounded path are not painted, so Qt must not take the widget as
    // opaque and skip drawing what lies behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
}

QColor SettingsPanel::fillColor() const
{
    const QColor surface = LumoraWorkspacePalette::resolve(_theme.theme()).panelSurface;
    return _emphasized ? settingsPanelOver(_theme.theme().accent(), 0.04, surface) : surface;
}

QColor SettingsPanel::borderColor() const
{
    return _emphasized ? _theme.theme().accent() : LumoraWorkspacePalette::resolve(_theme.theme()).divider;
}

void SettingsPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = _theme.theme().workspaceTheme().panelRadius;
    // Inset by half the pen's width, so the border is not cut off at the widget's edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, fillColor());
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(path);
}

#include "moc_settings_panel.cpp"
