/*
 * Wraps a paragraph with QTextLayout and puts its lines at a fixed distance from each other. The
 * text is first prepared: Japanese phrases are joined and line breaks become separators Qt
 * understands. layout() places the lines, then either cuts the text at the line limit or tries to
 * give a lonely last word some company. Alignment and limit are set before layout(), and draw()
 * and lines() show what its last run left behind.
 */
#include "ui/design_system/controls/lumora_text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

enum class JapaneseScript { none, hiragana, katakana, kanji };

// Judges one UTF-16 unit. Punctuation such as 、 and 。 lies outside these ranges and gives none,
// which leaves the break after it open.
JapaneseScript japaneseScriptOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x3041 && u <= 0x309F)
        return JapaneseScript::hiragana;
    // Katakana with the prolonged sound mark, and the half-width forms.
    if ((u >= 0x30A0 && u <= 0x30FF) || (u >= 0xFF66 && u <= 0xFF9F))
        return JapaneseScript::katakana;
    // Kanji and the iteration mark 々.
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || u == 0x3005)
        return JapaneseScript::kanji;
    return JapaneseScript::none;
}

} // namespace

// A joiner goes between two Japanese characters unless hiragana ends there. In 設定を開く the pairs 設定,
// 定を and 開く are joined, while を to 開 is left open, so a line can break only before 開.
QString lumoraJapanesePhrases(const QString &text)
{
    static const QChar wordJoiner(0x2060);
    QString joined;
    bool japanese = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0) {
            const JapaneseScript before = japaneseScriptOf(text[i - 1]);
            const JapaneseScript after = japaneseScriptOf(text[i]);
            // Inside a phrase: between two Japanese characters, except where
            // hiragana gives way to another script.
            const bool phraseEnds = before == JapaneseScript::hiragana && after != JapaneseScript::hiragana;
            if (before != JapaneseScript::none && after != JapaneseScript::none && !phraseEnds) {
                if (!japanese) {
                    joined.reserve(text.size() * 2);
                    // The characters before the first joiner have not been copied yet, so they are
                    // taken over in one go; from here on each one is appended below.
                    joined = text.left(i);
                    japanese = true;
                }
                joined += wordJoiner;
            }
        }
        if (japanese)
            joined += text[i];
    }
    return japanese ? joined : text;
}

namespace {

// Qt's text layout breaks a line only at a line separator: a "\n" would be
// drawn as nothing, gluing the lines together.
QString textBlockLineSeparators(QString text)
{
    // The pair goes first: replaced one by one, "\r\n" would become two separators and show an
    // empty line.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

LumoraTextBlock::LumoraTextBlock(const QString &text, const QFont &font, qreal lineHeight)
    : _text(text), _laidOut(textBlockLineSeparators(lumoraJapanesePhrases(text))), _font(font),
      _lineHeight(lineHeight), _layout(std::make_unique<QTextLayout>(_laidOut, font))
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _layout->setTextOption(option);
}

void LumoraTextBlock::setLaidOutText(const QString &text)
{
    if (_layout->text() == text)
        return;
    // A QTextLayout made anew starts with default options, so the wrap mode and the alignment are
    // carried over.
    const QTextOption option = _layout->textOption();
    _layout = std::make_unique<QTextLayout>(text, _font);
    _layout->setTextOption(option);
}

void LumoraTextBlock::setMaximumLines(int lines) { _maximumLines = std::max(0, lines); }

LumoraTextBlock::~LumoraTextBlock() = default;

void LumoraTextBlock::setAlignment(Qt::Alignment alignment)
{
    QTextOption option = _layout->textOption();
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    _layout->setTextOption(option);
}

qreal LumoraTextBlock::layout(qreal width)
{
    const qreal lineWidth = std::max<qreal>(1, width);
    // An earlier cut may have left shortened text in the layout; a wider width or a higher limit
    // needs the full text back.
    setLaidOutText(_laidOut);
    layoutLines(lineWidth, -1, 0);
    if (_maximumLines > 0 && _lines > _maximumLines) {
        cutToMaximumLines(lineWidth);
        return _height;
    }
    // A last line of one word (an orphan: "first." under a whole line)
    // takes the word before it along, when the line above has one to spare
    // and the paragraph keeps its number of lines.
    if (_lines >= 2) {
        const QTextLine last = _layout->lineAt(_lines - 1);
        const QTextLine above = _layout->lineAt(_lines - 2);
        const QString text = _layout->text();
        const QString lastText = text.mid(last.textStart(), last.textLength()).trimmed();
        const QString aboveText = text.mid(above.textStart(), above.textLength()).trimmed();
        static const QRegularExpression blank(QStringLiteral("\\s"));
        if (!lastText.isEmpty() && !lastText.contains(blank) && aboveText.contains(blank)) {
            const int lines = _lines;
            // One pixel less than the line above takes up, so its last word no longer fits and
            // moves down: "Save your work" over "first." becomes "Save your" over "work first.".
            // It is read before layoutLines, which discards the old lines.
            const qreal shorter = above.naturalTextWidth() - 1;
            layoutLines(lineWidth, lines - 2, shorter);
            // The word did not join the last one but made a further line, as when the line above
            // ends at a line break, so the plain layout is restored.
            if (_lines != lines)
                layoutLines(lineWidth, -1, 0);
        }
    }
    return _height;
}

void LumoraTextBlock::layoutLines(qreal width, int narrowLine, qreal narrowWidth)
{
    _layout->beginLayout();
    _lines = 0;
    qreal y = 0;
    while (true) {
        QTextLine line = _layout->createLine();
        if (!line.isValid())
            break;
        const bool narrow = _lines == narrowLine;
        const qreal shown = narrow ? std::clamp<qreal>(narrowWidth, 1, width) : width;
        line.setLineWidth(shown);
        // A narrowed line keeps its place across the full width.
        const Qt::Alignment across = _layout->textOption().alignment();
        // With a width of 200 and a line narrowed to 150, x is 25 when centred, 50 when
        // right-aligned and 0 otherwise.
        const qreal x = across & Qt::AlignHCenter ? (width - shown) / 2 : across & Qt::AlignRight ? width - shown : 0;
        line.setPosition(QPointF(x, y + (_lineHeight - line.height()) / 2));
        y += _lineHeight;
        ++_lines;
    }
    _layout->endLayout();
    _height = y;
}

void LumoraTextBlock::cutToMaximumLines(qreal width)
{
    const QString text = _layout->text();
    const int start = _layout->lineAt(_maximumLines - 1).textStart();
    // The last line holds what follows up to the next break, and says with
    // an ellipsis that there is more.
    QString last = text.mid(start);
    const qsizetype lineBreak = last.indexOf(QChar::LineSeparator);
    if (lineBreak >= 0)
        last.truncate(lineBreak);
    while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
    // Added by hand because elidedText marks only a line that is too wide: with "A", "B" and "C"
    // on lines of their own and a limit of 2, "B" fits and would not show that "C" follows.
    last += QChar(0x2026);
    last = QFontMetricsF(_font).elidedText(last, Qt::ElideRight, width);
    setLaidOutText(text.left(start) + last);
    layoutLines(width, -1, 0);
}

QStringList LumoraTextBlock::lines() const
{
    QStringList shown;
    const QString text = _layout->text();
    for (int i = 0; i < _lines; ++i) {
        const QTextLine line = _layout->lineAt(i);
        shown.append(text.mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).remove(QChar::LineSeparator));
    }
    return shown;
}

qreal LumoraTextBlock::naturalWidth() const
{
    // Measured on the text as given, without joiners.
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
