#include "features/stream/presentation/stream_selectable_text.h"

#include "ui/localization/viewer_name_text.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace {

// The paragraphs a text makes in a document: a cursor inserting it starts
// a block at each line feed, carriage return (a CR LF pair is one break),
// paragraph separator and frame mark.
QStringList documentParagraphs(const QString &text)
{
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch != u'\n' && ch != u'\r' && ch != QChar::ParagraphSeparator && ch != 0xFDD0 && ch != 0xFDD1)
            continue;
        paragraphs.append(text.mid(start, i - start));
        if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    paragraphs.append(text.mid(start));
    return paragraphs;
}

// How the document wraps: long words without spaces (links, spam) still
// wrap inside the row.
QTextOption wrappingOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

StreamSelectableText::StreamSelectableText(QWidget *parent) : QWidget(parent)
{
    _plain.paragraphs = documentParagraphs(QString());
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

StreamSelectableText::~StreamSelectableText() = default;

QTextDocument *StreamSelectableText::document() const
{
    if (_document)
        return _document;
    auto *self = const_cast<StreamSelectableText *>(this);
    _document = new QTextDocument(self);
    _document->setDocumentMargin(0);
    _document->setUndoRedoEnabled(false);
    QTextOption option = _document->defaultTextOption();
    option.setWrapMode(wrappingOption().wrapMode());
    _document->setDefaultTextOption(option);
    _document->setDefaultFont(font());
    // Its layout exists from the start: lines are laid out as text comes in.
    _document->documentLayout();
    if (!_plain.text.isEmpty()) {
        QTextCharFormat format;
        if (_plain.colour)
            format.setForeground(*_plain.colour);
        QTextCursor(_document).insertText(_plain.text, format);
    }
    // At the width the text had: the measured heights hold for it too.
    if (_plain.width > 0)
        _document->setTextWidth(_plain.width);
    _plain = PlainText{};
    // A new document may count its revisions as the last one did.
    _shaped = ShapedText{};
    _cursor = QTextCursor(_document);
    connect(_document, &QTextDocument::contentsChanged, self, &StreamSelectableText::contentsChanged);
    return _document;
}

void StreamSelectableText::setPlainText(const QString &text, std::optional<QColor> colour)
{
    _selecting = false;
    if (_document) {
        _cursor = QTextCursor();
        delete _document;
        _document = nullptr;
        _shaped = ShapedText{};
    }
    _plain = PlainText{};
    _plain.text = text;
    _plain.colour = std::move(colour);
    _plain.paragraphs = documentParagraphs(text);
    // Screen readers read the text as the widget's name.
    setAccessibleName(toPlainText());
    _measured.fill(Measured{});
    updateGeometry();
    update();
}

void StreamSelectableText::setPlainTextColour(const QColor &colour)
{
    if (_document || _plain.colour == colour)
        return;
    _plain.colour = colour;
    update();
}

QString StreamSelectableText::toPlainText() const
{
    if (_document)
        return _document->toPlainText();
    // As the document gives it: line separators as line feeds, no-break
    // spaces as spaces.
    QString text = _plain.paragraphs.join(QLatin1Char('\n'));
    for (QChar &ch : text) {
        if (ch == QChar::LineSeparator)
            ch = QLatin1Char('\n');
        else if (ch == QChar::Nbsp)
            ch = QLatin1Char(' ');
    }
    return text;
}

QString StreamSelectableText::selectionText() const
{
    return _cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).trimmed();
}

void StreamSelectableText::select(int anchor, int position)
{
    document();
    const int end = std::max(0, _document->characterCount() - 1);
    _cursor.setPosition(std::clamp(anchor, 0, end));
    _cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
    update();
}

void StreamSelectableText::selectAll()
{
    document();
    _cursor.select(QTextCursor::Document);
    update();
}

void StreamSelectableText::clearSelection()
{
    if (!_cursor.hasSelection())
        return;
    _cursor.clearSelection();
    update();
}

void StreamSelectableText::copy() const
{
    if (_cursor.hasSelection())
        QGuiApplication::clipboard()->setText(copiedText());
}

