#include "ui/design_system/controls/lumora_workspace_count_badge.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

LumoraWorkspaceCountBadge::LumoraWorkspaceCountBadge(LumoraThemeScope &theme, int count, QWidget *parent)
    : QWidget(parent), _theme(theme), _count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        restyle();
        updateGeometry();
        update();
    });
}

void LumoraWorkspaceCountBadge::restyle()
{
    const LumoraTextStyle style = _theme.textTheme().labelSmall.withWeight(600);
    _font = _theme.font(style);
    _lineHeight = style.lineHeight();
    // Placed as a centred line of the font is: the laid-out text's own
    // height is rounded up.
    const QFontMetricsF metrics(_font);
    _textHeight = metrics.height();
    _digitWidth = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        _digitWidth = std::max(_digitWidth, metrics.horizontalAdvance(QLatin1Char(digit)));
    _signWidth = metrics.horizontalAdvance(QLatin1Char('-'));
    _label = QStaticText();
}

const QStaticText &LumoraWorkspaceCountBadge::label()
{
    // Laid out once per number and font: a busy chat's count changes at
    // every message and the badge paints it several times a second.
    const QString number = text();
    if (_label.text() != number)
        _label = lumoraPreparedLine(number, _font);
    return _label;
}

void LumoraWorkspaceCountBadge::setCount(int count)
{
    // Set again on every change of its list (a busy chat's at every
    // message): the same count measures and paints nothing again.
    if (count == _count)
        return;
    const QSize before = sizeHint();
    _count = count;
    // Its row is laid out again only when the number's width changes.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void LumoraWorkspaceCountBadge::setBackground(std::function<QColor()> fill)
{
    _background = std::move(fill);
    setAttribute(Qt::WA_OpaquePaintEvent, static_cast<bool>(_background));
    update();
}

QSize LumoraWorkspaceCountBadge::sizeHint() const
{
    // Each digit takes the widest digit's place, as figures of one width
    // would: a count that moves at every message keeps its pill (and the
    // header around it) still until it gains a digit.
    const QString number = text();
    const qsizetype digits = std::count_if(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); });
    const qreal width = digits * _digitWidth + (number.size() - digits) * _signWidth;
    return QSize(static_cast<int>(std::ceil(width + 16)), static_cast<int>(std::ceil(_lineHeight + 8)));
}

void LumoraWorkspaceCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(rect());
    if (_background)
        painter.fillRect(rect(), _background());
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumoraWorkspacePalette::resolve(_theme.theme()).pressedSurface);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(_font);
    painter.setPen(LumoraWorkspacePalette::resolve(_theme.theme()).mutedForeground);
    const QStaticText &number = label();
    const qreal width = number.size().width();
    painter.drawStaticText(QPointF(pill.center().x() - width / 2, pill.center().y() - _textHeight / 2), number);
}

#include "moc_lumora_workspace_count_badge.cpp"
