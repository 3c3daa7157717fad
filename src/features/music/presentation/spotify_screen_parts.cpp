/*
 * Builds shared pieces for settings and connection views: a row with a switch, a tinted panel and
 * a collapsible area's header. The two builder functions return a widget placed under the given
 * parent and can hand its inner control back through an optional out pointer. In both, an empty
 * callback leaves that control disabled. The panel instead takes ready-made widgets, lays them out
 * beside an icon and paints its own background from the current theme.
 */
#include "features/music/presentation/spotify_screen_parts.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace SpotifyScreenParts {

QWidget *toggleRow(const SpotifyScreenContext &context, const QString &title, const QString &description, bool value,
                   std::function<void(bool)> onChanged, LumoraSwitch **control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new LumoraText(context.theme, title, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                    LumoraTextColor::primary, row));
    auto *detail = new LumoraText(context.theme, description, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                  LumoraTextColor::muted, row);
    detail->setWrap(true);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    auto *toggle = new LumoraSwitch(context.theme, row);
    // The value is set before the signal is connected, so the initial state cannot call onChanged.
    // The enabled test must also come before the callback is moved away.
    toggle->setValue(value);
    toggle->setEnabled(bool(onChanged));
    if (onChanged)
        QObject::connect(toggle, &LumoraSwitch::changed, row, std::move(onChanged));
    layout->addWidget(toggle, 0, Qt::AlignTop);
    if (control)
        *control = toggle;
    return row;
}

// Both info and actions must be non-null; they become children of the panel, which then deletes
// them with itself.
ConnectionSurface::ConnectionSurface(LumoraThemeScope &theme, const QString &icon, const QColor &accent, QWidget *info,
                                     QWidget *actions, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);
    auto *tile = new LumoraIconTile(theme, icon, 40, 20, this);
    tile->setColor(accent);
    layout->addWidget(tile, 0, Qt::AlignVCenter);
    info->setParent(this);
    layout->addWidget(info, 1);
    // The actions keep their full labels; the information gives way.
    actions->setParent(this);
    actions->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Only direct children are pinned to their preferred width, not the parts inside them. The
    // buttons must already be in place with their labels, because the width is measured once here.
    for (QWidget *button : actions->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        button->setMinimumWidth(button->sizeHint().width());
    layout->addWidget(actions, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Colours are read at paint time, so a repaint is enough to follow a theme change.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void ConnectionSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraTheme &theme = _theme.theme();
    QColor fill = theme.accent();
    fill.setAlphaF(0.06);
    QColor border = theme.accent();
    border.setAlphaF(0.22);
    // A 1 px pen is centred on its path. With a width of 100 the box runs from 0.5 to 99.5, so the
    // stroke covers 0 to 100 and is not cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    // The surface colour goes down first and the 6% accent over it; in the other order an opaque
    // surface would hide the tint.
    painter.fillPath(path, theme.palette().surface);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

QWidget *diagnosticsHeader(const SpotifyScreenContext &context, const QString &subtitle, bool expanded,
                           std::function<void()> onToggle, LumoraButton **toggle, QWidget *parent)
{
    auto *button = new LumoraButton(context.theme,
                                    context.tr(expanded ? QStringLiteral("ui.hide_34d8b6") : QStringLiteral("ui.show_d97d1e")),
                                    LumoraButtonVariant::secondary, LumoraButtonSize::small);
    // The label and chevron angle are chosen from expanded once, 180 degrees when open and 0 when
    // closed. Nothing here updates them later, so a changed state needs a new header.
    button->setTrailingIcon(QStringLiteral("assets/svg/chevron.svg"), expanded ? 180 : 0);
    button->setEnabled(bool(onToggle));
    if (onToggle)
        QObject::connect(button, &LumoraButton::clicked, button, std::move(onToggle));
    if (toggle)
        *toggle = button;
    return new LumoraSectionTitle(context.theme, context.tr(QStringLiteral("ui.testDiagnostics_bf4a87")), subtitle,
                                  button, parent);
}

} // namespace SpotifyScreenParts

#include "moc_spotify_screen_parts.cpp"
