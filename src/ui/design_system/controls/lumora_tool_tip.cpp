#include "ui/design_system/controls/lumora_tool_tip.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace {
constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 6;
constexpr int anchorGap = 6;
} // namespace

LumoraToolTip::LumoraToolTip(LumoraThemeScope &theme, QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), _theme(theme)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        if (isVisible()) {
            resize(sizeHint());
            update();
        }
    });
}

void LumoraToolTip::setText(const QString &text)
{
    _text = text;
    if (isVisible()) {
        resize(sizeHint());
        update();
    }
}

QSize LumoraToolTip::sizeHint() const
{
    const auto &tip = _theme.theme().tooltip();
    const QFontMetricsF metrics(_theme.font(tip.textStyle));
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(_text) + 2 * horizontalPadding)),
                 static_cast<int>(std::ceil(tip.textStyle.lineHeight() + 2 * verticalPadding)));
}

void LumoraToolTip::showBelow(QWidget *anchor)
{
    const QSize size = sizeHint();
    QPoint pos = anchor->mapToGlobal(QPoint(anchor->width() / 2 - size.width() / 2, anchor->height() + anchorGap));
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        if (pos.y() + size.height() > area.bottom())
            pos.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - anchorGap - size.height());
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    setGeometry(QRect(pos, size));
    show();
    raise();
}

void LumoraToolTip::paintEvent(QPaintEvent *)
{
    const auto &tip = _theme.theme().tooltip();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = std::min<qreal>(tip.radius, height() / 2.0);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, tip.background);
    painter.setPen(tip.textColor);
    painter.setFont(_theme.font(tip.textStyle));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, _text);
}

#include "moc_lumora_tool_tip.cpp"
