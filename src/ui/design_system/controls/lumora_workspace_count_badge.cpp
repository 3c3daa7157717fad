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
    for (char digit = '0'; digit <= '9'; ++digit)
        _figures[static_cast<std::size_t>(digit - '0')] = lumoraPreparedLine(QString(QLatin1Char(digit)), _font);
    _figures[10] = lumoraPreparedLine(QStringLiteral("-"), _font);
    // Measured as strings, so the font's letter spacing is in.
    for (std::size_t i = 0; i < _figures.size(); ++i)
        _figureAdvances[i] = metrics.horizontalAdvance(_figures[i].text());
}

std::size_t LumoraWorkspaceCountBadge::figureIndex(QChar character)
{
    const char16_t code = character.unicode();
    return code >= u'0' && code <= u'9' ? static_cast<std::size_t>(code - u'0') : 10;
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
    const QString number = text();
    qreal width = 0;
    for (const QChar character : number)
        width += _figureAdvances[figureIndex(character)];
    QPointF at(pill.center().x() - width / 2, pill.center().y() - _textHeight / 2);
    for (const QChar character : number) {
        const std::size_t index = figureIndex(character);
        painter.drawStaticText(at, _figures[index]);
        at.rx() += _figureAdvances[index];
    }
}

#include "moc_lumora_workspace_count_badge.cpp"
