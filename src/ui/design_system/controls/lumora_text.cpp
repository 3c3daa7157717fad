/*
 * Draws a themed text on one line or wrapped, laying it out as rarely as it can. Style and colour
 * are functions of the theme, while the font, widths, size hint and layouts are mutable caches
 * that const methods fill on demand. restyle drops those caches when the text's look changes, then
 * asks for a new size and a repaint. Painting takes one of three paths: a LumoraTextBlock for
 * wrapped text, digit cells for tabular figures, or the line kept by line(), which may reuse the
 * layout naturalWidth got while measuring.
 */
#include "ui/design_system/controls/lumora_text.h"

#include "ui/design_system/controls/lumora_line_cache.h"
#include "ui/design_system/controls/lumora_text_block.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextOption>

#include <cmath>

LumoraText::LumoraText(LumoraThemeScope &theme, const QString &text, Style style, Color color, QWidget *parent)
    : QWidget(parent), _theme(theme), _text(text), _style(std::move(style)), _color(std::move(color))
{
    // Clicks pass through to the widget below, so a text inside a control does not take them from
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read out as a label's text is (screen readers, accessibility tools).
    setAccessibleName(_text);
    connect(&_theme, &LumoraThemeScope::changed, this, &LumoraText::restyle);
}

LumoraText::~LumoraText() = default;

LumoraAccessibleFacts LumoraText::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::StaticText;
    facts.name = _text;
    facts.leaf = true;
    return facts;
}

void LumoraText::setText(const QString &text)
{
    if (text == _text)
        return;
    // The name and the caches are brought up to date before the signal, so a listener that reads
    // the text or its size hint gets the new one.
    _text = text;
    setAccessibleName(_text);
    restyle();
    emit textChanged(_text);
}

void LumoraText::setStyle(Style style)
{
    // Views set their style on every refresh: only a different look lays
    // the text out and paints it again.
    const LumoraTextStyle before = _style(_theme.textTheme());
    _style = std::move(style);
    if (_style(_theme.textTheme()) != before)
        restyle();
}

void LumoraText::setColor(Color color)
{
    const QColor before = textColor();
    _color = std::move(color);
    if (textColor() != before)
        update();
}

void LumoraText::setWrap(bool wrap)
{
    _wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    restyle();
}

void LumoraText::setMaximumLines(int lines)
{
    _maximumLines = std::max(0, lines);
    restyle();
}

QStringList LumoraText::wrappedLines() const
{
    if (!_wrap)
        return {shownText()};
    // Called for its side effect: it leaves _block laid out at the current width.
    heightForWidth(std::max(1, width()));
    return _block->lines();
}

void LumoraText::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    // Wrapped lines are placed across the width when laid out.
    _block.reset();
    _blockWidth = -1;
    update();
}

void LumoraText::setTabularFigures(bool tabular)
{
    if (tabular == _tabularFigures)
        return;
    _tabularFigures = tabular;
    restyle();
}

qreal LumoraText::figureCell() const
{
    const QFontMetricsF metrics(cachedFont());
    qreal cell = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        cell = std::max(cell, metrics.horizontalAdvance(QLatin1Char(digit)));
    return cell;
}

// Each digit becomes a run of its own, as wide as the widest digit, and what lies between digits
// stays one run at its measured width. With cells of 8 and a colon of 3, "1:05" gives left edges
// 0, 8, 11 and 19 and a width of 27, as "9:41" would.
QList<LumoraText::Run> LumoraText::tabularRuns(qreal *width) const
{
    // Only ASCII digits: other scripts' digits keep their own forms.
    const auto isFigure = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const QFontMetricsF metrics(cachedFont());
    const qreal cell = figureCell();
    QList<Run> runs;
    qreal x = 0;
    qsizetype at = 0;
    while (at < _text.size()) {
        if (isFigure(_text.at(at))) {
            runs.append({x, cell, QString(_text.at(at))});
            x += cell;
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < _text.size() && !isFigure(_text.at(end)))
            ++end;
        const QString run = _text.mid(at, end - at);
        runs.append({x, 0, run});
        x += metrics.horizontalAdvance(run);
        at = end;
    }
    *width = x;
    return runs;
}