QString StreamSelectableText::copiedText() const
{
    // The isolates around names shape the drawn line only.
    return withoutViewerNameIsolates(_cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
}

QMenu *StreamSelectableText::createStandardContextMenu()
{
    // The entries and texts a read-only text field offers, so the platform's
    // translations apply.
    auto *menu = new QMenu(this);
    QAction *copyAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, &StreamSelectableText::copy);
    menu->addSeparator();
    QAction *selectAllAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    selectAllAction->setObjectName(QStringLiteral("select-all"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(_document ? !_document->isEmpty() : !_plain.text.isEmpty());
    connect(selectAllAction, &QAction::triggered, this, &StreamSelectableText::selectAll);
    return menu;
}

bool StreamSelectableText::layOutAt(int width) const
{
    width = std::max(1, width);
    if (!_document) {
        if (_plain.width == width)
            return false;
        layOutPlainAt(width);
        return true;
    }
    if (_document->textWidth() == width)
        return false;
    _document->setTextWidth(width);
    return true;
}

void StreamSelectableText::ensureLaidOut() const
{
    layOutAt(width());
}

qreal StreamSelectableText::laidOutWidth() const
{
    return _document ? _document->textWidth() : _plain.width;
}

qreal StreamSelectableText::laidOutHeight() const
{
    return _document ? _document->size().height() : _plain.height;
}

qreal StreamSelectableText::idealWidth() const
{
    return _document ? _document->idealWidth() : _plain.idealWidth;
}

void StreamSelectableText::layOutPlainAt(qreal width) const
{
    const bool shaped = !_plain.layouts.empty();
    if (!shaped) {
        const QFont textFont = font();
        for (const QString &paragraph : std::as_const(_plain.paragraphs)) {
            auto layout = std::make_unique<QTextLayout>(paragraph, textFont);
            QTextOption option = wrappingOption();
            // A block takes the direction of its first strong letter, and
            // starts on that side.
            const bool rightToLeft = paragraph.isRightToLeft();
            option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            _plain.layouts.push_back(std::move(layout));
        }
    }
    // Lines one under the other at their own heights, blocks likewise: the
    // document's layout with no margins.
    qreal top = 0;
    qreal ideal = 0;
    for (const std::unique_ptr<QTextLayout> &layout : _plain.layouts) {
        qreal y = 0;
        // Once shaped, the text keeps its glyphs (the layout caches them):
        // a new width only breaks the lines anew. Beginning the layout again
        // would shape the whole text once more.
        if (shaped)
            layout->clearLayout();
        else
            layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            ideal = std::max(ideal, line.naturalTextWidth());
        }
        layout->endLayout();
        layout->setPosition(QPointF(0, top));
        top += y;
    }
    _plain.width = width;
    _plain.height = top;
    _plain.idealWidth = ideal;
    _plain.runsReady = false;
    _plain.runs.clear();
}

void StreamSelectableText::dropPlainLayout()
{
    _plain.layouts.clear();
    _plain.width = -1;
    _plain.runsReady = false;
    _plain.runs.clear();
}

int StreamSelectableText::positionAt(const QPointF &point) const
{
    document(); // a hit test is the first step of a selection
    ensureLaidOut();
    return std::max(0, _document->documentLayout()->hitTest(point, Qt::FuzzyHit));
}

int StreamSelectableText::heightForWidth(int width) const
{
    width = std::max(1, width);
    for (const Measured &measured : _measured)
        if (measured.width == width)
            return measured.height;
    // Laid out at one width, the text breaks its lines where it does at any
    // narrower width its widest line still fits in, so its height there is
    // known without laying it out twice (at that width, then back). Layouts
    // ask at the width of the hint, which is just that widest line.
    const qreal laidOut = laidOutWidth();
    const bool sameLines = laidOut > 0 && width <= laidOut && width >= std::ceil(idealWidth());
    if (!sameLines)
        layOutAt(width);
    Measured &slot = _measured[_nextMeasured];
    _nextMeasured = (_nextMeasured + 1) % _measured.size();
    slot.width = width;
    slot.height = static_cast<int>(std::ceil(laidOutHeight()));
    return slot.height;
}

QSize StreamSelectableText::sizeHint() const
{
    // Layouts ask for the hint before the height for their width: it must
    // not lay the text out at a width it will never be shown at.
    if (laidOutWidth() > 0) {
        const int hintWidth = std::max(40, static_cast<int>(std::ceil(idealWidth())));
        return QSize(hintWidth, static_cast<int>(std::ceil(laidOutHeight())));
    }
    // The characters of the text with a separator between paragraphs.
    qsizetype characters = 0;
    if (_document) {
        characters = std::max(0, _document->characterCount() - 1);
    } else {
        characters = _plain.paragraphs.size() - 1;
        for (const QString &paragraph : std::as_const(_plain.paragraphs))
            characters += paragraph.size();
    }
    if (!_averageCharWidth)
        _averageCharWidth = fontMetrics().averageCharWidth();
    const int estimate = *_averageCharWidth * static_cast<int>(characters);
    return QSize(std::clamp(estimate, 40, 640), fontMetrics().height());
}

QSize StreamSelectableText::minimumSizeHint() const
{
    return QSize(20, fontMetrics().height());
}

const StreamSelectableText::ShapedText &StreamSelectableText::shapedText() const
{
    ensureLaidOut();
    if (_shaped.width == _document->textWidth() && _shaped.revision == _document->revision())
        return _shaped;
    _shaped = ShapedText{_document->textWidth(), _document->revision(), true, {}};
    if (_document->rootFrame()->frameFormat().border() > 0 || !_document->rootFrame()->childFrames().isEmpty()) {
        _shaped.drawable = false;
        return _shaped;
    }
    for (QTextBlock block = _document->begin(); block.isValid() && _shaped.drawable; block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || block.blockFormat().background().style() != Qt::NoBrush) {
            _shaped.drawable = false;
            break;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // Glyph runs draw no lines: underlined text (a link) and the
            // like take the document's drawing.
            const bool lined = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline ||
                               format.fontOverline() || format.fontStrikeOut();
            if (format.background().style() != Qt::NoBrush || lined) {
                _shaped.drawable = false;
                break;
            }
            // Inline pictures are widgets laid over the place their object
            // keeps; the object itself draws nothing.
            if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject)
                continue;
            const QBrush foreground = format.foreground();
            std::optional<QBrush> brush;
            if (foreground.style() != Qt::NoBrush)
                brush = foreground;
            for (const QGlyphRun &run : fragment.glyphRuns()) {
                const qreal margin = run.rawFont().pixelSize();
                const QRect reach = run.boundingRect()
                                        .translated(layout->position())
                                        .adjusted(-margin, -margin, margin, margin)
                                        .toAlignedRect();
                _shaped.runs.push_back(GlyphRun{run, layout->position(), brush, reach});
            }
        }
    }
    if (!_shaped.drawable)
        _shaped.runs.clear();
    return _shaped;
}

