/*
 * Draws a themed tip in a window of its own and works out where that window goes. The text and the
 * width limit are shared state: showBelow() sets the limit from the anchor's screen, sizeHint()
 * wraps against it, and paintEvent() draws with the same font and padding. A new text or theme
 * resizes a tip on show but leaves its position alone; a hidden one is measured at its next
 * showBelow().
 */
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
    // The pointer reaches what lies under the tip, so a tip covering its anchor does not take the
    // hover from it.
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
    const qreal oneLine = metrics.horizontalAdvance(_text) + 2 * horizontalPadding;
    // Before the first showBelow() the limit is 0, which means no limit: the text is measured as
    // one line.
    if (_maxWidth <= 0 || oneLine <= _maxWidth)
        return QSize(static_cast<int>(std::ceil(oneLine)),
                     static_cast<int>(std::ceil(tip.textStyle.lineHeight() + 2 * verticalPadding)));
    // Wider than the room it has: wrapped over as many lines as it needs.
    const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, _maxWidth - 2 * horizontalPadding, 1e6),
                                                Qt::TextWordWrap | Qt::AlignHCenter, _text);
    // Counted in the font's own line spacing, then sized in the theme's line height: a wrapped
    // height of 45 at spacing 15 is 3 lines, and at line height 16 the tip is 3 * 16 + 2 * 6 = 60
    // high.
    const qreal lines = std::max<qreal>(1, std::ceil(wrapped.height() / metrics.lineSpacing()));
    return QSize(_maxWidth, static_cast<int>(std::ceil(lines * tip.textStyle.lineHeight() + 2 * verticalPadding)));
}

void LumoraToolTip::showBelow(QWidget *anchor)
{
    // Kept inside the anchor's window when it fits there (a small window
    // at the screen's edge, as the compact overlay, keeps its tips over
    // itself), and always inside the anchor's screen.
    const QRect window = anchor->window()->frameGeometry();
    const QScreen *screen = anchor->screen();
    const QRect area = screen ? screen->availableGeometry() : window;
    // Set before sizeHint() is asked, which wraps against it.
    _maxWidth = std::max(1, area.width());
    const QSize size = sizeHint();
    const QPoint anchorTop = anchor->mapToGlobal(QPoint(0, 0));
    QPoint pos(anchorTop.x() + anchor->width() / 2 - size.width() / 2, anchorTop.y() + anchor->height() + anchorGap);
    // Also keeps the clamp's bounds in order: a tip wider than the window would put the upper one
    // below the lower.
    if (size.width() <= window.width())
        pos.setX(std::clamp(pos.x(), window.left(), window.left() + window.width() - size.width()));
    if (pos.y() + size.height() > area.top() + area.height())
        pos.setY(anchorTop.y() - anchorGap - size.height());
    // The screen comes last, so it wins over the window when the window hangs partly off it.
    pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.left() + area.width() - size.width())));
    pos.setY(std::max(pos.y(), area.top()));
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
    // At most half the height, so a large theme radius ends in a pill shape.
    const qreal radius = std::min<qreal>(tip.radius, height() / 2.0);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, tip.background);
    painter.setPen(tip.textColor);
    painter.setFont(_theme.font(tip.textStyle));
    painter.drawText(QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding),
                     Qt::AlignCenter | Qt::TextWordWrap, _text);
}

#include "moc_lumora_tool_tip.cpp"
