/*
 * Provides the layout and painting shared by the editor sections: a spaced stack, an inset panel
 * and a divider. The two painted widgets read the palette at each paint and repaint when the theme
 * scope changes, so the scope must outlive them.
 */
#include "features/widgets/presentation/widgets/widget_editor_group.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

WidgetEditorGroup::WidgetEditorGroup(const QList<QWidget *> &children, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *child : children)
        layout->addWidget(child);
    // Decided once from the list given here; a widget added to the layout later would stay
    // invisible at size zero.
    if (children.isEmpty())
        setFixedSize(0, 0);
}

WidgetInsetSurface::WidgetInsetSurface(LumoraThemeScope &theme, QWidget *child, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(child);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void paintWidgetInsetSurface(QWidget &widget, const LumoraThemeScope &theme)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.palette().surfaceHover;
    // Scales the palette's own alpha instead of replacing it: 0.5 becomes 0.12.
    fill.setAlphaF(fill.alphaF() * 0.24f);
    QColor border = theme.palette().border;
    border.setAlphaF(border.alphaF() * 0.56f);
    QPainterPath path;
    // Half a pixel inwards puts the 1 px border fully inside the widget: at a width of 100 the
    // path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    path.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), widgetInsetSurfaceRadius,
                        widgetInsetSurfaceRadius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

void WidgetInsetSurface::paintEvent(QPaintEvent *) { paintWidgetInsetSurface(*this, _theme); }

WidgetSettingDivider::WidgetSettingDivider(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setFixedHeight(9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void WidgetSettingDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor line = _theme.palette().border;
    line.setAlphaF(line.alphaF() * 0.4f);
    painter.fillRect(QRect(0, 4, width(), 1), line);
}

#include "moc_widget_editor_group.cpp"