QFont LumoraText::textFont() const
{
    return cachedFont();
}

// Resolved on first use and kept until restyle resets it. The reference points into _font, so it
// must not be held across a restyle.
const QFont &LumoraText::cachedFont() const
{
    if (!_font)
        _font = _theme.font(_style(_theme.textTheme()));
    return *_font;
}

QStaticText lumoraPreparedLine(const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    QStaticText line(text);
    // By default QStaticText guesses the format; plain text keeps words that look like markup from
    // being read as HTML.
    line.setTextFormat(Qt::PlainText);
    if (direction != Qt::LayoutDirectionAuto) {
        QTextOption option = line.textOption();
        option.setTextDirection(direction);
        line.setTextOption(option);
    }
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out here for this font and no scaling; drawing with another font would lay the line out
    // again.
    line.prepare(QTransform(), font);
    return line;
}

namespace {

// Text that Qt lays out on one line: no line breaks, and no separator of
// length variants (which only eliding understands).
bool singleLine(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0x9c));
}

} // namespace

const LumoraText::Line &LumoraText::line() const
{
    // Width is the only key checked: a change of text or style goes through restyle, which puts
    // _line back to width -1, one that no widget has.
    if (_line.width != width()) {
        _line.width = width();
        // A line that fits is shown whole, as laid out to measure it:
        // eliding would lay it out once more.
        const bool fits = singleLine(_text) && naturalWidth() <= width();
        _line.shown = fits ? _text : QFontMetricsF(cachedFont()).elidedText(_text, Qt::ElideRight, width());
        // When the line fits, naturalWidth has already run, and it sets _wholeLine as it measures
        // a single line. A cut line has to be prepared anew.
        const bool whole = fits && _wholeLine;
        _line.text = whole ? *_wholeLine : lumoraPreparedLine(_line.shown, cachedFont());
        _line.lead = whole ? _wholeLineLead : 0;
        _line.advance = whole ? naturalWidth() : _line.text.size().width();
    }
    return _line;
}

qreal LumoraText::naturalWidth() const
{
    if (!_naturalWidth) {
        if (_tabularFigures && !_wrap) {
            qreal width = 0;
            tabularRuns(&width);
            _naturalWidth = width;
        } else if (singleLine(_text)) {
            // Laid out once for both, and shared with the window's other
            // texts (see LumoraLineCache): its width is the line's advance,
            // and a line that fits is drawn as it is.
            const LumoraLineCache::Line line = _theme.lineCache().line(_text, cachedFont());
            _wholeLine = line.text;
            _wholeLineLead = line.lead;
            _naturalWidth = line.advance;
        } else {
            const QFontMetricsF metrics(cachedFont());
            qreal width = 0;
            for (const QString &line : _text.split(QLatin1Char('\n')))
                width = std::max(width, metrics.horizontalAdvance(line));
            _naturalWidth = width;
        }
    }
    return *_naturalWidth;
}

QColor LumoraText::textColor() const
{
    return _color(_theme.theme());
}

qreal LumoraText::lineHeight() const
{
    return _style(_theme.textTheme()).lineHeight();
}

// The caches go together: one left behind would be measured or drawn with the old look.
// _wholeLineLead may stay, as it is read only along with _wholeLine.
void LumoraText::restyle()
{
    _block.reset();
    _blockWidth = -1;
    _font.reset();
    _naturalWidth.reset();
    _wholeLine.reset();
    _sizeHint.reset();
    _line = Line();
    updateGeometry();
    update();
}

QString LumoraText::shownText() const
{
    if (_wrap || _tabularFigures)
        return _text;
    return line().shown;
}

