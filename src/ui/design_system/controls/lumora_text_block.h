#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

// A paragraph of text wrapped at word boundaries to a width, with a fixed
// line height (the type scale's height factor times the size), for controls
// that draw wrapped text themselves.
class LumoraTextBlock {
public:
    LumoraTextBlock(const QString &text, const QFont &font, qreal lineHeight);
    ~LumoraTextBlock();
    LumoraTextBlock(const LumoraTextBlock &) = delete;
    LumoraTextBlock &operator=(const LumoraTextBlock &) = delete;

    // Lays the text out for `width`; returns the height.
    // Where each line sits across the width (left by default).
    void setAlignment(Qt::Alignment alignment);
    qreal layout(qreal width);
    qreal height() const { return _height; }
    int lineCount() const { return _lines; }
    // The width of the widest line when nothing wraps.
    qreal naturalWidth() const;
    void draw(QPainter &painter, const QPointF &topLeft, const QColor &color) const;

private:
    QString _text;
    QFont _font;
    qreal _lineHeight;
    std::unique_ptr<QTextLayout> _layout;
    qreal _height = 0;
    int _lines = 0;
};
