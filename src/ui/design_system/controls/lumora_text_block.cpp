#include "ui/design_system/controls/lumora_text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

LumoraTextBlock::LumoraTextBlock(const QString &text, const QFont &font, qreal lineHeight)
    : _text(text), _font(font), _lineHeight(lineHeight), _layout(std::make_unique<QTextLayout>(text, font))
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _layout->setTextOption(option);
}

LumoraTextBlock::~LumoraTextBlock() = default;

void LumoraTextBlock::setAlignment(Qt::Alignment alignment)
{
    QTextOption option = _layout->textOption();
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    _layout->setTextOption(option);
}

qreal LumoraTextBlock::layout(qreal width)
{
    _layout->beginLayout();
    _lines = 0;
    qreal y = 0;
    while (true) {
        QTextLine line = _layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y + (_lineHeight - line.height()) / 2));
        y += _lineHeight;
        ++_lines;
    }
    _layout->endLayout();
    _height = y;
    return _height;
}

qreal LumoraTextBlock::naturalWidth() const
{
    const QFontMetricsF metrics(_font);
    qreal widest = 0;
    for (const QString &line : _text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void LumoraTextBlock::draw(QPainter &painter, const QPointF &topLeft, const QColor &color) const
{
    painter.save();
    painter.setPen(color);
    _layout->draw(&painter, topLeft);
    painter.restore();
}
