/*
 * Shows or hides a content widget from clicks on a header row built from child widgets. A left
 * release on the header passes through eventFilter to toggle and on to setExpanded, which is the
 * one place that changes the state. The content appears or disappears at once, while the tween
 * turns the chevron over 180 ms.
 */
#include "features/widgets/presentation/editors/alert_compact_section.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

AlertCompactSection::AlertCompactSection(LumoraThemeScope &theme, const QString &icon, const QString &title,
                                         QWidget *content, QWidget *parent)
    : QWidget(parent), _header(new QWidget), _content(content),
      _chevron(new LumoraSvgIcon(QStringLiteral("assets/svg/chevron.svg"), 20, theme.palette().textMuted)),
      _turn(new LumoraTween(*this, theme, std::chrono::milliseconds(180), QEasingCurve::OutCubic))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    _header->setObjectName(QStringLiteral("section-header"));
    _header->setCursor(Qt::PointingHandCursor);
    _header->setAccessibleName(title);
    _header->installEventFilter(this);
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    // The icons are given a fixed color, so the handler below has to pass them the new one when
    // the theme changes.
    auto *leading = new LumoraSvgIcon(icon, 16, theme.palette().textMuted);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new LumoraText(theme, title, [](const LumoraTextTheme &t) { return t.labelLarge; },
                                  LumoraTextColor::primary),
                   1, Qt::AlignVCenter);
    row->addWidget(_chevron, 0, Qt::AlignVCenter);
    connect(&theme, &LumoraThemeScope::changed, this, [this, leading, &theme] {
        leading->setColor(theme.palette().textMuted);
        _chevron->setColor(theme.palette().textMuted);
    });
    // The tween's value is scaled to degrees: 0.5 puts the chevron at 90.
    _turn->setOnStep([this] { _chevron->setRotation(180 * _turn->value()); });
    column->addWidget(_header);
    column->addWidget(_content);
    // Matches the initial _expanded of false. setExpanded returns early when nothing changes, so
    // it would not hide the content by itself.
    _content->hide();
}

qreal AlertCompactSection::chevronRotation() const { return _chevron->rotation(); }

void AlertCompactSection::setExpanded(bool expanded)
{
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _content->setVisible(expanded);
    _turn->setTarget(expanded);
}

bool AlertCompactSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _header && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The release must land inside the header, so a press dragged off the row and let go there
        // does nothing.
        if (mouse->button() == Qt::LeftButton && _header->rect().contains(mouse->position().toPoint())) {
            toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_alert_compact_section.cpp"