QSize LumoraText::sizeHint() const
{
    if (_sizeHint)
        return *_sizeHint;
    // Rounded up so that the hinted width holds the whole line: a text 40.2 wide asks for 41,
    // since at 40 it would be elided.
    const int w = static_cast<int>(std::ceil(naturalWidth()));
    if (!_wrap) {
        _sizeHint = QSize(w, static_cast<int>(std::ceil(lineHeight())));
        return *_sizeHint;
    }
    // The height is fixed at the hint's, which a layout also takes for the
    // most it may give: placed narrower than its longest line (a narrow
    // column), the text needs the height of the lines it wraps into there.
    const int laidOut = testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible) ? this->width() : w;
    // The width stays that of the longest line, while the height is taken at the narrower of the
    // two: a longest line of 300 placed at 200 gives 300 by the height at 200. A width of 0 counts
    // as not placed yet.
    _sizeHint = QSize(w, heightForWidth(std::max(1, laidOut > 0 ? std::min(laidOut, w) : w)));
    return *_sizeHint;
}

void LumoraText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width that wraps the text into another number of lines asks for
    // a new height.
    if (_wrap && _sizeHint && event->size().width() != event->oldSize().width() &&
        heightForWidth(std::max(1, event->size().width())) != _sizeHint->height()) {
        // Dropped only when the height differs, and only on a change of width, so the resize that
        // grants the new height does not ask again.
        _sizeHint.reset();
        updateGeometry();
    }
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
    if (!_block || _blockWidth != width) {
        // The alignment and the line limit have to be set before layout, which uses both.
        _block = std::make_unique<LumoraTextBlock>(_text, textFont(), lineHeight());
        _block->setAlignment(_alignment);
        _block->setMaximumLines(_maximumLines);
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
        // A size query may have left the block laid out for another width, so it is brought back
        // to the widget's own before drawing.
        heightForWidth(width());
        _block->draw(painter, QPointF(0, 0), textColor());
        return;
    }
    if (_tabularFigures) {
        paintTabular(painter);
        return;
    }
    const Line &shown = line();
    painter.setFont(cachedFont());
    painter.setPen(textColor());
    const QSizeF size = shown.text.size();
    qreal x = 0;
    if (_alignment & Qt::AlignRight)
        x = width() - shown.advance;
    else if (_alignment & Qt::AlignHCenter)
        x = (width() - shown.advance) / 2;
    qreal y = 0;
    if (_alignment & Qt::AlignBottom)
        y = height() - size.height();
    else if (_alignment & Qt::AlignVCenter)
        y = (height() - size.height()) / 2;
    painter.drawStaticText(QPointF(x + shown.lead, y), shown.text);
}

void LumoraText::paintTabular(QPainter &painter) const
{
    painter.setFont(cachedFont());
    painter.setPen(textColor());
    const QFontMetricsF metrics(cachedFont());
    qreal width = 0;
    const QList<Run> runs = tabularRuns(&width);
    qreal x = 0;
    if (_alignment & Qt::AlignRight)
        x = this->width() - width;
    else if (_alignment & Qt::AlignHCenter)
        x = (this->width() - width) / 2;
    qreal y = 0;
    if (_alignment & Qt::AlignBottom)
        y = height() - metrics.height();
    else if (_alignment & Qt::AlignVCenter)
        y = (height() - metrics.height()) / 2;
    // drawText places text by its baseline, where drawStaticText takes the top edge, so the ascent
    // is added.
    const qreal baseline = y + metrics.ascent();
    for (const Run &run : runs) {
        // A digit sits in the middle of its cell.
        const qreal inset = run.cell > 0 ? (run.cell - metrics.horizontalAdvance(run.text)) / 2 : 0;
        // A digit 6 wide in a cell of 8 moves in by 1; other runs start right at their left edge.
        painter.drawText(QPointF(x + run.left + inset, baseline), run.text);
    }
}

QStringList lumoraMonospaceFamilies()
{
    return {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
            QStringLiteral("monospace")};
}

namespace LumoraTextColor {
// The roles are functions and not stored colours, so a text that looks its colour up at each paint
// follows a theme change.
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
