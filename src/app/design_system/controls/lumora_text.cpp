/*
 * Draws themed text in one of two ways: a single elided line, or a wrapped LumoraTextBlock kept
 * for the last width asked for. Style and colour are functions evaluated against the current theme
 * at each use. Changes that affect measuring go through restyle(), which drops the block; colour
 * and alignment only need a repaint.
 */
#include "app/design_system/controls/lumora_text.h"

#include "app/design_system/controls/lumora_text_block.h"
#include "app/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LumoraText::LumoraText(LumoraThemeScope &theme, const QString &text, Style style, Color color, QWidget *parent)
    : QWidget(parent), _theme(theme), _text(text), _style(std::move(style)), _color(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&_theme, &LumoraThemeScope::changed, this, &LumoraText::restyle);
}

LumoraText::~LumoraText() = default;

void LumoraText::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    restyle();
}

void LumoraText::setStyle(Style style)
{
    _style = std::move(style);
    restyle();
}

void LumoraText::setColor(Color color)
{
    _color = std::move(color);
    update();
}

void LumoraText::setWrap(bool wrap)
{
    _wrap = wrap;
    // Qt layouts consult heightForWidth() only when the size policy carries this flag.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    restyle();
}

void LumoraText::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

QFont LumoraText::textFont() const
{
    return _theme.font(_style(_theme.textTheme()));
}

QColor LumoraText::textColor() const
{
    return _color(_theme.theme());
}

qreal LumoraText::lineHeight() const
{
    return _style(_theme.textTheme()).lineHeight();
}

void LumoraText::restyle()
{
    // The block was built from the old text, font and line height, so it cannot be reused. Width
    // -1 marks that nothing is laid out.
    _block.reset();
    _blockWidth = -1;
    updateGeometry();
    update();
}

QString LumoraText::shownText() const
{
    if (_wrap)
        return _text;
    return QFontMetricsF(textFont()).elidedText(_text, Qt::ElideRight, width());
}

QSize LumoraText::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    qreal width = 0;
    // The widest line between explicit breaks decides the width: "ab\nabcd" is as wide as "abcd".
    for (const QString &line : _text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    const int w = static_cast<int>(std::ceil(width));
    // Empty text measures 0, so at least 1 is passed on as the layout width.
    if (_wrap)
        return QSize(w, heightForWidth(std::max(1, w)));
    return QSize(w, static_cast<int>(std::ceil(lineHeight())));
}

QSize LumoraText::minimumSizeHint() const
{
    if (_wrap)
        return QSize(0, static_cast<int>(std::ceil(lineHeight())));
    return QSize(0, static_cast<int>(std::ceil(lineHeight())));
}

int LumoraText::heightForWidth(int width) const
{
    if (!_wrap)
        return static_cast<int>(std::ceil(lineHeight()));
    // Layout queries and painting share this one block. A different width rebuilds it, and
    // repeated calls with the same width cost nothing more.
    if (!_block || _blockWidth != width) {
        _block = std::make_unique<LumoraTextBlock>(_text, textFont(), lineHeight());
        _block->layout(width);
        _blockWidth = width;
    }
    return static_cast<int>(std::ceil(_block->height()));
}

void LumoraText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (_wrap) {
        // Called for its side effect: it makes sure _block exists and is laid out for the current
        // width, since a size query may have left it at another one.
        heightForWidth(width());
        _block->draw(painter, QPointF(0, 0), textColor());
        return;
    }
    painter.setFont(textFont());
    painter.setPen(textColor());
    painter.drawText(rect(), static_cast<int>(_alignment) | Qt::TextSingleLine, shownText());
}

QStringList lumoraMonospaceFamilies()
{
    return {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
            QStringLiteral("monospace")};
}

namespace LumoraTextColor {
// Fits LumoraText's colour parameter, which is called with the current theme whenever the colour
// is needed, so no QColor goes stale.
QColor primary(const LumoraTheme &theme)
{
    return theme.palette().textPrimary;
}
QColor muted(const LumoraTheme &theme)
{
    return theme.palette().textMuted;
}
QColor danger(const LumoraTheme &theme)
{
    return theme.palette().danger;
}
QColor accent(const LumoraTheme &theme)
{
    return theme.accent();
}
} // namespace LumoraTextColor

#include "moc_lumora_text.cpp"
