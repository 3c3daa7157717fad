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
// that draw wrapped text themselves. A line break in the text ("\n", "\r\n"
// or "\r") starts a new line. With a line limit the text stops on the last
// line allowed, which ends with an ellipsis when more text follows.
class LumoraTextBlock {
public:
    LumoraTextBlock(const QString &text, const QFont &font, qreal lineHeight);
    ~LumoraTextBlock();
    LumoraTextBlock(const LumoraTextBlock &) = delete;
    LumoraTextBlock &operator=(const LumoraTextBlock &) = delete;

    // Lays the text out for `width`; returns the height.
    // Where each line sits across the width (left by default).
    void setAlignment(Qt::Alignment alignment);
    // At most `lines` lines (0: no limit); takes effect at the next layout.
    void setMaximumLines(int lines);
    qreal layout(qreal width);
    qreal height() const { return _height; }
    int lineCount() const { return _lines; }
    // The text of each line laid out, as given (without the joiners and
    // the line breaks), the last one cut when the line limit cut the text.
    QStringList lines() const;
    // The width of the widest line when nothing wraps.
    qreal naturalWidth() const;
    void draw(QPainter &painter, const QPointF &topLeft, const QColor &color) const;

private:
    // Lays the lines out at `width`, line `narrowLine` at `narrowWidth`.
    void layoutLines(qreal width, int narrowLine, qreal narrowWidth);
    void setLaidOutText(const QString &text);
    // Keeps the first `_maximumLines` lines laid out at `width`, the last
    // one cut with an ellipsis.
    void cutToMaximumLines(qreal width);

    QString _text;
    // The text as laid out: Japanese phrases joined, breaks as line separators.
    QString _laidOut;
    int _maximumLines = 0;
    QFont _font;
    qreal _lineHeight;
    std::unique_ptr<QTextLayout> _layout;
    qreal _height = 0;
    int _lines = 0;
};
