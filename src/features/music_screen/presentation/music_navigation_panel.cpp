/*
 * Draws the music section list used beside the page: headings by group, one clickable row per
 * section, all inside a scroll area. The panel walks the groups in order and gives each row a
 * callback bound to its section, so a mouse release or an accessibility press goes from the row
 * straight to the panel's onSelect. Which row is selected is decided while the panel is built and
 * has no setter, so showing another selection takes a new panel. Hover is the one state a row
 * changes by itself, and backgroundColor turns both states into the fill that paintEvent draws.
 */
#include "features/music_screen/presentation/music_navigation_panel.h"

#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_metric_themes.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Mixes each channel as under * (1 - a) + over * a and returns an opaque colour, so the alpha of
// under is dropped and the one over came with is replaced. With alpha 0.08, a channel of 0 under a
// channel of 1 becomes 0.08.
QColor musicNavigationBlend(const QColor &under, QColor over, qreal alpha)
{
    over.setAlphaF(alpha);
    const qreal a = over.alphaF();
    return QColor::fromRgbF(under.redF() * (1 - a) + over.redF() * a, under.greenF() * (1 - a) + over.greenF() * a,
                            under.blueF() * (1 - a) + over.blueF() * a);
}

} // namespace

QString musicGroupLabel(const MusicViewContext &context, const QString &group)
{
    if (group == QLatin1String("PLAYBACK"))
        return context.tr(QStringLiteral("ui.musicGroupPlayback"));
    if (group == QLatin1String("SERVICES"))
        return context.tr(QStringLiteral("ui.musicGroupServices"));
    return group;
}

QString musicSectionText(const MusicViewContext &context, const QString &text)
{
    return text.startsWith(QLatin1String("ui.")) ? context.tr(text) : text;
}

MusicNavigationItem::MusicNavigationItem(const MusicViewContext &context, MusicSection section, bool selected,
                                         std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _theme(context.theme), _section(section), _selected(selected), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("musicNav-") + toName(section));
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes Qt repaint the row on enter and leave; the _hovered flag that picks the
    // colour is set separately, in enterEvent and leaveEvent.
    setAttribute(Qt::WA_Hover);
    const MusicSectionInfo info = musicSectionInfo(section);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    const bool brand = !info.brandIcon.isEmpty();
    const QColor tint = selected ? _theme.accent() : _theme.palette().textMuted;
    row->addWidget(new LumoraSvgIcon(brand ? info.brandIcon : info.icon, 18,
                                     brand ? std::nullopt : std::optional<QColor>(tint)));
    // Kept as a member so that accessibleFacts reports exactly the text the row shows.
    _label = musicSectionText(context, info.label);
    auto *label = new LumoraText(
        _theme, _label,
        [selected](const LumoraTextTheme &t) {
            LumoraTextStyle style = t.labelLarge;
            style.weight = selected ? 600 : 500;
            return style;
        },
        LumoraTextColor::primary);
    row->addWidget(label, 1);
    if (section == MusicSection::spotify)
        row->addWidget(new LumoraChip(_theme, context.tr(QStringLiteral("ui.soon_32d3b2")), LumoraChipTone::accent));
    // A repaint is enough for the fill, because backgroundColor reads the palette anew at each
    // paint. qOverload picks the update() without arguments among its overloads.
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Selection is tested before hover, so pointing at the selected row does not change its fill. An
// idle row gets a transparent colour, which paintEvent takes as nothing to draw; both blends are
// opaque.
QColor MusicNavigationItem::backgroundColor() const
{
    const LumoraPalette &palette = _theme.palette();
    if (_selected)
        return musicNavigationBlend(palette.surfaceHover, _theme.accent(), 0.08);
    if (_hovered)
        return musicNavigationBlend(palette.surfaceRaised, palette.surfacePressed,
                                    _theme.components().hoverOpacity);
    return Qt::transparent;
}

void MusicNavigationItem::paintEvent(QPaintEvent *)
{
    const QColor fill = backgroundColor();
    if (fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, fill);
}

void MusicNavigationItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _hovered = true;
    update();
}

void MusicNavigationItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _hovered = false;
    update();
}

LumoraAccessibleFacts MusicNavigationItem::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = _label;
    facts.selectable = true;
    facts.selected = _selected;
    facts.leaf = true;
    return facts;
}

void MusicNavigationItem::accessiblePress(int item)
{
    // Only a negative item runs the tap; zero and above are ignored, in line with the row
    // describing itself as a leaf.
    if (item < 0 && _onTap)
        _onTap();
}

void MusicNavigationItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap runs on release, and only inside the row: Qt sends the release to the widget that
    // was pressed, so dragging off the row before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

// onSelect must be callable. The rows test only the wrapping lambda they are given, which is
// always set, so an empty onSelect would throw std::bad_function_call on the first tap.
MusicNavigationPanel::MusicNavigationPanel(const MusicViewContext &context, MusicSection selected,
                                           std::function<void(MusicSection)> onSelect, QWidget *parent)
    : QWidget(parent), _theme(context.theme)
{
    setObjectName(QStringLiteral("musicNavigationPanel"));
    setFixedWidth(panelWidth);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(10, 14, 10, 14);
    column->setSpacing(2);
    const QStringList groups = musicSectionGroups();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // The gap goes between groups and not above the first: two groups get one gap of 16.
        if (g > 0)
            column->addSpacing(16);
        auto *label = new LumoraText(
            _theme, musicGroupLabel(context, groups[g]),
            [](const LumoraTextTheme &t) {
                LumoraTextStyle style = t.labelSmall;
                style.weight = 700;
                return style;
            },
            LumoraTextColor::muted);
        auto *labelRow = new QHBoxLayout;
        labelRow->setContentsMargins(12, 0, 0, 6);
        labelRow->addWidget(label);
        column->addLayout(labelRow);
        for (const MusicSection section : musicSectionsOf(groups[g])) {
            // Both captures are copies: section changes with each turn of the loop, and onSelect
            // is a parameter that is gone once the constructor returns.
            auto *item = new MusicNavigationItem(context, section, section == selected,
                                                 [onSelect, section] { onSelect(section); });
            // Rows are listed in display order across all groups. The list holds plain pointers;
            // the widgets belong to their Qt parent.
            _items.append(item);
            column->addWidget(item);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    // One pixel on each side keeps the scroll area off the border that paintEvent draws.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(newLumoraScrollArea(_theme, content, true, this));
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void MusicNavigationPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts a 1 px pen on whole pixels: at width 224 the path runs from 0.5 to
    // 223.5, so the stroke covers 0 to 1 and 223 to 224 and is not cut off at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _theme.components().cardRadius,
                        _theme.components().cardRadius);
    painter.fillPath(path, _theme.palette().surface);
    painter.setPen(QPen(_theme.palette().border, 1));
    painter.drawPath(path);
}

#include "moc_music_navigation_panel.cpp"
