/*
 * Lays out the groups of sections as captions and clickable items inside a scroll area, and paints
 * the rounded box behind them. The constructor walks the group codes in order, picks the offered
 * sections of each group and records labels and items for later lookup. The margins around the
 * scroll area and the box drawn in paintEvent use the same four constants, so the list and its
 * background stay aligned. A click on an item goes straight to the owner's callback.
 */
#include "features/settings/presentation/settings_navigation_panel.h"

#include "features/settings/presentation/settings_navigation_item.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_metric_themes.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int navigationPanelLeft = 24;
constexpr int navigationPanelTop = 16;
constexpr int navigationPanelRight = 8;
constexpr int navigationPanelBottom = 24;

} // namespace

SettingsNavigationPanel::SettingsNavigationPanel(const SettingsViewContext &context, SettingsSection current,
                                                 std::function<void(SettingsSection)> onSelect,
                                                 bool developerToolsVisible, QWidget *parent)
    : QWidget(parent), _theme(context.theme)
{
    // The outer margins come on top of the box: 24 + 224 + 8 = 256 px in all.
    setFixedWidth(navigationPanelLeft + boxWidth + navigationPanelRight);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(0);
    bool first = true;
    for (const QString &group : settingsGroupCodes()) {
        QList<SettingsSection> sections;
        for (const SettingsSection section : offeredSettingsSections(developerToolsVisible))
            if (QLatin1String(settingsSectionInfo(section).groupCode) == group)
                sections << section;
        // A group with nothing on offer gets no caption and no gap. The first flag is cleared only
        // past this point, so a skipped leading group leaves no space above the first one shown.
        if (sections.isEmpty())
            continue;
        if (!first)
            column->addSpacing(16);
        first = false;
        const QString label = settingsGroupLabelFor(group, context.translator);
        _groups << label;
        auto *caption = new LumoraText(
            context.theme, label, [](const LumoraTextTheme &styles) { return styles.labelSmall.withWeight(700); },
            LumoraTextColor::muted);
        caption->setContentsMargins(12, 0, 12, 0);
        column->addWidget(caption);
        column->addSpacing(8);
        for (const SettingsSection section : sections) {
            // Each item gets its own copy of the callback and its section, since the loop
            // variables are gone by the time of a click.
            auto *item = new SettingsNavigationItem(context.theme, section,
                                                    settingsSectionLabel(section, context.translator),
                                                    section == current, [onSelect, section] {
                                                        if (onSelect)
                                                            onSelect(section);
                                                    });
            _items << item;
            column->addWidget(item);
        }
    }
    column->addStretch();
    QScrollArea *scroll = newLumoraScrollArea(context.theme, list, true, nullptr);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the list fills its background, so the box painted by the panel
    // shows through behind the items.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(navigationPanelLeft, navigationPanelTop, navigationPanelRight, navigationPanelBottom);
    layout->addWidget(scroll);
    // Colours and radius are read from the theme on each paint, so a repaint is enough to bring
    // the box up to date.
    connect(&context.theme, &LumoraThemeScope::changed, this, [this] { update(); });
}

// Returns null for a section that was not on offer when the panel was built, such as one hidden
// with the developer tools.
SettingsNavigationItem *SettingsNavigationPanel::item(SettingsSection section) const
{
    for (SettingsNavigationItem *candidate : _items)
        if (candidate->section() == section)
            return candidate;
    return nullptr;
}

void SettingsNavigationPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraTheme &theme = _theme.theme();
    const qreal radius = theme.components().cardRadius;
    // The half pixel inset centres the 1 px border on whole pixels: the left edge moves from 24 to
    // 24.5, and the line covers 24 to 25 instead of straddling two columns.
    const QRectF box = QRectF(rect())
                           .adjusted(navigationPanelLeft, navigationPanelTop, -navigationPanelRight,
                                     -navigationPanelBottom)
                           .adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, theme.palette().surfaceRaised);
    QColor border = theme.palette().border;
    // The opacity multiplies the border colour's own alpha, so a translucent border stays
    // translucent.
    border.setAlphaF(static_cast<float>(border.alphaF() * theme.components().cardBorderOpacity));
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

#include "moc_settings_navigation_panel.cpp"
