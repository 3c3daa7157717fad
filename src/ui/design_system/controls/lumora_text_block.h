#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QTextLayout;

// Japanese has no spaces: Qt may break a line between any two kana or
// kanji, inside a word ("ウィ|ジェット") or before a verb's last kana
// ("ありませ|ん"). This joins the characters of each phrase with word
// joiners (U+2060, drawn as nothing) so that a line breaks only between
// phrases: after punctuation or a space, or where a run of hiragana (a
// particle or a word's ending) meets a kanji, katakana or Latin word. Text
// without Japanese comes back unchanged. A phrase wider than the line
// still breaks where it must.
QString lumoraJapanesePhrases(const QString &text);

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
    // The text of each line laid out, as given (without the joiners).
    QStringList lines() const;
    // The width of the widest line when nothing wraps.
    qreal naturalWidth() const;
    void draw(QPainter &painter, const QPointF &topLeft, const QColor &color) const;

private:
    // Lays the lines out at `width`, line `narrowLine` at `narrowWidth`.
    void layoutLines(qreal width, int narrowLine, qreal narrowWidth);

    QString _text;
    QFont _font;
    qreal _lineHeight;
    std::unique_ptr<QTextLayout> _layout;
    qreal _height = 0;
    int _lines = 0;
};