const StreamSelectableText::PlainText &StreamSelectableText::shapedPlainText() const
{
    ensureLaidOut();
    if (_plain.runsReady)
        return _plain;
    _plain.runsReady = true;
    _plain.runs.clear();
    for (const std::unique_ptr<QTextLayout> &layout : _plain.layouts) {
        for (const QGlyphRun &run : layout->glyphRuns()) {
            const qreal margin = run.rawFont().pixelSize();
            const QRect reach = run.boundingRect()
                                    .translated(layout->position())
                                    .adjusted(-margin, -margin, margin, margin)
                                    .toAlignedRect();
            _plain.runs.push_back(GlyphRun{run, layout->position(), std::nullopt, reach});
        }
    }
    return _plain;
}

void StreamSelectableText::paintEvent(QPaintEvent *event)
{
    if (!_document) {
        const PlainText &plain = shapedPlainText(); // lays the text out at this width
        QPainter painter(this);
        painter.setClipRect(event->rect());
        // The pen the document's own drawing takes for a coloured text.
        painter.setPen(plain.colour ? QPen(QBrush(*plain.colour), 0) : QPen(palette().color(QPalette::Text)));
        for (const GlyphRun &run : plain.runs)
            if (run.reach.intersects(event->rect()))
                painter.drawGlyphRun(run.origin, run.glyphs);
        return;
    }
    const ShapedText &shaped = shapedText(); // lays the text out at this width
    QPainter painter(this);
    if (shaped.drawable && !_cursor.hasSelection()) {
        painter.setClipRect(event->rect());
        const QColor text = palette().color(QPalette::Text);
        for (const GlyphRun &run : shaped.runs) {
            if (!run.reach.intersects(event->rect()))
                continue;
            painter.setPen(run.foreground ? QPen(*run.foreground, 0) : QPen(text));
            painter.drawGlyphRun(run.origin, run.glyphs);
        }
        return;
    }
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(event->rect());
    if (_cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = _cursor;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    painter.setClipRect(event->rect());
    _document->documentLayout()->draw(&painter, context);
}

void StreamSelectableText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutAt(width());
    emit laidOut();
}

void StreamSelectableText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    _averageCharWidth.reset();
    if (_document) {
        _document->setDefaultFont(font()); // contentsChanged measures again
        return;
    }
    dropPlainLayout();
    _measured.fill(Measured{});
    updateGeometry();
    update();
}

LumoraAccessibleFacts StreamSelectableText::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::StaticText;
    facts.leaf = true;
    return facts;
}

void StreamSelectableText::contentsChanged()
{
    // Screen readers read the text as the widget's name.
    setAccessibleName(_document->toPlainText());
    _measured.fill(Measured{});
    updateGeometry();
    update();
}

void StreamSelectableText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int position = positionAt(event->position());
    if (event->modifiers() & Qt::ShiftModifier)
        _cursor.setPosition(position, QTextCursor::KeepAnchor);
    else
        _cursor.setPosition(position);
    _selecting = true;
    update();
    event->accept();
}

void StreamSelectableText::mouseMoveEvent(QMouseEvent *event)
{
    if (!_selecting || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    _cursor.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
    update();
    event->accept();
}

void StreamSelectableText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_selecting) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _selecting = false;
    // X11 and Wayland keep the last selection for the middle button.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (_cursor.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(copiedText(), QClipboard::Selection);
    event->accept();
}

void StreamSelectableText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    _cursor.setPosition(positionAt(event->position()));
    _cursor.select(QTextCursor::WordUnderCursor);
    _selecting = false;
    update();
    event->accept();
}

void StreamSelectableText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

#include "moc_stream_selectable_text.cpp"
